/*
 * Replays a recorded match through a fresh Simulator and compares the output of its last `dump`
 * with the "# " lines recorded right after that dump. Each `dump` line empties the capture stream
 * before it runs, so at the end the stream holds only the last dump's output. The result is 0 when
 * every line matches, and 1 on the first difference or when no recorded block ends in "# end". It
 * is 2 when the file cannot be read or a line fails in the simulator.
 */
#include "verify.h"

#include "sim.h"

#include <istream>
#include <iterator>
#include <ostream>
#include <sstream>
#include <vector>

namespace quorvane {

namespace {

std::vector<std::string> linesOf(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    return lines;
}

constexpr std::string_view recordedPrefix = "# ";

} // namespace

int verifyReplay(std::istream& replay, const std::string& name, std::ostream& out,
                 std::ostream& err) {
    // The whole file is read first so that its last byte shows whether the final line was written
    // whole.
    const std::string text{std::istreambuf_iterator<char>(replay), {}};
    if (replay.bad()) {
        err << "quorvane-sim: cannot read " << name << '\n';
        return 2;
    }
    std::vector<std::string> lines = linesOf(text);
    // A last line without its newline was cut in the middle of writing: it is not played.
    if (!text.empty() && text.back() != '\n')
        lines.pop_back();

    Simulator sim;
    std::ostringstream lastDump;
    std::size_t dumpLine = 0; // 1-based; 0: none
    for (std::size_t i = 0; i < lines.size(); ++i) {
        const std::vector<std::string> words = scriptWords(lines[i]);
        if (!words.empty() && words[0] == "dump") {
            lastDump.str("");
            dumpLine = i + 1;
        }
        try {
            sim.execute(lines[i], lastDump);
        } catch (const SimError& e) {
            err << "quorvane-sim: line " << i + 1 << ": " << e.what() << '\n';
            return 2;
        }
    }

    // The recorded dump: the comment lines right after the last `dump`, up to "# end".
    std::vector<std::string> recorded;
    bool complete = false;
    // dumpLine, being 1-based, is also the 0-based index of the line after the dump. The scan
    // stops at the first line without the prefix, and "end" itself is kept and compared like the
    // rest.
    for (std::size_t i = dumpLine; dumpLine != 0 && i < lines.size(); ++i) {
        if (lines[i].compare(0, recordedPrefix.size(), recordedPrefix) != 0)
            break;
        recorded.push_back(lines[i].substr(recordedPrefix.size()));
        if (recorded.back() == "end") {
            complete = true;
            break;
        }
    }
    if (!complete) {
        out << name << ": no final dump to compare with: the replay was cut short (it plays to "
            << "its line " << lines.size() << ")\n";
        return 1;
    }

    const std::vector<std::string> replayed = linesOf(lastDump.str());
    for (std::size_t k = 0; k < recorded.size() || k < replayed.size(); ++k) {
        const std::string* want = k < recorded.size() ? &recorded[k] : nullptr;
        const std::string* got = k < replayed.size() ? &replayed[k] : nullptr;
        if (want && got && *want == *got)
            continue;
        const auto quoted = [](const std::string* line) {
            return line ? "'" + *line + "'" : std::string("nothing");
        };
        out << name << ": line " << dumpLine + 1 + k << " differs: recorded " << quoted(want)
            << ", replayed " << quoted(got) << '\n';
        return 1;
    }
    out << name << ": the replay gives the recorded final state (" << recorded.size()
        << " lines of dump)\n";
    return 0;
}

} // namespace quorvane
