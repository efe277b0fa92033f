// The three sound cues: 1 explosion, 2 bonus picked up, 3 a player's death.
//
// At start-up prepareSounds opens the audio device through SDL2_mixer and loads one chunk per
// cue straight from the embedded sounds "sound1" to "sound3". playCue(n) then restarts cue n
// from its beginning on a mixer channel of its own, so the three can sound together and a cue
// raised again cuts off only itself.
//
// The cues are made loud, each on its own near full scale, and at every death the burst and
// the death sound start together. So prepareSounds gives every loaded chunk one volume
// (Mix_VolumeChunk), worked out from the loaded cues' loudest samples, at which all three
// sounding at once stay below full scale and never clip. A volume setting is to scale that
// down (the mixer multiplies a channel's or the master volume with the chunk's), never up.
//
// Nothing here throws or blocks the game, and nothing is written anywhere. When there is no
// audio device or a cue cannot be loaded, the caller's error handler is told once, the rest of the
// preparation is skipped and every cue stays silent.
#pragma once

#include "text/words.h"

#include <functional>
#include <string>

namespace quorvane::sound {

// What went wrong in a failed preparation: the step (one of the sound words of
// text/words.h), the sound it concerns (soundMissing, soundCannotRead, soundCannotLoad) and
// the audio system's own reason (its English text; none for soundMissing).
struct Failure {
    Word what = Word::soundNoDevice;
    std::string sound;
    std::string reason;
};

// The whole message in a language: the failure, then that the game goes on without sound.
std::string failureText(const Failure& failure, const Words& words);

// Receives the one failure of a preparation. The window passes one to prepareSounds to show
// a message box; it is called, if at all, before prepareSounds returns and is kept no
// longer. Without one the English message goes to standard error.
using ErrorHandler = std::function<void(const Failure& failure)>;

// Start-up, once, right after the first menu picture: the SDL audio subsystem and the mixer
// are opened (44,100 Hz, 16-bit, stereo) and one chunk per cue is loaded. On the first
// failure onError gets its message and the rest is skipped. Calling it again starts over
// (the mixer is shut first).
void prepareSounds(const ErrorHandler& onError = {});

// Restart cue n (1, 2 or 3) from its beginning without waiting for it. Any other n, or a cue
// whose sound was not loaded, does nothing.
void playCue(int n) noexcept;

// The player's volume, 0 to 100 percent of the cues' own loudness (on top of the headroom
// above, so still never clipping), and the mute. Takes effect at once on every cue, also on
// one sounding now, and is kept for the next preparation. Out-of-range percents are clamped.
void setVolume(int percent, bool muted) noexcept;

// Stops the cues, frees them, closes the mixer and the SDL audio subsystem that prepareSounds
// opened. Safe to call at any time, also when nothing was opened.
void shutdownSounds() noexcept;

} // namespace quorvane::sound
