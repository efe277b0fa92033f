// quorvane-arena's command line: every number bounded before anything is taken for it.
#include "tools/arena/options.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace quorvane::arena {
namespace {

struct Parsed {
    bool ok;
    Options options;
    std::string error;
};

// Inserts a program name in front so the tested arguments start at argv[1], as on a real command
// line. The vector is taken by value, so the insert never touches the caller's list.
Parsed parse(std::vector<const char*> args) {
    args.insert(args.begin(), "quorvane-arena");
    Parsed p;
    p.ok = parseOptions(static_cast<int>(args.size()), args.data(), p.options, p.error);
    return p;
}

TEST(ArenaOptions, EveryNumberIsBoundedWithAClearMessage) {
    struct Case {
        const char* option;
        const char* value;
        const char* error; // nullptr: accepted
    };
    // Expected errors are matched as substrings, so a short one like "not 0" checks only the tail
    // of the message. The cases pair each bound with the value just past it. They also cover
    // values beyond 64 bits, exponent notation, an empty value, an unknown side, and a value
    // holding an escape byte, which must come back in the message written out as the text \x1B
    // rather than raw.
    const Case cases[] = {
        {"--rounds", "1", nullptr},
        {"--rounds", "1000000", nullptr},
        {"--rounds", "1000001", "--rounds takes a whole number from 1 to 1000000, not 1000001"},
        {"--rounds", "9223372036854775807",
         "--rounds takes a whole number from 1 to 1000000, not 9223372036854775807"},
        {"--rounds", "99999999999999999999999", "not 99999999999999999999999"},
        {"--rounds", "1e11", "--rounds takes a whole number from 1 to 1000000, not 1e11"},
        {"--rounds", "0", "not 0"},
        {"--rounds", "-5", "not -5"},
        {"--rounds", "", "not "},
        {"--jobs", "64", nullptr},
        {"--jobs", "65", "--jobs takes a whole number from 1 to 64, not 65"},
        {"--jobs", "4294967297", "not 4294967297"},
        {"--ticks", "100000", nullptr},
        {"--ticks", "100001", "--ticks takes a whole number from 1 to 100000, not 100001"},
        {"--ticks", "0", "not 0"},
        {"--show", "0", nullptr},
        {"--show", "999999", nullptr},
        {"--show", "1000000", "--show takes a whole number from 0 to 999999, not 1000000"},
        {"--show", "-1", "not -1"},
        {"--seed", "18446744073709551615", nullptr},
        {"--seed", "18446744073709551616",
         "--seed takes a whole number from 0 to 18446744073709551615, not 18446744073709551616"},
        {"--seed", "-1", "not -1"},
        {"--p1", "champion", "--p1 takes easy, normal, hard, idle or walker, not champion"},
        {"--rounds", "1\x1b[2J", "not 1\\x1B[2J"},
    };
    for (const Case& c : cases) {
        // Failures are labelled with the option and value under test, since every case shares one
        // loop.
        SCOPED_TRACE(std::string(c.option) + " " + c.value);
        // The option last, so that it is the one that decides.
        const Parsed p = parse(
            {"--p1", "hard", "--p2", "idle", "--seed", "3", "--rounds", "10", c.option, c.value});
        // The result must be accepted exactly when no error is expected. The streamed text shows
        // the parser's own message when it is not.
        EXPECT_EQ(p.ok, c.error == nullptr) << p.error;
        if (c.error) {
            EXPECT_NE(p.error.find(c.error), std::string::npos) << p.error;
        }
    }
}

// One complete, valid command line is checked field by field, then a set of lines that are each
// refused for a single reason.
TEST(ArenaOptions, AWholeCommandLine) {
    const Parsed p = parse({"--p1", "hard", "--p2", "walker", "--rounds", "250", "--seed", "2024",
                            "--jobs", "2", "--list"});
    ASSERT_TRUE(p.ok) << p.error;
    // --p1 hard yields a computer side at the hard level, while --p2 walker yields a walker side
    // with no level checked.
    EXPECT_EQ(p.options.sides[0].kind, Side::computer);
    EXPECT_EQ(p.options.sides[0].level, ai::Level::hard);
    EXPECT_EQ(p.options.sides[1].kind, Side::walker);
    EXPECT_EQ(p.options.rounds, 250);
    EXPECT_EQ(p.options.seed, 2024u);
    EXPECT_EQ(p.options.jobs, 2);
    EXPECT_TRUE(p.options.list);
    // --show was not given, and the expected -1 lies outside the 0 to 999999 range the option
    // accepts.
    EXPECT_EQ(p.options.show, -1);

    // Each refused line differs from a complete one by one omission or fault. The last two add a
    // dangling --rounds and an unknown option after an otherwise valid line.
    const struct {
        std::vector<const char*> args;
        const char* error;
    } refused[] = {
        {{"--p1", "hard", "--rounds", "5", "--seed", "1"}, "both sides are needed"},
        {{"--p1", "hard", "--p2", "idle", "--rounds", "5"}, "--seed is needed"},
        {{"--p1", "hard", "--p2", "idle", "--seed", "1"}, "--rounds or --show is needed"},
        {{"--p1", "hard", "--p2", "idle", "--seed", "1", "--rounds"}, "--rounds needs a value"},
        {{"--p1", "hard", "--p2", "idle", "--seed", "1", "--fast", "1"}, "unknown option --fast"},
    };
    for (const auto& r : refused) {
        const Parsed q = parse(r.args);
        // Streaming the expected text names the case when a line is wrongly accepted.
        EXPECT_FALSE(q.ok) << r.error;
        EXPECT_NE(q.error.find(r.error), std::string::npos) << q.error;
    }
}

} // namespace
} // namespace quorvane::arena
