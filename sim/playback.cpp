/*
 * Reads a replay script into its lines and checks it by running every line once on a Simulator
 * that is then thrown away, so a faulty script is refused before play. Playback then runs the same
 * lines on its own Simulator, one tick per step. A `tick N` line becomes a count of ticks still
 * owed, and each step spends one of them. Other lines are run as soon as step reaches them. Output
 * of both runs goes to a stream with no buffer, so nothing is written.
 */
#include "playback.h"

#include <cerrno>
#include <cstring>
#include <fstream>
#include <iterator>
#include <ostream>
#include <sstream>
#include <sys/stat.h>

namespace quorvane {

std::optional<ScriptFault> loadScript(const std::string& path, std::vector<std::string>& lines) {
    struct stat info {};
    if (::stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode))
        return ScriptFault{0, std::strerror(EISDIR)};
    std::ifstream file(path, std::ios::binary);
    if (!file)
        return ScriptFault{0, std::strerror(errno)};
    const std::string text{std::istreambuf_iterator<char>(file), {}};
    if (file.bad())
        return ScriptFault{0, "cannot be read"};
    lines.clear();
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    // When the text does not end in a newline, getline still yields the fragment after the last
    // newline, and it is dropped here. For example, "tick\ndra" gives the lines "tick" and "dra",
    // and "dra" is removed; since the text is not empty, there is always a line to pop.
    if (!text.empty() && text.back() != '\n')
        lines.pop_back();

    Simulator sim;
    std::ostream nowhere(nullptr);
    for (std::size_t i = 0; i < lines.size(); ++i) {
        try {
            sim.execute(lines[i], nowhere);
        } catch (const SimError& e) {
            return ScriptFault{static_cast<long long>(i + 1), e.what()};
        }
    }
    return std::nullopt;
}

bool Playback::step() {
    std::ostream nowhere(nullptr); // a replay's dumps are for --verify, not for the window
    try {
        for (;;) {
            if (ticksLeft_ > 0) {
                --ticksLeft_;
                sim.execute("tick", nowhere);
                return true;
            }
            if (ended_ || next_ >= lines_.size())
                break;
            const std::string& line = lines_[next_++];
            const std::vector<std::string> words = scriptWords(line);
            if (!words.empty() && words[0] == "tick" && words.size() <= 2)
                ticksLeft_ = words.size() == 2 ? parseNumber(words[1], false) : 1;
            else
                sim.execute(line, nowhere);
        }
    } catch (const SimError&) {
        // loadScript ran the same lines without a fault; should one come all the same, the
        // playback ends there.
    }
    ended_ = true;
    return false;
}

} // namespace quorvane
