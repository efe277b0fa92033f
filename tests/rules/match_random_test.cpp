// The match's random source: pinned outputs, so two machines and every re-simulation draw the
// same numbers; the saved state repeats the draws that follow it.
#include "rules/match_random.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <vector>

namespace quorvane {
namespace {

using Words = std::array<std::uint32_t, 4>;

TEST(MatchRandomTest, SeedingSpreadsTwoSplitMixOutputsOverTheState) {
    struct Case {
        std::uint64_t seed;
        Words words;
    };
    // Seed 0's first splitmix64 output is the well-known 0xE220A8397B1DCDAF.
    const Case cases[] = {
        {0, {0x7b1dcdaf, 0xe220a839, 0xa1b965f4, 0x6e789e6a}},
        {1, {0x89025cc1, 0x910a2dec, 0x658eec67, 0xbeeb8da1}},
        {0xDEADBEEFCAFEF00Du, {0x2fb472cb, 0x901d4f65, 0x40f74527, 0xa7ce2464}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(MatchRandom::seeded(c.seed).words, c.words) << c.seed;
}

TEST(MatchRandomTest, TheEngineGivesThePinnedOutputs) {
    struct Case {
        std::uint64_t seed;
        std::vector<std::uint32_t> outputs;
    };
    const Case cases[] = {
        {0, {3737715805u, 2584255861u, 2876756834u, 3286328325u, 1553311962u, 1625202774u}},
        {1, {1695105466u, 1423115009u, 634581793u, 1068227753u, 716759206u, 4186505319u}},
        {0xDEADBEEFCAFEF00Du,
         {2474271784u, 3449294574u, 398812087u, 2604086039u, 1794633561u, 2773099316u}},
    };
    for (const Case& c : cases) {
        MatchRandom random(c.seed);
        std::vector<std::uint32_t> got;
        for (std::size_t i = 0; i < c.outputs.size(); ++i)
            got.push_back(random.next());
        EXPECT_EQ(got, c.outputs) << c.seed;
    }
}

TEST(MatchRandomTest, BoundedDrawsArePinned) {
    MatchRandom nineteen(1);
    std::vector<int> got;
    for (int i = 0; i < 12; ++i)
        got.push_back(nineteen.draw(19));
    EXPECT_EQ(got, (std::vector<int>{7, 6, 2, 4, 3, 18, 16, 11, 12, 11, 7, 13}));

    struct Draw {
        int n;
        int value;
    };
    const Draw mixed[] = {{2, 0}, {5, 4},    {19, 0}, {1, 0},
                          {0, 0}, {100, 53}, {7, 4},  {2147483647, 1277315110},
                          {3, 2}};
    MatchRandom random(42);
    for (const Draw& d : mixed)
        EXPECT_EQ(random.draw(d.n), d.value) << "draw(" << d.n << ")";
}

TEST(MatchRandomTest, ADrawInTheBiasedZoneIsRejectedAndDrawnAgain) {
    // Seed 0's first output falls below (2^32 - n) mod n for this n: the draw takes a second
    // step, and its result comes from that one.
    MatchRandom random(0);
    EXPECT_EQ(random.draw(1500000000), 1004695717);
    EXPECT_EQ(random.state().words, (Words{4003873264u, 1056416670u, 8456283u, 2838521606u}));
}

TEST(MatchRandomTest, NoStepIsTakenForABoundOfOneOrLess) {
    MatchRandom random(9);
    const MatchRandom::State before = random.state();
    for (int n : {1, 0, -1, -2147483647 - 1})
        EXPECT_EQ(random.draw(n), 0) << n;
    EXPECT_EQ(random.state(), before);
}

TEST(MatchRandomTest, RestoringASavedStateRepeatsTheDraws) {
    MatchRandom random(2026);
    for (int i = 0; i < 100; ++i)
        random.draw(19);
    const MatchRandom::State saved = random.state();
    std::vector<int> first;
    for (int i = 0; i < 300; ++i)
        first.push_back(random.draw(2 + i % 40));
    random.restore(saved);
    std::vector<int> again;
    for (int i = 0; i < 300; ++i)
        again.push_back(random.draw(2 + i % 40));
    EXPECT_EQ(first, again);
}

TEST(MatchRandomTest, EveryValueOfASmallBoundComesAboutEquallyOften) {
    // 190,000 calls of draw(19): each value 10,000 times give or take 4 %.
    MatchRandom random(5);
    std::array<int, 19> counts{};
    for (int i = 0; i < 190000; ++i) {
        const int v = random.draw(19);
        ASSERT_GE(v, 0);
        ASSERT_LT(v, 19);
        ++counts[static_cast<std::size_t>(v)];
    }
    for (int v = 0; v < 19; ++v)
        EXPECT_NEAR(counts[static_cast<std::size_t>(v)], 10000, 400) << v;
}

} // namespace
} // namespace quorvane
