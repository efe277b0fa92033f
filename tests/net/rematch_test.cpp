// What the two machines decide after a won match (net/rematch.h), without a network: every
// pair of choices in either order, the host's choice winning when they differ, and what a
// misbehaving peer may not send.
#include "net/rematch.h"

#include <gtest/gtest.h>

namespace quorvane::net {
namespace {

using Choice = AfterMatchChoice;
using Outcome = RematchTalk::Outcome;

struct Pair {
    // Arguments are (is host, match number, player the host plays), so this pair has just finished
    // match 3 with the host as player 1.
    RematchTalk host{true, 3, 1};
    RematchTalk join{false, 3, 1};
    // One side chooses; its question reaches the other, and a start the host decides on
    // reaches the joiner.
    void choose(bool onHost, Choice c) {
        // The chooser and the listener are picked by side, so one helper serves both orders of
        // choosing.
        RematchTalk& own = onHost ? host : join;
        RematchTalk& other = onHost ? join : host;
        // An empty result would mean the choice was not sent, which fails the test here.
        const std::optional<RematchAsk> ask = own.choose(c);
        ASSERT_TRUE(ask);
        ASSERT_TRUE(other.heard(*ask));
        // Only the host decides a rematch; once it has and the joiner has not yet, the host's
        // start for the next match is handed over, with seed 99 as the marker the joiner must
        // later report.
        if (host.outcome() == Outcome::rematch && join.outcome() == Outcome::undecided) {
            ASSERT_TRUE(join.heard(host.nextMatch(99)));
        }
    }
};

TEST(RematchTest, EveryPairOfChoicesInEitherOrder) {
    struct Case {
        Choice host, join;
        Outcome hostSees, joinSeesIfFirst, joinSeesIfSecond;
        // keepSides leaves the host as player 1 and swapSides makes it player 2, because the host
        // played 1 in match 3.
        int hostPlaysNext; // 0: no rematch
    };
    const Case cases[] = {
        {Choice::keepSides, Choice::keepSides, Outcome::rematch, Outcome::rematch, Outcome::rematch,
         1},
        {Choice::swapSides, Choice::swapSides, Outcome::rematch, Outcome::rematch, Outcome::rematch,
         2},
        // Asked differently: the host's choice counts.
        {Choice::keepSides, Choice::swapSides, Outcome::rematch, Outcome::rematch, Outcome::rematch,
         1},
        {Choice::swapSides, Choice::keepSides, Outcome::rematch, Outcome::rematch, Outcome::rematch,
         2},
        {Choice::menu, Choice::keepSides, Outcome::toMenu, Outcome::refused, Outcome::refused, 0},
        {Choice::keepSides, Choice::menu, Outcome::refused, Outcome::toMenu, Outcome::toMenu, 0},
        {Choice::menu, Choice::menu, Outcome::toMenu, Outcome::toMenu, Outcome::toMenu, 0},
    };
    for (const Case& c : cases) {
        // Each case runs twice, so that whether the host or the joiner chooses first cannot change
        // what either ends up deciding.
        for (const bool hostFirst : {true, false}) {
            SCOPED_TRACE(std::to_string(static_cast<int>(c.host)) + "/" +
                         std::to_string(static_cast<int>(c.join)) +
                         (hostFirst ? " host first" : " joiner first"));
            Pair p;
            EXPECT_EQ(p.host.outcome(), Outcome::undecided);
            p.choose(hostFirst, hostFirst ? c.host : c.join);
            p.choose(!hostFirst, hostFirst ? c.join : c.host);
            EXPECT_EQ(p.host.outcome(), c.hostSees);
            // With the host first, the joiner is the one choosing second, hence the swapped
            // column.
            EXPECT_EQ(p.join.outcome(), hostFirst ? c.joinSeesIfSecond : c.joinSeesIfFirst);
            if (c.hostPlaysNext != 0) {
                // The next match is numbered one past the finished match 3, and the host keeps the
                // seed it passes in.
                const RematchStart next = p.host.nextMatch(42);
                EXPECT_EQ(next.match, 4);
                EXPECT_EQ(next.hostPlays, c.hostPlaysNext);
                EXPECT_EQ(next.seed, 42u);
                // The joiner ignores its own seed argument and returns the start it heard,
                // carrying the 99 sent in Pair::choose.
                EXPECT_EQ(p.join.nextMatch(0), (RematchStart{4, next.hostPlays, 99}))
                    << "the joiner takes the host's start";
            }
        }
    }
}

// Only the joiner has chosen, so the host reports the peer's choice rather than its own.
TEST(RematchTest, TheMenuChosenFirstEndsItForTheOtherAtOnce) {
    Pair p;
    p.choose(false, Choice::menu);
    EXPECT_EQ(p.join.outcome(), Outcome::toMenu);
    EXPECT_EQ(p.host.outcome(), Outcome::peerToMenu) << "the host had not chosen";
    // Whether or not the late choice is sent, it must not turn into a rematch.
    EXPECT_FALSE(p.host.choose(Choice::keepSides) && p.host.outcome() == Outcome::rematch);
}

TEST(RematchTest, TheFirstChoiceCountsAndSwapsFollowTheSides) {
    // A swap from player 2 puts the host back on player 1 for the next match.
    RematchTalk host(true, 2, 2); // the host is player 2 in match 2
    ASSERT_TRUE(host.choose(Choice::swapSides));
    // Only the first choice produces a question; a later one returns nothing and leaves the
    // recorded choice as it was.
    EXPECT_FALSE(host.choose(Choice::menu)) << "a second choice is not sent";
    EXPECT_EQ(host.ownChoice(), Choice::swapSides);
    // The peer asks to keep the sides, but the host's swap is what counts.
    ASSERT_TRUE(host.heard(RematchAsk{2, Choice::keepSides}));
    EXPECT_EQ(host.nextMatch(1).hostPlays, 1) << "swapped back";
}

TEST(RematchTest, WhatAMisbehavingPeerSendsIsRefused) {
    // The joiner has asked for a rematch with the sides kept; the host asked to swap.
    auto asked = [] {
        // Each case starts from a fresh joiner that has asked for match 3 with the sides kept.
        RematchTalk join(false, 3, 1);
        join.choose(Choice::keepSides);
        return join;
    };
    struct Case {
        const char* what;
        std::vector<Message> messages; // the last must be refused, the others taken
    };
    const Case cases[] = {
        {"a question about another match", {RematchAsk{2, Choice::keepSides}}},
        {"a question about the next match", {RematchAsk{4, Choice::keepSides}}},
        {"a second question", {RematchAsk{3, Choice::keepSides}, RematchAsk{3, Choice::keepSides}}},
        {"a start before the host asked", {RematchStart{4, 1, 0}}},
        {"a start the host's choice does not give",
         {RematchAsk{3, Choice::swapSides}, RematchStart{4, 1, 0}}},
        {"a start of a match further on",
         {RematchAsk{3, Choice::keepSides}, RematchStart{5, 1, 0}}},
        {"a start after the host chose the menu",
         {RematchAsk{3, Choice::menu}, RematchStart{4, 1, 0}}},
        {"a second start",
         {RematchAsk{3, Choice::keepSides}, RematchStart{4, 1, 0}, RematchStart{4, 1, 0}}},
        {"inputs", {Inputs{}}},
    };
    for (const Case& c : cases) {
        RematchTalk join = asked();
        // Every message but the last sets up the case and must be accepted.
        for (std::size_t i = 0; i + 1 < c.messages.size(); ++i)
            EXPECT_TRUE(join.heard(c.messages[i])) << c.what << " message " << i;
        EXPECT_FALSE(join.heard(c.messages.back())) << c.what;
    }
    // A start the joiner did not ask for; a start sent to the host.
    RematchTalk undecided(false, 3, 1);
    ASSERT_TRUE(undecided.heard(RematchAsk{3, Choice::keepSides}));
    EXPECT_FALSE(undecided.heard(RematchStart{4, 1, 0}));
    RematchTalk host(true, 3, 1);
    host.choose(Choice::keepSides);
    ASSERT_TRUE(host.heard(RematchAsk{3, Choice::keepSides}));
    // A start only ever travels from host to joiner, so the host refuses one.
    EXPECT_FALSE(host.heard(RematchStart{4, 1, 0}));
}

TEST(RematchTest, ASeriesOutOfNumbersEndsOnTheMenu) {
    // No number is left for another match, so even a rematch choice is sent as a menu question and
    // the host goes to the menu.
    RematchTalk host(true, maxMatchNumber, 1);
    const std::optional<RematchAsk> ask = host.choose(Choice::keepSides);
    ASSERT_TRUE(ask);
    EXPECT_EQ(ask->choice, Choice::menu);
    EXPECT_EQ(host.outcome(), Outcome::toMenu);
}

} // namespace
} // namespace quorvane::net
