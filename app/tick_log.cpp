/*
 * Writes one line per event with the steady clock's nanoseconds; a null or empty path opens no
 * file, and every write is then skipped.
 */
#include "app/tick_log.h"

#include <chrono>

namespace quorvane::app {

TickLog::TickLog(const char* path) {
    if (path && *path)
        file_ = std::fopen(path, "w");
}

TickLog::~TickLog() {
    if (file_)
        std::fclose(file_);
}

void TickLog::write(const char* what) {
    if (!file_)
        return;
    const auto ns = std::chrono::duration_cast<std::chrono::nanoseconds>(
                        std::chrono::steady_clock::now().time_since_epoch())
                        .count();
    std::fprintf(file_, "%s %lld\n", what, static_cast<long long>(ns));
    // Each line is flushed at once, so it is in the file even if the program ends without closing
    // it.
    std::fflush(file_);
}

} // namespace quorvane::app
