#include "platform/sound.h"

#include "assets/assets.h"

#include <SDL.h>
#include <SDL_mixer.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace quorvane::sound {

namespace {

constexpr int cueCount = 3;
constexpr int fullScale = 32767; // the largest 16-bit sample

// SDL2_mixer's functions, from the library loaded by the first preparation: the game's
// window comes up without waiting for the mixer and the decoders it brings (FluidSynth,
// GLib, JACK, Vorbis, FLAC, MP3, Opus), none of which the three WAV cues need.
struct Mixer {
    decltype(&::Mix_OpenAudio) openAudio;
    decltype(&::Mix_CloseAudio) closeAudio;
    decltype(&::Mix_QuerySpec) querySpec;
    decltype(&::Mix_AllocateChannels) allocateChannels;
    decltype(&::Mix_LoadWAV_RW) loadWav;
    decltype(&::Mix_FreeChunk) freeChunk;
    decltype(&::Mix_VolumeChunk) volumeChunk;
    decltype(&::Mix_Volume) volume;
    decltype(&::Mix_PlayChannelTimed) playChannelTimed;
    decltype(&::Mix_HaltChannel) haltChannel;
};

// The mixer's library by its soname; never unloaded once loaded.
constexpr const char* mixerLibrary = "libSDL2_mixer-2.0.so.0";

template <typename F> bool find(void* library, const char* name, F& function) {
    function = reinterpret_cast<F>(SDL_LoadFunction(library, name));
    return function != nullptr;
}

// The mixer's functions; nullptr with the reason in SDL's error when it cannot be loaded.
const Mixer* mixer() {
    static Mixer api{};
    static bool loaded = false;
    if (loaded)
        return &api;
    void* library = SDL_LoadObject(mixerLibrary);
    if (!library)
        return nullptr;
    loaded = find(library, "Mix_OpenAudio", api.openAudio) &&
             find(library, "Mix_CloseAudio", api.closeAudio) &&
             find(library, "Mix_QuerySpec", api.querySpec) &&
             find(library, "Mix_AllocateChannels", api.allocateChannels) &&
             find(library, "Mix_LoadWAV_RW", api.loadWav) &&
             find(library, "Mix_FreeChunk", api.freeChunk) &&
             find(library, "Mix_VolumeChunk", api.volumeChunk) &&
             find(library, "Mix_Volume", api.volume) &&
             find(library, "Mix_PlayChannelTimed", api.playChannelTimed) &&
             find(library, "Mix_HaltChannel", api.haltChannel);
    return loaded ? &api : nullptr;
}

const Mixer* mix = nullptr; // set by a preparation that loaded it
std::array<Mix_Chunk*, cueCount> chunks{};
bool audioStarted = false; // our SDL_InitSubSystem(SDL_INIT_AUDIO) succeeded
bool mixerOpen = false;    // our Mix_OpenAudio succeeded
int volumePercent = 100;   // the player's volume
bool volumeMuted = false;

// The channels' volume from the player's: multiplied by the mixer with each chunk's own.
void applyVolume() {
    if (mixerOpen)
        mix->volume(-1, volumeMuted ? 0 : MIX_MAX_VOLUME * volumePercent / 100);
}

void report(const ErrorHandler& errorHandler, const Failure& failure) {
    if (errorHandler)
        errorHandler(failure);
    else
        std::fprintf(stderr, "quorvane: %s\n",
                     failureText(failure, wordsFor(Language::english)).c_str());
}

// Loads one cue from the program's own bytes.
Mix_Chunk* loadEmbeddedChunk(const std::string& resource, Failure& failure) {
    const auto bytes = assets::find(resource);
    if (bytes.empty()) {
        failure = {Word::soundMissing, resource, {}};
        return nullptr;
    }
    SDL_RWops* rw = SDL_RWFromConstMem(bytes.data(), static_cast<int>(bytes.size()));
    if (rw == nullptr) {
        failure = {Word::soundCannotRead, resource, SDL_GetError()};
        return nullptr;
    }
    Mix_Chunk* chunk = mix->loadWav(rw, 1);
    if (chunk == nullptr)
        failure = {Word::soundCannotLoad, resource, SDL_GetError()};
    return chunk;
}

// The loudest sample of a loaded chunk, in the mixer's format: 16-bit samples, as
// prepareSounds opens it (any other format counts as full scale).
int peakOf(const Mix_Chunk& chunk) {
    Uint16 format = 0;
    if (mix->querySpec(nullptr, &format, nullptr) == 0 || format != AUDIO_S16SYS)
        return fullScale;
    int peak = 0;
    for (Uint32 i = 0; i + 1 < chunk.alen; i += 2) {
        Sint16 v = 0;
        std::memcpy(&v, chunk.abuf + i, sizeof v);
        peak = std::max(peak, std::abs(static_cast<int>(v)));
    }
    return peak;
}

// One volume for every cue, the largest at which all of them sounding at once stay below full
// scale. The mixer scales a sample by volume / MIX_MAX_VOLUME, rounding towards zero, and adds
// the channels up, clipping only the sum: so the sum of the scaled peaks bounds every sample.
// One volume for all keeps the balance the cues were made with.
int headroomVolume(const std::array<Mix_Chunk*, cueCount>& loaded) {
    long long peaks = 0;
    for (const Mix_Chunk* chunk : loaded)
        if (chunk != nullptr)
            peaks += peakOf(*chunk);
    if (peaks == 0)
        return MIX_MAX_VOLUME;
    const long long limit = static_cast<long long>(fullScale - 1) * MIX_MAX_VOLUME;
    return static_cast<int>(std::min<long long>(MIX_MAX_VOLUME, limit / peaks));
}

} // namespace

