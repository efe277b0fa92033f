/*
 * Turns the command line into an Options value and writes the --help text. parseOptions first
 * looks for the hidden box arguments anywhere on the line. It then reads the arguments in order,
 * each option filling its field; --help and --version return at once, and the first problem
 * returns an Options whose action is error and whose error says why. Once every argument is read,
 * it refuses the options that cannot go together. parseScale and parseComputer check one option's
 * value and leave the Options untouched when they refuse it.
 */
#include "app/options.h"

#include "net/join_code.h"

#include "platform/question_process.h"

#include <charconv>

namespace quorvane::app {

namespace {

// Accepts only a whole text that is a decimal number within minScale..maxScale. from_chars skips
// no space and takes no plus sign, so " 3" and "+3" fail; "3x" fails because `end` stops before
// the x; "-2" parses but fails the range. `scale` is written only on success, so a later --scale
// replaces an earlier one.
bool parseScale(const std::string& text, std::optional<int>& scale) {
    int value = 0;
    const char* first = text.data();
    const char* last = text.data() + text.size();
    auto [end, ec] = std::from_chars(first, last, value);
    if (text.empty() || ec != std::errc() || end != last || value < minScale || value > maxScale)
        return false;
    scale = value;
    return true;
}

// "easy", "normal", "hard" or "off".
bool parseComputer(const std::string& text, Options& options) {
    // A named level turns the computer on and clears an earlier "off", and "off" clears an earlier
    // level; any other text changes nothing, so of several --computer options the last one wins.
    if (const auto level = settings::computerLevelNamed(text)) {
        options.computer = level;
        options.computerOff = false;
        return true;
    }
    if (text != "off")
        return false;
    options.computer.reset();
    options.computerOff = true;
    return true;
}

// Every parse error comes through here, and the Options returned carries only the action and the
// message, all other fields at their defaults, so nothing read before the error survives.
Options fail(std::string message) {
    Options o;
    o.action = Options::Action::error;
    o.error = std::move(message);
    return o;
}

} // namespace

Options parseOptions(const std::vector<std::string>& args) {
    Options options;
    // The game showing one of its boxes in a process of its own: nothing else on the line
    // counts. The first hidden argument decides.
    for (const std::string& arg : args) {
        if (arg == askYesNoArgument) {
            options.action = Options::Action::askYesNo;
            return options;
        }
        if (arg == tellArgument) {
            options.action = Options::Action::tell;
            return options;
        }
    }
    // Options are read left to right, and --help and --version return where they stand: an error
    // in an argument before them is reported instead, and nothing after them is checked.
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& arg = args[i];
        if (arg == "--help" || arg == "-h") {
            options.action = Options::Action::help;
            return options;
        }
        if (arg == "--version" || arg == "-V") {
            options.action = Options::Action::version;
            return options;
        }
        if (arg == "--replay" || arg.rfind("--replay=", 0) == 0) {
            // A bare --replay takes the next argument whatever it starts with, and "--replay=" (9
            // characters) gives the rest; an empty name from either form is refused.
            if (arg == "--replay" && i + 1 >= args.size())
                return fail("option '--replay' needs a file");
            options.replay = arg == "--replay" ? args[++i] : arg.substr(9);
            if (options.replay.empty())
                return fail("option '--replay' needs a file");
            continue;
        }
        if (arg == "--host" || arg.rfind("--host=", 0) == 0 || arg == "--join" ||
            arg.rfind("--join=", 0) == 0 || arg == "--watch" || arg.rfind("--watch=", 0) == 0) {
            // The test above has already required the bare option or its "=" form, so these
            // prefixes only choose which of the three it is; `name` gives the length to cut and
            // the word for messages.
            const bool host = arg.rfind("--host", 0) == 0;
            const bool watch = arg.rfind("--watch", 0) == 0;
            const std::string name = host ? "--host" : watch ? "--watch" : "--join";
            // Any second one, even the same option again, is refused.
            if (options.online != Options::Online::none)
                return fail("options '--host', '--join' and '--watch' go alone, once");
            std::string text;
            // With "=" the address is whatever follows it, possibly empty; a bare option takes the
            // next argument only when it does not start with '-', so "--host --scale 2" hosts with
            // empty text, while --join or --watch without an address fails.
            if (arg.size() > name.size()) {
                text = arg.substr(name.size() + 1);
            } else if (i + 1 < args.size() && args[i + 1].rfind('-', 0) != 0) {
                text = args[++i];
            } else if (!host) {
                return fail("option '" + name + "' needs the address of the machine to " +
                            (watch ? "watch" : "join"));
            }
            // --host alone: every interface, the default port. --join also takes a join code.
            std::optional<net::Endpoint> endpoint;
            std::string error;
            if (host) {
                endpoint = net::parseEndpoint(text, false, error);
            } else {
                // --join and --watch read a join code or an address; the message gives the code's
                // error when the text was read as a code, and the address's otherwise.
                const net::JoinTarget target = net::parseJoinTarget(text);
                endpoint = target.endpoint;
                error = target.fromCode ? "not a join code: " +
                                              std::string(net::joinCodeErrorText(target.codeError))
                                        : target.addressError;
            }
            if (!endpoint)
                return fail("option '" + name + "': " + error);
            options.online = host    ? Options::Online::host
                             : watch ? Options::Online::watch
                                     : Options::Online::join;
            options.endpoint = *endpoint;
            continue;
        }
        if (arg == "--computer" || arg.rfind("--computer=", 0) == 0) {
            // The level is the next argument, taken even if it starts with '-', or the rest after
            // "--computer=" (11 characters).
            if (arg == "--computer" && i + 1 >= args.size())
                return fail("option '--computer' needs a level (easy, normal or hard) or off");
            const std::string level = arg == "--computer" ? args[++i] : arg.substr(11);
            if (!parseComputer(level, options))
                return fail("the computer's level must be easy, normal or hard (or off), not '" +
                            level + "'");
            continue;
        }
        std::string value;
        // Only the scale is left: -s and --scale take the next argument as it is, "--scale=" the
        // rest after its 8 characters, and any other argument is unknown.
        if (arg == "--scale" || arg == "-s") {
            if (i + 1 >= args.size())
                return fail("option '" + arg + "' needs a value");
            value = args[++i];
        } else if (arg.rfind("--scale=", 0) == 0) {
            value = arg.substr(8);
        } else {
            return fail("unknown argument '" + arg + "'");
        }
        if (!parseScale(value, options.scale))
            return fail("the scale must be a whole number from 1 to 8, not '" + value + "'");
    }
    // These combinations are checked after every argument has been read, so their order on the
    // line does not matter. `computer` holds a value only for a level, so "--computer off" is
    // allowed with online play; watch is checked first so that it gets its own message.
    if (options.online != Options::Online::none && !options.replay.empty())
        return fail("a replay is watched alone: not with '--host', '--join' or '--watch'");
    if (options.online == Options::Online::watch && options.computer)
        return fail("a match watched is the players' own: not with '--computer'");
    if (options.online != Options::Online::none && options.computer)
        return fail("online, player 2 is the other machine's: not with '--computer'");
    return options;
}

