/*
 * Tests turning command-line arguments into `Options`: the action, scale, replay file, online mode
 * with its endpoint, computer opponent and error text. Each table row is parsed with
 * `parseOptions`, and only the fields that matter for that row's action are compared. A separate
 * test sets the locale variables and checks that `chosenLanguage` prefers the language stored in
 * the settings, falling back to the environment.
 */
#include "app/options.h"

#include "app/chosen_language.h"
#include "net/join_code.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>

namespace quorvane::app {
namespace {

using Action = Options::Action;
using Online = Options::Online;

// The defaults let most rows give only their arguments, action and scale. Rows with an error
// action leave the rest unchecked.
struct Case {
    std::vector<std::string> args;
    Action action;
    int scale; // 0: not given
    std::string replay = {};
    Online online = Online::none;
    net::Endpoint endpoint = {};
};

TEST(Options, CommandLines) {
    // Across these rows: a later `--scale` replaces an earlier one, only whole numbers from 1 to 8
    // are taken, and `--version` keeps a scale given before it. `--host` needs no argument, so a
    // following `-s` stays an option, while `--replay` takes the next argument even when it looks
    // like an option. Host, join, watch and replay exclude one another. `--ask-yes-no` and
    // `--tell` override everything else on the line, and whichever comes first decides.
    const Case cases[] = {
        {{}, Action::play, 0},
        {{"--scale", "3"}, Action::play, 3},
        {{"--scale=8"}, Action::play, 8},
        {{"-s", "1"}, Action::play, 1},
        {{"--scale", "2", "--scale", "4"}, Action::play, 4},
        {{"--help"}, Action::help, 0},
        {{"-h"}, Action::help, 0},
        {{"--version"}, Action::version, 0},
        {{"--scale", "2", "--version"}, Action::version, 2},
        {{"--scale"}, Action::error, 0},
        {{"--scale", "0"}, Action::error, 0},
        {{"--scale", "9"}, Action::error, 0},
        {{"--scale", "-2"}, Action::error, 0},
        {{"--scale", "+2"}, Action::error, 0},
        {{"--scale", "2.5"}, Action::error, 0},
        {{"--scale", "2x"}, Action::error, 0},
        {{"--scale="}, Action::error, 0},
        {{"--scale", "99999999999999999999"}, Action::error, 0},
        {{"--fullscreen"}, Action::error, 0},
        {{"3"}, Action::error, 0},
        // A replay to watch, at any scale.
        {{"--replay", "a.qvr"}, Action::play, 0, "a.qvr"},
        {{"--replay=b c.qvr", "-s", "2"}, Action::play, 2, "b c.qvr"},
        {{"--scale", "3", "--replay", "--scale"}, Action::play, 3, "--scale"},
        {{"--replay"}, Action::error, 0},
        {{"--replay="}, Action::error, 0},
        {{"--replay", ""}, Action::error, 0},
        {{"--replayx"}, Action::error, 0},
        // Online: --host takes an optional [ADDRESS:]PORT, --join a required HOST[:PORT].
        {{"--host"}, Action::play, 0, {}, Online::host, {"", 41414}},
        {{"--host", "-s", "2"}, Action::play, 2, {}, Online::host, {"", 41414}},
        {{"--host", "5000"}, Action::play, 0, {}, Online::host, {"", 5000}},
        {{"--host", ":5000"}, Action::play, 0, {}, Online::host, {"", 5000}},
        {{"--host=127.0.0.1:5000"}, Action::play, 0, {}, Online::host, {"127.0.0.1", 5000}},
        {{"--host", "192.168.1.2"}, Action::play, 0, {}, Online::host, {"192.168.1.2", 41414}},
        {{"--host="}, Action::play, 0, {}, Online::host, {"", 41414}},
        {{"--join", "10.0.0.7"}, Action::play, 0, {}, Online::join, {"10.0.0.7", 41414}},
        {{"-s", "3", "--join=far.example:41500"},
         Action::play,
         3,
         {},
         Online::join,
         {"far.example", 41500}},
        // A join code dials the address and port it carries; one with a typo dials nothing.
        {{"--join", "30ag 085p"}, Action::play, 0, {}, Online::join, {"192.168.1.5", 41414}},
        {{"--join=6B01-RGE4-W8P"}, Action::play, 0, {}, Online::join, {"203.0.113.7", 5000}},
        {{"--join", "30AG-085Q"}, Action::error, 0},
        {{"--host", "0"}, Action::error, 0},
        {{"--host", "70000"}, Action::error, 0},
        {{"--host", "[::1]:5000"}, Action::error, 0},
        {{"--host", "host:"}, Action::error, 0},
        {{"--join"}, Action::error, 0},
        {{"--join", "--scale", "2"}, Action::error, 0},
        {{"--join="}, Action::error, 0},
        {{"--join", ":5000"}, Action::error, 0},
        {{"--join", "::1"}, Action::error, 0},
        {{"--join", "a:b"}, Action::error, 0},
        {{"--host", "--join", "1.2.3.4"}, Action::error, 0},
        {{"--join", "1.2.3.4", "--host"}, Action::error, 0},
        {{"--host", "--host"}, Action::error, 0},
        {{"--host", "--replay", "a.qvr"}, Action::error, 0},
        {{"--replay", "a.qvr", "--join", "1.2.3.4"}, Action::error, 0},
        {{"--hostx"}, Action::error, 0},
        {{"--host", "--computer", "easy"}, Action::error, 0},
        {{"--computer", "off", "--join", "1.2.3.4"},
         Action::play,
         0,
         {},
         Online::join,
         {"1.2.3.4", 41414}},
        // Watching: --watch takes what --join takes, alone, and no computer.
        {{"--watch", "10.0.0.7"}, Action::play, 0, {}, Online::watch, {"10.0.0.7", 41414}},
        {{"--watch=127.0.0.1:5000", "-s", "2"},
         Action::play,
         2,
         {},
         Online::watch,
         {"127.0.0.1", 5000}},
        {{"--watch", "30ag 085p"}, Action::play, 0, {}, Online::watch, {"192.168.1.5", 41414}},
        {{"--watch", "30AG-085Q"}, Action::error, 0},
        {{"--watch"}, Action::error, 0},
        {{"--watch", "-s", "2"}, Action::error, 0},
        {{"--watch="}, Action::error, 0},
        {{"--watch", "1.2.3.4", "--join", "1.2.3.4"}, Action::error, 0},
        {{"--host", "--watch", "1.2.3.4"}, Action::error, 0},
        {{"--watch", "1.2.3.4", "--replay", "a.qvr"}, Action::error, 0},
        {{"--watch", "1.2.3.4", "--computer", "hard"}, Action::error, 0},
        {{"--watchx", "1.2.3.4"}, Action::error, 0},
        // The update check's question box: nothing else on the line counts.
        {{"--ask-yes-no"}, Action::askYesNo, 0},
        {{"--scale", "3", "--ask-yes-no", "--frobnicate"}, Action::askYesNo, 0},
        {{"--help", "--ask-yes-no"}, Action::askYesNo, 0},
        // The box that tells the user something; the first hidden argument decides.
        {{"--tell"}, Action::tell, 0},
        {{"--version", "--tell"}, Action::tell, 0},
        {{"--tell", "--ask-yes-no"}, Action::tell, 0},
        {{"--ask-yes-no", "--tell"}, Action::askYesNo, 0},
    };
    // The joined arguments label failures. Scale is compared only when there is no error, replay
    // and online mode only for play, and the endpoint only when an online mode was chosen.
    for (const Case& c : cases) {
        std::string line;
        for (const auto& a : c.args)
            line += a + " ";
        const Options o = parseOptions(c.args);
        EXPECT_EQ(o.action, c.action) << line;
        if (c.action == Action::error)
            EXPECT_FALSE(o.error.empty()) << line;
        else
            EXPECT_EQ(o.scale.value_or(0), c.scale) << line;
        if (c.action == Action::play) {
            EXPECT_EQ(o.replay, c.replay) << line;
            EXPECT_EQ(o.online, c.online) << line;
            if (c.online != Online::none) {
                EXPECT_EQ(o.endpoint, c.endpoint) << line;
            }
        }
    }
}

TEST(Options, ABadAddressIsToldWithTheOption) {
    // Each message names the option it concerns. The join-code case builds its expected text from
    // the same parser's own error.
    const struct {
        std::vector<std::string> args;
        std::string error;
    } cases[] = {
        {{"--host", "70000"}, "option '--host': \"70000\" is not a port number from 1 to 65535."},
        {{"--join", "[::1]"},
         "option '--join': IPv6 addresses are not supported: the network library (ENet 1.3.17) "
         "speaks IPv4 only."},
        {{"--join"}, "option '--join' needs the address of the machine to join"},
        {{"--watch"}, "option '--watch' needs the address of the machine to watch"},
        {{"--watch", "30AG-085Q"},
         "option '--watch': not a join code: " +
             std::string(net::joinCodeErrorText(net::parseJoinTarget("30AG-085Q").codeError))},
    };
    for (const auto& c : cases)
        EXPECT_EQ(parseOptions(c.args).error, c.error) << c.args[0];
}

TEST(Options, TheComputerOpponent) {
    using settings::ComputerLevel;
    struct ComputerCase {
        std::vector<std::string> args;
        std::optional<ComputerLevel> level; // nothing: not chosen on the command line
        bool off = false;
        bool error = false;
    };
    // The last `--computer` wins: off after hard clears the level, and easy after off sets it
    // again with `computerOff` false. The level names are case-sensitive, and every refusal lists
    // the names accepted.
    const ComputerCase cases[] = {
        {{}, std::nullopt},
        {{"--computer", "easy"}, ComputerLevel::easy},
        {{"--computer", "normal"}, ComputerLevel::normal},
        {{"--computer=hard", "--scale", "2"}, ComputerLevel::hard},
        {{"--computer", "hard", "--computer", "off"}, std::nullopt, true},
        {{"--computer", "off", "--computer", "easy"}, ComputerLevel::easy},
        {{"--computer"}, std::nullopt, false, true},
        {{"--computer", "Hard"}, std::nullopt, false, true},
        {{"--computer", "insane"}, std::nullopt, false, true},
        {{"--computer="}, std::nullopt, false, true},
    };
    for (const ComputerCase& c : cases) {
        std::string line;
        for (const auto& a : c.args)
            line += a + " ";
        const Options o = parseOptions(c.args);
        if (c.error) {
            EXPECT_EQ(o.action, Action::error) << line;
            EXPECT_NE(o.error.find("easy, normal or hard"), std::string::npos) << o.error;
            continue;
        }
        EXPECT_EQ(o.action, Action::play) << line;
        EXPECT_EQ(o.computer, c.level) << line;
        EXPECT_EQ(o.computerOff, c.off) << line;
    }
}

// The settings' language wins; without one, the environment's locale decides.
TEST(ChosenLanguage, TheSettingsElseTheLocale) {
    // With no setting, an unset or "C" locale gives Russian, and LC_ALL takes precedence over
    // LANG. A stored setting overrides both.
    const struct {
        std::optional<Language> setting;
        const char* lcAll;
        const char* lang;
        Language chosen;
    } cases[] = {
        {std::nullopt, nullptr, nullptr, Language::russian},
        {std::nullopt, nullptr, "C", Language::russian},
        {std::nullopt, nullptr, "en_GB.UTF-8", Language::english},
        {std::nullopt, "ru_RU.UTF-8", "en_GB.UTF-8", Language::russian},
        {Language::english, nullptr, nullptr, Language::english},
        {Language::russian, "de_DE.UTF-8", "en_GB.UTF-8", Language::russian},
        {Language::english, "ru_RU.UTF-8", nullptr, Language::english},
    };
    // A null value removes the variable, so a case can model a locale that is not set at all.
    const auto set = [](const char* name, const char* value) {
        if (value)
            ::setenv(name, value, 1);
        else
            ::unsetenv(name);
    };
    // LC_MESSAGES is cleared for every case so that a value inherited from the environment running
    // the tests cannot decide the language.
    for (const auto& c : cases) {
        set("LC_ALL", c.lcAll);
        set("LC_MESSAGES", nullptr);
        set("LANG", c.lang);
        settings::Settings settings;
        settings.language = c.setting;
        EXPECT_EQ(chosenLanguage(settings), c.chosen)
            << (c.lcAll ? c.lcAll : "-") << " " << (c.lang ? c.lang : "-");
    }
}

} // namespace
} // namespace quorvane::app
