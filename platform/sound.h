// The three sound cues: 1 explosion, 2 bonus picked up, 3 a player's death.
//
// At start-up prepareSounds writes the embedded sounds "sound1" to "sound3" as 1.wav, 2.wav
// and 3.wav into our own folder under the temporary directory, opens the audio device through
// SDL2_mixer and loads one chunk per cue from the written files. Plaing(n) then restarts cue n
// from its beginning on a mixer channel of its own, so the three can sound together and a cue
// raised again cuts off only itself.
//
// The cues are made loud, each on its own near full scale, and at every death the burst and
// the death sound start together. So prepareSounds gives every loaded chunk one volume
// (Mix_VolumeChunk), worked out from the loaded cues' loudest samples, at which all three
// sounding at once stay below full scale and never clip. A volume setting is to scale that
// down (the mixer multiplies a channel's or the master volume with the chunk's), never up.
//
// The temporary directory is shared between the users of the machine, so the files go into a
// folder of our own below it, "quorvane-<uid>", mode 0700, checked to be a real folder that
// belongs to us; the files are opened relative to it and never through a symbolic link.
//
// Nothing here throws or blocks the game. When the files cannot be written or there is no
// audio device, the caller's error handler is told once, the rest of the preparation is
// skipped and every cue stays silent.
#pragma once

#include <functional>
#include <string>

namespace quorvane::sound {

// Receives the one message of a failed preparation: an English sentence naming the file and
// the system's reason, or the audio system's own error text. The window passes one to
// prepareSounds to show a message box; it is called, if at all, before prepareSounds returns
// and is kept no longer. Without one the message goes to standard error.
using ErrorHandler = std::function<void(const std::string& message)>;

// Our folder for the sound files, with its trailing '/': "quorvane-<uid>/" under $TMPDIR when
// that is an absolute path, else under /tmp. Only names the folder; creates nothing.
std::string readTempPath();

// Start-up, once, right after the first menu picture: tempDir := readTempPath(); the folder is
// made private (created 0700, or checked); the three files are written anew; the SDL audio
// subsystem and the mixer are opened (44,100 Hz, 16-bit, stereo); one chunk per cue is loaded.
// On the first failure onError gets its message and the rest is skipped. Calling it again
// starts over (the mixer is shut first).
void prepareSounds(std::string& tempDir, const ErrorHandler& onError = {});

// Restart cue n (1, 2 or 3) from its beginning without waiting for it. Any other n, or a cue
// whose sound was not loaded, does nothing.
void Plaing(int n) noexcept;

// Stops the cues, frees them, closes the mixer and the SDL audio subsystem that prepareSounds
// opened. Safe to call at any time, also when nothing was opened.
void shutdownSounds() noexcept;

} // namespace quorvane::sound
