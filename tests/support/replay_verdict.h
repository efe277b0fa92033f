// What `quorvane-sim --verify` says of a replay held in memory.
#pragma once

#include <string>

namespace quorvane::test {

struct Verdict {
    int status; // 0: the replay gives its recorded final state
    std::string out;
    std::string err;
};

Verdict verifyText(const std::string& replay);

} // namespace quorvane::test
