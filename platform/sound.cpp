#include "sound.h"

#include "assets.h"

#include <SDL.h>
#include <SDL_mixer.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <span>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

namespace quorvane::sound {

namespace {

constexpr int cueCount = 3;
constexpr int fullScale = 32767; // the largest 16-bit sample

std::array<Mix_Chunk*, cueCount> chunks{};
bool audioStarted = false; // our SDL_InitSubSystem(SDL_INIT_AUDIO) succeeded
bool mixerOpen = false;    // our Mix_OpenAudio succeeded

// Closes a file descriptor when it goes out of scope.
class Fd {
  public:
    explicit Fd(int fd) : fd_(fd) {}
    Fd(const Fd&) = delete;
    Fd& operator=(const Fd&) = delete;
    ~Fd() {
        if (fd_ >= 0)
            ::close(fd_);
    }
    int get() const { return fd_; }
    int release() { return std::exchange(fd_, -1); }

  private:
    int fd_;
};

void report(const ErrorHandler& errorHandler, const std::string& message) {
    // The audio system's own texts come without a full stop.
    std::string text = message;
    if (!text.empty() && text.back() != '.')
        text += '.';
    text += " The game goes on without sound.";
    if (errorHandler)
        errorHandler(text);
    else
        std::fprintf(stderr, "quorvane: %s\n", text.c_str());
}

std::string reason(int err) {
    return std::strerror(err);
}

// The temporary directory: $TMPDIR when it names an absolute path, else /tmp; with a '/'.
std::string tempBase() {
    const char* env = std::getenv("TMPDIR");
    std::string base = env != nullptr && env[0] == '/' ? env : "/tmp";
    if (base.back() != '/')
        base += '/';
    return base;
}

std::string folderName() {
    return "quorvane-" + std::to_string(::geteuid());
}

// Opens our own folder below base, creating it with mode 0700 if it is missing. An existing
// one must be a real directory (not a symbolic link) that belongs to us; group and other
// rights on it are taken away. The descriptor is what the files are opened relative to, so
// nobody can swap the folder for another between the check and the writing.
int openPrivateFolder(const std::string& base, std::string& message) {
    const std::string name = folderName();
    const std::string path = base + name + "/";
    Fd baseFd(::open(base.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (baseFd.get() < 0) {
        message = "Cannot open the temporary directory " + base + ": " + reason(errno) + ".";
        return -1;
    }
    if (::mkdirat(baseFd.get(), name.c_str(), 0700) != 0 && errno != EEXIST) {
        message = "Cannot create the folder " + path + ": " + reason(errno) + ".";
        return -1;
    }
    struct stat st {};
    if (::fstatat(baseFd.get(), name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) {
        message = "Cannot examine the folder " + path + ": " + reason(errno) + ".";
        return -1;
    }
    if (S_ISLNK(st.st_mode)) {
        message = "The sound folder " + path +
                  " is a symbolic link; it was left alone and nothing was written.";
        return -1;
    }
    if (!S_ISDIR(st.st_mode)) {
        message = "The sound folder " + path + " exists but is not a folder.";
        return -1;
    }
    Fd dirFd(::openat(baseFd.get(), name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    if (dirFd.get() < 0) {
        message = "Cannot open the folder " + path + ": " + reason(errno) + ".";
        return -1;
    }
    // What counts is what was opened: check it again through the descriptor.
    if (::fstat(dirFd.get(), &st) != 0) {
        message = "Cannot examine the folder " + path + ": " + reason(errno) + ".";
        return -1;
    }
    if (!S_ISDIR(st.st_mode)) {
        message = "The sound folder " + path + " exists but is not a folder.";
        return -1;
    }
    if (st.st_uid != ::geteuid()) {
        message = "The sound folder " + path + " belongs to another user (uid " +
                  std::to_string(st.st_uid) + "); nothing was written.";
        return -1;
    }
    if ((st.st_mode & 07777) != 0700 && ::fchmod(dirFd.get(), 0700) != 0) {
        message = "Cannot make the folder " + path + " private: " + reason(errno) + ".";
        return -1;
    }
    return dirFd.release();
}

// Writes a whole file inside the folder: created with mode 0600 or emptied, never through a
// symbolic link, and only when it is a plain file.
bool writeFileAt(int dirFd, const std::string& dirPath, const std::string& name,
                 std::span<const unsigned char> bytes, std::string& message) {
    const std::string path = dirPath + name;
    // O_NONBLOCK: a pipe left under that name must not hang the start-up.
    Fd fd(::openat(dirFd, name.c_str(),
                   O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK, 0600));
    if (fd.get() < 0) {
        if (errno == ELOOP)
            message = "Cannot write " + path + ": it is a symbolic link, which is not followed.";
        else
            message = "Cannot write " + path + ": " + reason(errno) + ".";
        return false;
    }
    struct stat st {};
    if (::fstat(fd.get(), &st) != 0 || !S_ISREG(st.st_mode)) {
        message = "Cannot write " + path + ": it is not a plain file.";
        return false;
    }
    std::size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::write(fd.get(), bytes.data() + done, bytes.size() - done);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            message = "Cannot write " + path + ": " + reason(errno) + ".";
            return false;
        }
        done += static_cast<std::size_t>(n);
    }
    if (::close(fd.release()) != 0) {
        message = "Cannot write " + path + ": " + reason(errno) + ".";
        return false;
    }
    return true;
}

// Loads a written file into a mixer chunk, opening it relative to the folder as well.
Mix_Chunk* loadChunkAt(int dirFd, const std::string& dirPath, const std::string& name,
                       std::string& message) {
    const std::string path = dirPath + name;
    const int fd = ::openat(dirFd, name.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) {
        message = "Cannot read " + path + ": " + reason(errno) + ".";
        return nullptr;
    }
    FILE* file = ::fdopen(fd, "rb");
    if (file == nullptr) {
        message = "Cannot read " + path + ": " + reason(errno) + ".";
        ::close(fd);
        return nullptr;
    }
    SDL_RWops* rw = SDL_RWFromFP(file, SDL_TRUE); // closes the file when freed
    if (rw == nullptr) {
        message = "Cannot read " + path + ": " + SDL_GetError();
        std::fclose(file);
        return nullptr;
    }
    Mix_Chunk* chunk = Mix_LoadWAV_RW(rw, 1);
    if (chunk == nullptr)
        message = "Cannot load the sound " + path + ": " + Mix_GetError();
    return chunk;
}

// The loudest sample of a loaded chunk, in the mixer's format: 16-bit samples, as
// prepareSounds opens it (any other format counts as full scale).
int peakOf(const Mix_Chunk& chunk) {
    Uint16 format = 0;
    if (Mix_QuerySpec(nullptr, &format, nullptr) == 0 || format != AUDIO_S16SYS)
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

std::string readTempPath() {
    return tempBase() + folderName() + "/";
}

void prepareSounds(std::string& tempDir, const ErrorHandler& onError) {
    shutdownSounds();
    tempDir = readTempPath();
    std::string message;

    // The files first, as they always were: written anew at every start.
    Fd dirFd(openPrivateFolder(tempBase(), message));
    if (dirFd.get() < 0) {
        report(onError, message);
        return;
    }
    for (int n = 1; n <= cueCount; ++n) {
        const std::string resource = "sound" + std::to_string(n);
        const auto bytes = assets::find(resource);
        if (bytes.empty()) {
            report(onError, "The sound " + resource + " is missing from the program.");
            return;
        }
        if (!writeFileAt(dirFd.get(), tempDir, std::to_string(n) + ".wav", bytes, message)) {
            report(onError, message);
            return;
        }
    }

    // Then the players: the audio device, and one chunk per cue from its file.
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
        report(onError, std::string("No sound device could be used: ") + SDL_GetError());
        return;
    }
    audioStarted = true;
    // 1024 frames (23 ms) per buffer: a cue starts within the game's 35 ms tick.
    if (Mix_OpenAudio(44100, AUDIO_S16SYS, 2, 1024) != 0) {
        report(onError, std::string("Cannot open the sound device: ") + Mix_GetError());
        shutdownSounds();
        return;
    }
    mixerOpen = true;
    Mix_AllocateChannels(cueCount); // one channel per cue, numbered cue - 1
    for (int n = 1; n <= cueCount; ++n) {
        chunks[n - 1] = loadChunkAt(dirFd.get(), tempDir, std::to_string(n) + ".wav", message);
        if (chunks[n - 1] == nullptr) {
            // The cues loaded so far stay playable; the rest stay silent.
            report(onError, message);
            break;
        }
    }
    const int volume = headroomVolume(chunks);
    for (Mix_Chunk* chunk : chunks)
        if (chunk != nullptr)
            Mix_VolumeChunk(chunk, volume);
}

void Plaing(int n) noexcept {
    if (n < 1 || n > cueCount || chunks[n - 1] == nullptr)
        return;
    // On its own channel: a cue still sounding is cut off and starts again from the beginning,
    // the other cues go on.
    Mix_PlayChannel(n - 1, chunks[n - 1], 0);
}

void shutdownSounds() noexcept {
    if (mixerOpen) {
        Mix_HaltChannel(-1);
        for (Mix_Chunk*& chunk : chunks) {
            if (chunk != nullptr)
                Mix_FreeChunk(chunk);
            chunk = nullptr;
        }
        Mix_CloseAudio();
        mixerOpen = false;
    }
    if (audioStarted) {
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        audioStarted = false;
    }
}

} // namespace quorvane::sound
