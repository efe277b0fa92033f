/*
 * Encodes an SDL surface to PNG bytes in memory, then writes them to a file with every write and
 * the close checked. encode builds an SDL_RWops whose callbacks reach a MemoryOut through
 * hidden.unknown.data1, so SDL_image's encoder fills a vector in place of a file. savePngFile
 * opens the path, records its identity with fstat, writes with writeAll and on failure hands that
 * identity to removePartial. savePictureAsPng lends a Picture's pixels to a temporary surface and
 * goes through savePngFile.
 */
#include "platform/png_file.h"

#include <SDL.h>
#include <SDL_image.h>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <new>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>
#include <vector>

namespace quorvane {

namespace {

// An SDL_RWops that collects what is written into a byte vector, so the encoder never meets
// a short write.
struct MemoryOut {
    std::vector<unsigned char> bytes;
    // The write position; a seek past the end leaves a gap that memoryWrite fills by resizing.
    // Example: size 10, seek to 20, write 4 gives size 24 with bytes 10 to 19 zero.
    std::size_t at = 0;
};

MemoryOut& out(SDL_RWops* rw) {
    return *static_cast<MemoryOut*>(rw->hidden.unknown.data1);
}

Sint64 memorySize(SDL_RWops* rw) {
    return static_cast<Sint64>(out(rw).bytes.size());
}

// RW_SEEK_SET keeps base 0; returns the new position, or SDL_SetError's -1 when it would fall
// before the start.
Sint64 memorySeek(SDL_RWops* rw, Sint64 offset, int whence) {
    MemoryOut& o = out(rw);
    Sint64 base = 0;
    if (whence == RW_SEEK_CUR)
        base = static_cast<Sint64>(o.at);
    else if (whence == RW_SEEK_END)
        base = static_cast<Sint64>(o.bytes.size());
    const Sint64 to = base + offset;
    if (to < 0)
        return SDL_SetError("cannot seek before the start");
    o.at = static_cast<std::size_t>(to);
    return to;
}

std::size_t memoryRead(SDL_RWops*, void*, std::size_t, std::size_t) {
    SDL_SetError("cannot read while writing");
    return 0;
}

std::size_t memoryWrite(SDL_RWops* rw, const void* data, std::size_t size, std::size_t count) {
    MemoryOut& o = out(rw);
    // Success returns count, every item written; 0 tells the encoder the write failed.
    const std::size_t n = size * count;
    try {
        if (o.bytes.size() < o.at + n)
            o.bytes.resize(o.at + n);
    } catch (const std::bad_alloc&) {
        SDL_OutOfMemory();
        return 0;
    }
    std::memcpy(o.bytes.data() + o.at, data, n);
    o.at += n;
    return count;
}

int memoryClose(SDL_RWops*) {
    return 0;
}

bool encode(SDL_Surface* surface, std::vector<unsigned char>& png, std::string& error) {
    SDL_RWops* rw = SDL_AllocRW();
    if (rw == nullptr) {
        error = SDL_GetError();
        return false;
    }
    MemoryOut memory;
    rw->size = memorySize;
    rw->seek = memorySeek;
    rw->read = memoryRead;
    rw->write = memoryWrite;
    rw->close = memoryClose;
    rw->type = SDL_RWOPS_UNKNOWN;
    // memory lives in this frame, and rw is freed before encode returns, so the pointer never
    // outlives it.
    rw->hidden.unknown.data1 = &memory;
    const int status = IMG_SavePNG_RW(surface, rw, 0);
    SDL_FreeRW(rw);
    if (status != 0) {
        error = IMG_GetError();
        return false;
    }
    png = std::move(memory.bytes);
    return true;
}

bool writeAll(int fd, const std::vector<unsigned char>& bytes) {
    std::size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        // A write that makes no progress sets EIO, so the caller's strerror still has a reason.
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return false;
        if (n == 0) {
            errno = EIO;
            return false;
        }
        done += static_cast<std::size_t>(n);
    }
    return true;
}

// Removes what a failed write left at path: only the plain file it wrote into, reached
// directly.
void removePartial(const std::string& path, const struct stat& written) {
    struct stat now {};
    // lstat rather than stat: a symbolic link at path has its own inode, does not match, and is
    // left.
    if (S_ISREG(written.st_mode) && ::lstat(path.c_str(), &now) == 0 &&
        now.st_dev == written.st_dev && now.st_ino == written.st_ino)
        ::unlink(path.c_str());
}

} // namespace

bool savePngFile(SDL_Surface* surface, const std::string& path, std::string& error) {
    std::vector<unsigned char> png;
    if (!encode(surface, png, error))
        return false;
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    if (fd < 0) {
        error = std::strerror(errno);
        return false;
    }
    struct stat written {};
    // Taken before writing, so a file put at path meanwhile has another device or inode and is not
    // removed.
    const bool known = ::fstat(fd, &written) == 0;
    bool ok = writeAll(fd, png);
    // Saved now because close may change errno; a close failure after good writes becomes the
    // reported error.
    int err = errno;
    if (::close(fd) != 0 && ok) {
        ok = false;
        err = errno;
    }
    if (ok)
        return true;
    error = std::strerror(err);
    if (known)
        removePartial(path, written);
    return false;
}

bool savePictureAsPng(const Picture& picture, const std::string& path, std::string& error) {
    // The picture's 0x00RRGGBB words are exactly SDL's RGB888 layout; the surface only borrows
    // them.
    SDL_Surface* surface = SDL_CreateRGBSurfaceWithFormatFrom(
        const_cast<Pixel*>(picture.row(0)), picture.width(), picture.height(), 32,
        picture.width() * static_cast<int>(sizeof(Pixel)), SDL_PIXELFORMAT_RGB888);
    if (surface == nullptr) {
        error = SDL_GetError();
        return false;
    }
    // The surface only borrows the picture's pixels, so freeing it leaves the picture intact.
    const bool saved = savePngFile(surface, path, error);
    SDL_FreeSurface(surface);
    return saved;
}

} // namespace quorvane
