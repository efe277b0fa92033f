// Each sound of the match heard once: a re-played frame does not repeat what its first play
// sounded, and an event the rollback reveals is played then.
#include "net/sound_ledger.h"

#include <gtest/gtest.h>

#include <vector>

namespace quorvane::net {
namespace {

// Checks a ledger that takes the sound event counts each simulated frame made and returns the
// counts to actually play, so that rollback re-simulation neither repeats nor loses a sound. Each
// case is a script of steps run against a fresh ledger. A simulate step passes a frame and its
// events and expects a given play result. A rewind step goes back to a frame, and a confirm step
// settles frames. A second test drives a long match with rewinds and confirmations and checks that
// stored records stay bounded.
SoundEvents one(int kind) {
    SoundEvents e{};
    e[static_cast<std::size_t>(kind)] = 1;
    return e;
}

// One scripted action; made and play matter only for simulate, and the rewind and confirm helpers
// leave both zeroed.
struct Step {
    enum Kind { simulate, rewind, confirm } kind;
    int frame;
    SoundEvents made{}; // for simulate
    SoundEvents play{}; // expected to be played
};

Step sim(int frame, SoundEvents made, SoundEvents play) {
    return Step{Step::simulate, frame, made, play};
}
Step back(int frame) {
    return Step{Step::rewind, frame, {}, {}};
}
Step done(int frame) {
    return Step{Step::confirm, frame, {}, {}};
}

// Trace of "a re-play finds one more of the same": frame 5 first made one burst and played it;
// after rewinding to 5 the re-play makes two, so only the one not yet heard is played.
TEST(SoundLedgerTest, EachEventIsHeardOnce) {
    const SoundEvents none{};
    const SoundEvents burst = one(soundBurst);
    const SoundEvents twoBursts{2, 0, 0, 0, 0};
    const SoundEvents death1 = one(soundDeath1);
    const SoundEvents death2 = one(soundDeath2);
    const SoundEvents pickup1 = one(soundPickup1);
    struct Case {
        const char* what;
        std::vector<Step> steps;
    };
    // Expected results follow one rule: a replayed frame plays only what no earlier play already
    // claimed, matched by kind and player, across nearby frames but not distant ones (5 and 21 are
    // treated as different events).
    const Case cases[] = {
        {"a first play sounds", {sim(5, burst, burst), sim(6, twoBursts, twoBursts)}},
        {"a re-played frame does not sound again",
         {sim(5, burst, burst), sim(6, none, none), back(5), sim(5, burst, none),
          sim(6, none, none)}},
        {"a re-play finds one more of the same",
         {sim(5, burst, burst), back(5), sim(5, twoBursts, burst)}},
        {"an event the re-play reveals sounds then",
         {sim(5, none, none), back(5), sim(5, death2, death2), back(5), sim(5, death2, none)}},
        {"an event moved by a frame is the same event",
         {sim(5, death2, death2), sim(6, none, none), back(5), sim(5, none, none),
          sim(6, death2, none)}},
        {"another player's event is not the same event",
         {sim(5, death2, death2), back(5), sim(5, death1, death1)}},
        {"another kind is not the same event",
         {sim(5, pickup1, pickup1), back(5), sim(5, death1, death1)}},
        {"an event too far away is another one",
         {sim(5, death2, death2), back(5), sim(5, none, none), sim(21, death2, death2)}},
        {"a wrong guess stays heard but cannot stand for two events",
         {sim(5, pickup1, pickup1), back(5), sim(5, none, none), sim(7, pickup1, none),
          sim(9, pickup1, pickup1)}},
        {"confirmed frames are not rewound",
         {sim(5, burst, burst), done(6), back(6), sim(6, burst, burst)}},
        {"frames before a rewind keep their claim",
         {sim(4, burst, burst), sim(5, none, none), back(5), sim(5, burst, burst)}},
    };
    for (const Case& c : cases) {
        // A new ledger per case, so claims from one script never leak into the next.
        SoundLedger ledger(15);
        // One-based step number, printed with the case name when an expectation fails.
        int n = 0;
        for (const Step& s : c.steps) {
            ++n;
            if (s.kind == Step::rewind)
                ledger.rewind(s.frame);
            else if (s.kind == Step::confirm)
                ledger.confirm(s.frame);
            else
                EXPECT_EQ(ledger.simulated(s.frame, s.made), s.play) << c.what << ", step " << n;
        }
    }
}

// Runs 1000 frames that each make several events and confirms two frames behind the newest; the
// record count must stay under 100, so settled history has to be released rather than grow with
// the match.
TEST(SoundLedgerTest, ConfirmedRecordsAreLetGo) {
    SoundLedger ledger(15);
    for (int f = 0; f < 1000; ++f) {
        ledger.simulated(f, SoundEvents{3, 1, 1, 0, 0});
        // Also true at frame 0, so the very first frame is rewound and replayed silent.
        if (f % 7 == 0) { // a wrong guess now and then
            ledger.rewind(f);
            ledger.simulated(f, SoundEvents{});
        }
        // For frames 0 and 1 this confirms -2 and -1, before anything was simulated.
        ledger.confirm(f - 2);
    }
    EXPECT_LT(ledger.records(), 100u);
}

} // namespace
} // namespace quorvane::net
