/*
 * Runs a line-based script of commands against the game's screens, with a simulated host and a
 * queue of random draws. run reads the script within maxLineBytes per line, hands each line to
 * execute, and returns 2 at the first SimError, overlong line, read error or failed output.
 * execute splits a line with scriptWords. It sends draws to QueueRandom, key events and timer
 * events to the screens, computer players to handToComputer and dumps to writeDump. Any other
 * command goes to extraCommand when one is set. Each dump clears the host's recorded cues and
 * calls, so the next dump shows only what followed.
 */
#include "sim.h"

#include "shown_text.h"
#include "state_dump.h"

#include <cerrno>
#include <cstdlib>
#include <istream>
#include <ostream>
#include <sstream>

namespace quorvane {

// Draws are used in the order they were queued. A draw outside 0 to n-1 throws and stays at the
// front: Random(6) with 6 queued fails.
int QueueRandom::Random(int n) {
    if (queue_.empty())
        throw SimError("Random(" + std::to_string(n) + ") called with no draws queued");
    const long long v = queue_.front();
    if (v < 0 || v >= n)
        throw SimError("draw " + std::to_string(v) + " is outside 0 to " + std::to_string(n - 1) +
                       " for Random(" + std::to_string(n) + ")");
    queue_.pop_front();
    return static_cast<int>(v);
}

long long parseNumber(const std::string& word, bool allowSign) {
    std::size_t pos = 0;
    bool negative = false;
    // A sign is read only when allowSign is set. For example, "-0x10" gives pos 1, then base 16
    // from pos 3, so the result is -16.
    if (allowSign && pos < word.size() && (word[pos] == '-' || word[pos] == '+')) {
        negative = word[pos] == '-';
        ++pos;
    }
    int base = 10;
    // The 0x prefix counts only when a digit can follow it. "0x" alone stays decimal and fails on
    // 'x'.
    if (word.size() - pos > 2 && word[pos] == '0' &&
        (word[pos + 1] == 'x' || word[pos + 1] == 'X')) {
        base = 16;
        pos += 2;
    }
    if (pos >= word.size())
        throw SimError("malformed number '" + shownWord(word) + "'");
    long long value = 0;
    for (; pos < word.size(); ++pos) {
        const char ch = word[pos];
        int digit;
        if (ch >= '0' && ch <= '9')
            digit = ch - '0';
        else if (base == 16 && ch >= 'a' && ch <= 'f')
            digit = ch - 'a' + 10;
        else if (base == 16 && ch >= 'A' && ch <= 'F')
            digit = ch - 'A' + 10;
        else
            throw SimError("malformed number '" + shownWord(word) + "'");
        // The bound is checked before the multiply, so the value can reach at most 2^40 * 16 + 15
        // and stays far below the long long limit in either base.
        if (value > (1LL << 40))
            throw SimError("number out of range '" + shownWord(word) + "'");
        value = value * base + digit;
    }
    return negative ? -value : value;
}

std::string shownWord(std::string_view word, std::size_t maxBytes) {
    return shownText(word, maxBytes);
}

std::vector<std::string> scriptWords(const std::string& line) {
    // Everything from the first '#' on is dropped, so "tick 3 # wait" gives the words "tick" and
    // "3".
    std::string text = line.substr(0, line.find('#'));
    for (char& ch : text)
        if (ch == '\t' || ch == '\r' || ch == '\v' || ch == '\f')
            ch = ' ';
    std::vector<std::string> words;
    std::istringstream in(text);
    std::string word;
    while (in >> word)
        words.push_back(word);
    return words;
}

namespace {

std::uint16_t keyCode(const std::vector<std::string>& words) {
    if (words.size() != 2)
        throw SimError("'" + shownWord(words[0]) + "' takes one key code");
    const long long code = parseNumber(words[1], false);
    // parseNumber without a sign never returns a negative number, so only the upper bound is
    // checked.
    if (code > 0xFFFF)
        throw SimError("key code '" + shownWord(words[1]) + "' is not a 16-bit value");
    return static_cast<std::uint16_t>(code);
}

long long repeatCount(const std::vector<std::string>& words) {
    if (words.size() > 2)
        throw SimError("'" + shownWord(words[0]) + "' takes at most one count");
    return words.size() == 2 ? parseNumber(words[1], false) : 1;
}

// Delivers up to n events of a timer, each only while the timer is on.
void fireTimer(Screens& screens, const SimHost& host, TimerId timer, long long n) {
    // closed and on are checked again before each event, so an event that stops the timer or
    // closes the host ends the rest. For example, `tick 10` stops after the event that turns
    // gameTick off.
    for (long long i = 0; i < n && !host.closed && host.on(timer); ++i)
        screens.timerFired(timer);
}

} // namespace

void Simulator::handToComputer(const std::vector<std::string>& words) {
    if (words.size() != 3 && words.size() != 4)
        throw SimError("'computer' takes a player and a level and a seed, or a player and 'off'");
    const long long player = parseNumber(words[1], false);
    if (player != 1 && player != 2)
        throw SimError("player '" + shownWord(words[1]) + "' is not 1 or 2");
    std::unique_ptr<ai::ComputerSource>& computer = computers[player - 1];
    // Three words with 'off' hand the player back. The screens' source is cleared before reset
    // frees the object it points to.
    if (words.size() == 3) {
        if (words[2] != "off")
            throw SimError("'computer " + words[1] + "' takes a level and a seed, or 'off'");
        screens.setSource(static_cast<int>(player), nullptr);
        computer.reset();
        return;
    }
    ai::Level level{};
    if (!ai::parseLevel(words[2], level))
        throw SimError("level '" + shownWord(words[2]) + "' is not easy, normal or hard");
    const long long seed = parseNumber(words[3], false);
    computer = std::make_unique<ai::ComputerSource>(static_cast<int>(player), level,
                                                    static_cast<std::uint64_t>(seed));
    screens.setSource(static_cast<int>(player), computer.get());
}

Simulator::Simulator() {
    screens.openMenu();
}

void Simulator::execute(const std::string& line, std::ostream& out) {
    const std::vector<std::string> words = scriptWords(line);
    if (words.empty())
        return;
    const std::string& command = words[0];
    if (command == "draws") {
        // Every value is parsed before any is queued, so a malformed word leaves the queue
        // unchanged.
        std::vector<long long> values;
        for (std::size_t i = 1; i < words.size(); ++i)
            values.push_back(parseNumber(words[i], true));
        for (long long v : values)
            random.push(v);
    } else if (command == "down" || command == "up") {
        const std::uint16_t code = keyCode(words);
        // The key code is checked even after the host has closed, so a bad code still fails. The
        // event itself is then ignored.
        if (host.closed)
            return;
        if (command == "down")
            screens.keyDown(code);
        else
            screens.keyUp(code);
    } else if (command == "tick") {
        fireTimer(screens, host, TimerId::gameTick, repeatCount(words));
    } else if (command == "second") {
        fireTimer(screens, host, TimerId::roundClock, repeatCount(words));
    } else if (command == "computer") {
        handToComputer(words);
    } else if (command == "dump") {
        if (words.size() != 1)
            throw SimError("'dump' takes no arguments");
        dump(out);
        out.flush();
    } else if (!extraCommand ||
               !extraCommand(command, std::vector<std::string>(words.begin() + 1, words.end()))) {
        // extraCommand gets the words after the command. It returns false for a command it does
        // not know, which leads to this error.
        throw SimError("unknown command '" + shownWord(command) + "'");
    }
}

void Simulator::dump(std::ostream& out) {
    writeDump(out, screens, host, random.left());
    host.cues.clear();
    host.calls.clear();
}

int Simulator::run(std::istream& script, std::ostream& out, std::ostream& err) {
    // One line at a time into a buffer of the bound's size: a line that does not end within
    // it is refused before it can take more memory.
    std::string buffer(maxLineBytes + 1, '\0');
    long long number = 0;
    for (;;) {
        // The buffer holds maxLineBytes characters plus the terminator. A longer line fills it and
        // sets failbit with gcount equal to maxLineBytes.
        script.getline(buffer.data(), static_cast<std::streamsize>(buffer.size()));
        const auto got = static_cast<std::size_t>(script.gcount());
        // An empty line still counts its newline in gcount, so got is 0 only when nothing at all
        // was read.
        if (script.bad() || (script.fail() && got == 0))
            break; // a read error, or the end of the script
        ++number;
        if (script.fail()) {
            // The buffer is full and the line goes on.
            out.flush();
            err << "quorvane-sim: line " << number << ": line longer than " << maxLineBytes
                << " bytes\n";
            return 2;
        }
        // The line break, when there was one, is counted but not stored.
        const std::size_t length = script.eof() ? got : got - 1;
        try {
            execute(std::string(buffer.data(), length), out);
        } catch (const SimError& e) {
            out.flush();
            err << "quorvane-sim: line " << number << ": " << e.what() << '\n';
            return 2;
        }
        // A dump may leave the output stream failed. Checking after each line names the line where
        // writing stopped.
        if (!out) {
            err << "quorvane-sim: line " << number << ": cannot write the output\n";
            return 2;
        }
        // With eof set, the last line has already run, and another getline would only fail.
        if (script.eof())
            break;
    }
    // A script cut short by a read error has not run to its end, and output that could not
    // be written is not a replay: neither counts as success.
    if (script.bad()) {
        err << "quorvane-sim: cannot read the script after line " << number << '\n';
        return 2;
    }
    if (!out.flush()) {
        err << "quorvane-sim: cannot write the output\n";
        return 2;
    }
    return 0;
}

} // namespace quorvane
