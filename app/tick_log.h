// The moments the measuring tool needs, when QUORVANE_TICK_LOG names a file: one line per
// event, "<what> <nanoseconds of the monotonic clock>".
#pragma once

#include <cstdio>

namespace quorvane::app {

class TickLog {
  public:
    explicit TickLog(const char* path);
    ~TickLog();
    TickLog(const TickLog&) = delete;
    TickLog& operator=(const TickLog&) = delete;
    bool on() const { return file_ != nullptr; }
    void write(const char* what);

  private:
    std::FILE* file_ = nullptr;
};

} // namespace quorvane::app
