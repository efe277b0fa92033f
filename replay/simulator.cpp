/*
 * Runs the game headlessly from a script, one line at a time. run reads lines through ScriptReader
 * in bounded memory and hands each to execute. execute splits it with scriptWords and sends it to
 * the draw queue, key events, tick or clock timers, held records, computer players or a dump. A
 * fault is thrown as SimError, which run turns into a "line L" message and exit status 2.
 * ScriptReader holds one buffer of maxLineBytes + 1 bytes and reads the rest of an overlong line
 * in pieces of that size. With replayBounds set, runs of ticks and the draw queue are bounded, and
 * ticksSinceSecond_ is shared by execute, deliverTicks and deliverSeconds.
 */
#include "replay/simulator.h"

#include "game/input_record.h"
#include "game/state_dump.h"
#include "text/shown_text.h"

#include <cerrno>
#include <cstdlib>
#include <istream>
#include <ostream>
#include <sstream>

namespace quorvane {

// The messages name the call "Random(n)" as the script format's documentation does; scripts'
// expected output holds these words.
int QueueRandom::draw(int n) {
    // The front value is popped only after it checks out. For example, with 3 queued, draw(3)
    // throws "draw 3 is outside 0 to 2".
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
    // A sign is taken only when allowSign is set; otherwise '-' fails as a malformed digit.
    if (allowSign && pos < word.size() && (word[pos] == '-' || word[pos] == '+')) {
        negative = word[pos] == '-';
        ++pos;
    }
    int base = 10;
    // "0x" counts as a prefix only when a digit follows it, so "0x" alone is malformed. For
    // example, "-0x1F" with a sign allowed gives -31. An empty word or a bare sign is malformed.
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
        // Checked before multiplying: a value at most 2^40 times 16 plus 15 cannot overflow long
        // long. Results up to about 2^44 are accepted.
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
    // Everything from the first '#' is dropped, and the other blanks become spaces before the
    // stream splits on them. For example, "tick 3\r # x" gives "tick" and "3".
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
    // No sign is allowed, so the code is never negative, and above 0xFFFF it is refused.
    const long long code = parseNumber(words[1], false);
    if (code > 0xFFFF)
        throw SimError("key code '" + shownWord(words[1]) + "' is not a 16-bit value");
    return static_cast<std::uint16_t>(code);
}

long long repeatCount(const std::vector<std::string>& words) {
    if (words.size() > 2)
        throw SimError("'" + shownWord(words[0]) + "' takes at most one count");
    // No count means 1, and "tick 0" delivers nothing.
    return words.size() == 2 ? parseNumber(words[1], false) : 1;
}

} // namespace

void Simulator::holdRecord(const std::vector<std::string>& words) {
    if (words.size() != 3)
        throw SimError("'input' takes a player and a record");
    if (words[1] != "1" && words[1] != "2")
        throw SimError("player '" + shownWord(words[1]) + "' is not 1 or 2");
    const std::optional<PlayerCommand> record = parseRecord(words[2]);
    if (!record)
        throw SimError("record '" + shownWord(words[2]) +
                       "' is not '-' nor letters of UDLRBV in that order, each once at most");
    // The line is checked in full before this, so a malformed `input` is an error even once the
    // host is closed.
    if (host.closed)
        return;
    screens.setRecord(words[1] == "1" ? 1 : 2, *record);
}