// The scale range it states, 1 to 8, is minScale..maxScale, the same range parseOptions' error
// message gives.
std::string usageText(const std::string& program) {
    return "Usage: " + program +
           " [--scale N] [--computer LEVEL]\n"
           "       [--replay FILE | --host [[ADDRESS:]PORT] | --join CODE|HOST[:PORT]\n"
           "        | --watch CODE|HOST[:PORT]]\n"
           "Two players, one keyboard, an arena full of bombs.\n"
           "\n"
           "  -s, --scale N   make the window N times larger (1 to 8; by default the largest\n"
           "                  that fits the screen); remembered for the next start\n"
           "      --computer LEVEL  play against the computer (player 2) at LEVEL: easy,\n"
           "                  normal or hard; off for two players; remembered as the menu's\n"
           "                  choice (the menu's COMPUTER entry, Left and Right its level)\n"
           "      --replay FILE  watch a recorded match: Space pauses, the right arrow held\n"
           "                  plays four times as fast, Esc leaves\n"
           "      --host [[ADDRESS:]PORT]  play online: wait for the other player to join\n"
           "                  (UDP port 41414 on every interface by default); you are player 1\n"
           "      --join CODE|HOST[:PORT]  play online against the game started with --host:\n"
           "                  the join code its screen shows, or its address (an IPv4\n"
           "                  address or a name); you are player 2\n"
           "      --watch CODE|HOST[:PORT]  watch the matches of the game started with --host,\n"
           "                  a few seconds behind its players (Esc leaves); each match\n"
           "                  watched is kept as a replay\n"
           "  -h, --help      show this help and exit\n"
           "  -V, --version   show the version and exit\n"
           "\n"
           "Keys: player 1 T G F H to walk and Q for a bomb; player 2 the arrows and the\n"
           "keypad's plus or =. Enter chooses, Esc pauses, F10 leaves a paused battle;\n"
           "F11 or Alt+Enter toggles fullscreen, M mutes. A gamepad plays too.\n"
           "Online, both key sets and any gamepad steer your player; Esc, Enter and F10 act\n"
           "on both machines.\n"
           "Settings: $XDG_CONFIG_HOME/quorvane/settings.toml (~/.config/quorvane/...).\n"
           "Every match is recorded in $XDG_DATA_HOME/quorvane/replays (by default\n"
           "~/.local/share/quorvane/replays).\n";
}

} // namespace quorvane::app
