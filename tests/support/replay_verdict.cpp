/*
 * Runs the replay verifier over a replay held in a string, naming it "replay", and keeps its
 * status, output and error text.
 */
#include "tests/support/replay_verdict.h"

#include "replay/verify.h"

#include <sstream>

namespace quorvane::test {

Verdict verifyText(const std::string& replay) {
    std::istringstream in(replay);
    std::ostringstream out, err;
    const int status = verifyReplay(in, "replay", out, err);
    return {status, out.str(), err.str()};
}

} // namespace quorvane::test