void Simulator::handToComputer(const std::vector<std::string>& words) {
    if (words.size() != 3 && words.size() != 4)
        throw SimError("'computer' takes a player and a level and a seed, or a player and 'off'");
    // The player is parsed as a number, so "0x1" is accepted here, while `input` takes only the
    // words "1" and "2".
    const long long player = parseNumber(words[1], false);
    if (player != 1 && player != 2)
        throw SimError("player '" + shownWord(words[1]) + "' is not 1 or 2");
    std::unique_ptr<ComputerSource>& computer = computers[player - 1];
    if (words.size() == 3) {
        if (words[2] != "off")
            throw SimError("'computer " + words[1] + "' takes a level and a seed, or 'off'");
        // The screens let go of the source before it is freed, so they never hold a destroyed one.
        screens.setSource(static_cast<int>(player), nullptr);
        computer.reset();
        return;
    }
    ai::Level level{};
    if (!ai::parseLevel(words[2], level))
        throw SimError("level '" + shownWord(words[2]) + "' is not easy, normal or hard");
    const long long seed = parseNumber(words[3], false);
    computer = std::make_unique<ComputerSource>(static_cast<int>(player), level,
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
    // Taken before the command, so any command that switches the round clock on restarts the tick
    // count at the end.
    const bool clockWasOn = host.roundClockOn;
    if (command == "draws") {
        std::vector<long long> values;
        // Every value is parsed before any is queued, so a bad word leaves the queue unchanged.
        // For example, with 65530 waiting, ten more exceed 65536 and are refused.
        for (std::size_t i = 1; i < words.size(); ++i)
            values.push_back(parseNumber(words[i], true));
        if (replayBounds && random.left() + values.size() > maxReplayDrawsQueued)
            throw SimError("more than " + std::to_string(maxReplayDrawsQueued) +
                           " draws waiting: more than a match takes at once");
        for (long long v : values)
            random.push(v);
    } else if (command == "down" || command == "up") {
        const std::uint16_t code = keyCode(words);
        // A key code is still checked once the host is closed; only its event is dropped.
        if (host.closed)
            return;
        if (command == "down")
            screens.keyDown(code);
        else
            screens.keyUp(code);
    } else if (command == "tick") {
        deliverTicks(repeatCount(words));
    } else if (command == "second") {
        deliverSeconds(repeatCount(words));
    } else if (command == "input") {
        holdRecord(words);
    } else if (command == "computer") {
        handToComputer(words);
    } else if (command == "dump") {
        if (words.size() != 1)
            throw SimError("'dump' takes no arguments");
        dump(out);
        out.flush();
    } else if (!extraCommand ||
               !extraCommand(command, std::vector<std::string>(words.begin() + 1, words.end()))) {
        throw SimError("unknown command '" + shownWord(command) + "'");
    }
    if (!clockWasOn && host.roundClockOn)
        ticksSinceSecond_ = 0; // a round begun, a battle resumed: the clock starts afresh
}

// Timer events are delivered, up to n of them, each only while the timer is on.

void Simulator::deliverTicks(long long n) {
    // A whole run over the bound is refused at once. Each tick delivered also counts since the
    // last second, so "tick 40" then "tick 30" with no second between throws on the 25th tick of
    // the second run. Ticks left once the timer is off or the host closed are dropped.
    if (replayBounds && n > maxReplayTicksPerSecond)
        throw SimError("a run of " + std::to_string(n) + " ticks: no match has more than " +
                       std::to_string(maxReplayTicksPerSecond) +
                       " between two seconds of the round clock");
    for (long long i = 0; i < n && !host.closed && host.on(TimerId::gameTick); ++i) {
        if (replayBounds && ++ticksSinceSecond_ > maxReplayTicksPerSecond)
            throw SimError("more than " + std::to_string(maxReplayTicksPerSecond) +
                           " ticks since the round clock's last second: no match has as many");
        screens.timerFired(TimerId::gameTick);
    }
}

void Simulator::deliverSeconds(long long n) {
    for (long long i = 0; i < n && !host.closed && host.on(TimerId::roundClock); ++i) {
        // Each second delivered restarts the count before the timer fires.
        ticksSinceSecond_ = 0;
        screens.timerFired(TimerId::roundClock);
    }
}

void Simulator::dump(std::ostream& out) {
    writeDump(out, screens, host, random.left());
    // Cleared after writing, so each dump shows only the cues and calls since the one before.
    host.cues.clear();
    host.calls.clear();
}

int Simulator::run(std::istream& script, std::ostream& out, std::ostream& err) {
    // One line at a time, held up to the bound's size: a command line that does not end
    // within it is refused before it can take more memory; a comment line is skipped.
    ScriptReader reader(script);
    while (reader.next()) {
        const long long number = reader.number();
        // An overlong command line is refused before it runs, while an overlong comment is skipped
        // through readRest.
        if (reader.longer()) {
            if (!reader.comment()) {
                out.flush();
                err << "quorvane-sim: line " << number << ": line longer than " << maxLineBytes
                    << " bytes\n";
                return 2;
            }
            reader.readRest();
            continue;
        }
        try {
            execute(reader.line(), out);
        } catch (const SimError& e) {
            // What was printed before the fault is flushed ahead of the error message.
            out.flush();
            err << "quorvane-sim: line " << number << ": " << e.what() << '\n';
            return 2;
        }
        // The stream is checked after every line, so a write failure stops the run at the line
        // that caused it.
        if (!out) {
            err << "quorvane-sim: line " << number << ": cannot write the output\n";
            return 2;
        }
    }
    // A script cut short by a read error has not run to its end, and output that could not
    // be written is not a replay: neither counts as success.
    if (reader.bad()) {
        err << "quorvane-sim: cannot read the script after line " << reader.number() << '\n';
        return 2;
    }
    if (!out.flush()) {
        err << "quorvane-sim: cannot write the output\n";
        return 2;
    }
    return 0;
}

// getline stores at most one byte less than the buffer's size, so this size lets a piece hold
// maxLineBytes bytes.
ScriptReader::ScriptReader(std::istream& in) : in_(in), buffer_(maxLineBytes + 1, '\0') {}

std::size_t ScriptReader::readPiece(bool& ends) {
    // getline stops at a line break (taken and counted, not stored), at the end of input, or when
    // the buffer is full (failbit).
    in_.getline(buffer_.data(), static_cast<std::streamsize>(buffer_.size()));
    const auto got = static_cast<std::size_t>(in_.gcount());
    ends = true;
    if (in_.bad())
        return 0;
    if (in_.eof()) {
        // Also set when a later piece of an overlong line reaches the end; no read follows once it
        // is set.
        unended_ = true; // the input ends here, with no line break
        return got;
    }
    if (in_.fail()) {
        // The buffer is full and the line goes on.
        in_.clear();
        ends = false;
        return got;
    }
    return got - 1; // the line break is counted, not stored
}

bool ScriptReader::next() {
    // The rest of the previous overlong line is skipped, so this read starts on a new line.
    if (longer_)
        readRest();
    if (unended_ || in_.bad())
        return false;
    bool ends = true;
    const std::size_t got = readPiece(ends);
    // Zero bytes at the end of input means the last line already ended with its break; no line is
    // counted. For example, "tick\n" gives one line, then false.
    if (in_.bad() || (unended_ && got == 0))
        return false;
    ++number_;
    line_.assign(buffer_.data(), got);
    longer_ = !ends;
    return true;
}

bool ScriptReader::bad() const {
    return in_.bad();
}

bool ScriptReader::comment() const {
    // Blanks may come before '#'; a blank or empty line is not a comment.
    const std::size_t first = line_.find_first_not_of(" \t\r\v\f");
    return first != std::string::npos && line_[first] == '#';
}

// `piece` gets only non-empty pieces. A read error stops here with longer_ cleared, which the
// caller sees through bad().
void ScriptReader::readRest(const std::function<void(std::string_view)>& piece) {
    while (longer_) {
        bool ends = true;
        const std::size_t got = readPiece(ends);
        if (in_.bad()) {
            longer_ = false;
            return;
        }
        if (piece && got > 0)
            piece(std::string_view(buffer_.data(), got));
        longer_ = !ends;
    }
}

} // namespace quorvane
