#include "replay/verify.h"

#include "replay/simulator.h"

#include <istream>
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

// A dump line in a verdict: enough to tell it (a player's line is about 100 bytes), cut and
// escaped as the simulator's errors show a script's words, so a forged line cannot flood the
// output or reach the terminal.
std::string quoted(std::string_view line) {
    std::string out("'");
    out.append(shownWord(line, 160)).append("'");
    return out;
}

// One line of the recorded dump, read to its end (in pieces, when it is longer than a
// script line may be) and compared with the replayed line.
bool sameLine(ScriptReader& reader, const std::string* replayed) {
    const std::string_view head = std::string_view(reader.line()).substr(recordedPrefix.size());
    bool same = replayed && replayed->compare(0, head.size(), head) == 0;
    std::size_t at = head.size();
    reader.readRest([&](std::string_view piece) {
        same = same && replayed->compare(at, piece.size(), piece) == 0;
        at += piece.size();
    });
    return same && at == replayed->size();
}

} // namespace

ReplayOutcome playReplay(std::istream& replay, Simulator& sim) {
    sim.replayBounds = true;
    ReplayOutcome outcome;
    ScriptReader reader(replay);
    std::vector<std::string> replayed; // the simulator's dump at the last `dump`
    bool inRecorded = false;           // in the comment lines right after the last `dump`
    long long commandAfter = 0;        // the first command after the last `dump`
    std::string commandAfterName;
    std::ostream nowhere(nullptr); // only `dump` writes

    while (reader.next()) {
        const long long number = reader.number();
        const std::string& line = reader.line();
        if (inRecorded && line.compare(0, recordedPrefix.size(), recordedPrefix) == 0) {
            const auto k = static_cast<std::size_t>(outcome.recordedLines);
            const std::string* want = k < replayed.size() ? &replayed[k] : nullptr;
            const std::string head = line.substr(recordedPrefix.size(), 200);
            const bool whole = !reader.longer();
            const bool same = sameLine(reader, want);
            if (reader.unended())
                break; // cut in the middle of writing: left out
            ++outcome.recordedLines;
            if (!same && outcome.differingLine == 0) {
                outcome.differingLine = number;
                outcome.recorded = quoted(head);
                outcome.replayed = want ? quoted(*want) : "nothing";
            }
            if (whole && head == "end") {
                outcome.complete = true;
                inRecorded = false;
            }
            outcome.lines = number;
            continue;
        }
        inRecorded = false;
        if (reader.longer()) {
            if (!reader.comment()) {
                outcome.fault = ScriptFault{number, "line longer than " +
                                                        std::to_string(maxLineBytes) + " bytes"};
                return outcome;
            }
            reader.readRest();
        }
        if (reader.unended())
            break; // a last line with no line break was cut in the middle of writing
        const std::vector<std::string> words = scriptWords(line);
        try {
            if (!words.empty() && words[0] == "dump") {
                std::ostringstream dump;
                sim.execute(line, dump);
                replayed = linesOf(dump.str());
                outcome.dumpLine = number;
                outcome.complete = false;
                outcome.recordedLines = 0;
                outcome.differingLine = 0;
                commandAfter = 0;
                inRecorded = true;
            } else {
                if (!words.empty() && outcome.dumpLine != 0 && commandAfter == 0) {
                    commandAfter = number;
                    commandAfterName = words[0];
                }
                sim.execute(line, nowhere);
            }
        } catch (const SimError& e) {
            outcome.fault = ScriptFault{number, e.what()};
            return outcome;
        }
        outcome.lines = number;
    }
    if (reader.bad()) {
        outcome.fault = ScriptFault{0, "cannot be read"};
    } else if (commandAfter != 0) {
        outcome.fault = ScriptFault{commandAfter, std::string("'") + shownWord(commandAfterName) +
                                                      "' after the final dump (line " +
                                                      std::to_string(outcome.dumpLine) +
                                                      "): a replay ends with its dump"};
    }
    return outcome;
}

int verifyReplay(std::istream& replay, const std::string& name, std::ostream& out,
                 std::ostream& err) {
    Simulator sim;
    const ReplayOutcome outcome = playReplay(replay, sim);
    if (outcome.fault) {
        if (outcome.fault->line == 0)
            err << "quorvane-sim: cannot read " << name << '\n';
        else
            err << "quorvane-sim: line " << outcome.fault->line << ": " << outcome.fault->what
                << '\n';
        return 2;
    }
    if (!outcome.complete) {
        out << name << ": no final dump to compare with: the replay was cut short (it plays to "
            << "its line " << outcome.lines << ")\n";
        return 1;
    }
    if (outcome.differingLine != 0) {
        out << name << ": line " << outcome.differingLine << " differs: recorded "
            << outcome.recorded << ", replayed " << outcome.replayed << '\n';
        return 1;
    }
    out << name << ": the replay gives the recorded final state (" << outcome.recordedLines
        << " lines of dump)\n";
    return 0;
}

} // namespace quorvane