std::string failureText(const Failure& failure, const Words& words) {
    std::string text = failure.sound.empty() ? words(failure.what, {failure.reason})
                                             : words(failure.what, {failure.sound, failure.reason});
    // The audio system's own texts come without a full stop.
    if (!text.empty() && text.back() != '.')
        text += '.';
    return text + " " + words(Word::soundGoesOn);
}

void prepareSounds(const ErrorHandler& onError) {
    shutdownSounds();
    Failure failure;

    // The audio device, then one chunk per cue from the embedded bytes.
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
        report(onError, {Word::soundNoDevice, {}, SDL_GetError()});
        return;
    }
    audioStarted = true;
    // 1024 frames (23 ms) per buffer: a cue starts within the game's 35 ms tick.
    mix = mixer();
    if (mix == nullptr) {
        report(onError, {Word::soundNoMixer, {}, SDL_GetError()});
        shutdownSounds();
        return;
    }
    if (mix->openAudio(44100, AUDIO_S16SYS, 2, 1024) != 0) {
        report(onError, {Word::soundCannotOpen, {}, SDL_GetError()});
        shutdownSounds();
        return;
    }
    mixerOpen = true;
    mix->allocateChannels(cueCount); // one channel per cue, numbered cue - 1
    applyVolume();
    for (int n = 1; n <= cueCount; ++n) {
        chunks[n - 1] = loadEmbeddedChunk("sound" + std::to_string(n), failure);
        if (chunks[n - 1] == nullptr) {
            // The cues loaded so far stay playable; the rest stay silent.
            report(onError, failure);
            break;
        }
    }
    const int volume = headroomVolume(chunks);
    for (Mix_Chunk* chunk : chunks)
        if (chunk != nullptr)
            mix->volumeChunk(chunk, volume);
}

void playCue(int n) noexcept {
    if (n < 1 || n > cueCount || chunks[n - 1] == nullptr)
        return;
    // On its own channel: a cue still sounding is cut off and starts again from the beginning,
    // the other cues go on.
    mix->playChannelTimed(n - 1, chunks[n - 1], 0, -1);
}

void setVolume(int percent, bool muted) noexcept {
    volumePercent = std::clamp(percent, 0, 100);
    volumeMuted = muted;
    applyVolume();
}

void shutdownSounds() noexcept {
    if (mixerOpen) {
        mix->haltChannel(-1);
        for (Mix_Chunk*& chunk : chunks) {
            if (chunk != nullptr)
                mix->freeChunk(chunk);
            chunk = nullptr;
        }
        mix->closeAudio();
        mixerOpen = false;
    }
    if (audioStarted) {
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        audioStarted = false;
    }
}

} // namespace quorvane::sound
