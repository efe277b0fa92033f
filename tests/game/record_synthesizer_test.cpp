// The key events that stand for another source of input: for every record a player's keys
// may hold and every record wanted, the synthesized events make the real Keyboard hold it.
#include "keyboard.h"
#include "random.h"
#include "record_synthesizer.h"
#include "recording_ports.h"
#include "rules.h"

#include <gtest/gtest.h>

#include <array>
#include <map>
#include <optional>
#include <queue>
#include <vector>

namespace quorvane {
namespace {

PlayerCommand recordOf(int bits) {
    return PlayerCommand{(bits & 1) != 0, (bits & 2) != 0,  (bits & 4) != 0,
                         (bits & 8) != 0, (bits & 16) != 0, (bits & 32) != 0};
}

int bitsOf(const PlayerCommand& c) {
    return c.up | c.down << 1 | c.left << 2 | c.right << 3 | c.bomb << 4 | c.verticalFirst << 5;
}

void handleAll(Keyboard& keyboard, const std::vector<KeyEvent>& events) {
    for (const KeyEvent& e : events) {
        if (e.down)
            keyboard.press(e.key, true, true);
        else
            keyboard.release(e.key);
    }
}

// Every record one player's keys can come to, each with the events that reach it from a
// fresh keyboard: a search over the ten events of the player's five keys.
std::map<int, std::vector<KeyEvent>> keyboardRecords(int player) {
    const KeyBindings& keys = defaultKeys(player);
    std::vector<KeyEvent> all;
    for (std::uint16_t key : {keys.up, keys.down, keys.left, keys.right, keys.bomb})
        for (bool down : {true, false})
            all.push_back({down, key});
    std::map<int, std::vector<KeyEvent>> paths{{0, {}}};
    std::queue<int> todo;
    todo.push(0);
    while (!todo.empty()) {
        const std::vector<KeyEvent> path = paths[todo.front()];
        todo.pop();
        for (const KeyEvent& e : all) {
            Keyboard keyboard;
            keyboard.bindDefaultKeys();
            std::vector<KeyEvent> longer = path;
            longer.push_back(e);
            handleAll(keyboard, longer);
            const int reached = bitsOf(keyboard.command(player));
            if (paths.emplace(reached, longer).second)
                todo.push(reached);
        }
    }
    return paths;
}

TEST(RecordSynthesizer, EveryPairOfRecordsForBothPlayers) {
    // The two records no key sequence gives, with and without the bomb key, and what comes
    // instead: the same single step.
    const PlayerCommand upDownHorizontalFirst{true, true, false, false, false, false};
    const PlayerCommand leftRightVerticalFirst{false, false, true, true, false, true};
    const std::map<int, PlayerCommand> unreachable = {
        {bitsOf(upDownHorizontalFirst), {true, false, false, false, false, false}},
        {bitsOf(upDownHorizontalFirst) | 16, {true, false, false, false, true, false}},
        {bitsOf(leftRightVerticalFirst), {false, false, true, false, false, true}},
        {bitsOf(leftRightVerticalFirst) | 16, {false, false, true, false, true, true}},
    };
    for (int player : {1, 2}) {
        SCOPED_TRACE(player);
        const std::map<int, std::vector<KeyEvent>> reachable = keyboardRecords(player);
        ASSERT_EQ(reachable.size(), 64u - unreachable.size());
        for (const auto& [bits, _] : unreachable)
            EXPECT_EQ(reachable.count(bits), 0u) << bits;

        for (const auto& [heldBits, path] : reachable) {
            for (int wantedBits = 0; wantedBits < 64; ++wantedBits) {
                const PlayerCommand wanted = recordOf(wantedBits);
                Keyboard keyboard;
                keyboard.bindDefaultKeys();
                handleAll(keyboard, path);
                const PlayerCommand other = keyboard.command(3 - player);
                const std::vector<KeyEvent> events =
                    synthesizeKeys(keyboard.command(player), wanted, defaultKeys(player));
                handleAll(keyboard, events);
                const auto instead = unreachable.find(wantedBits);
                const PlayerCommand expected =
                    instead == unreachable.end() ? wanted : instead->second;
                ASSERT_EQ(keyboard.command(player), expected)
                    << "held " << heldBits << " wanted " << wantedBits;
                ASSERT_EQ(nearestKeyboardRecord(wanted), expected) << wantedBits;
                ASSERT_EQ(keyboard.command(3 - player), other) << "the other player's keys";
                // Nothing to do, nothing done; never more than one event per key and one
                // for the priority.
                if (heldBits == bitsOf(expected)) {
                    ASSERT_TRUE(events.empty()) << heldBits;
                }
                ASSERT_LE(events.size(), 6u);
            }
        }
    }
}

// The two records the keyboard cannot hold move as their stand-ins do, wherever the player
// stands and whichever way the corridors let it go.
TEST(RecordSynthesizer, TheStandInsOfTheUnreachableRecordsMoveTheSame) {
    const PlayerCommand cases[] = {{true, true, false, false, false, false},
                                   {false, false, true, true, false, true}};
    const int positions[][2] = {{24, 24}, {40, 24}, {24, 40}, {32, 32},   {38, 25},
                                {25, 38}, {56, 88}, {87, 56}, {280, 280}, {150, 151}};
    for (const PlayerCommand& wanted : cases) {
        for (const auto& at : positions) {
            std::array<std::pair<int, int>, 2> reached{};
            for (int i = 0; i < 2; ++i) {
                SystemRandom random(1);
                test::RecordingPorts out;
                Match match(random, out, out, out);
                match.startRound();
                for (int r = 1; r <= 17; ++r)
                    for (int c = 1; c <= 17; ++c)
                        if (match.st.arena[r][c] == cellBrick)
                            match.st.arena[r][c] = cellEmpty;
                match.st.player1.x = at[0];
                match.st.player1.y = at[1];
                for (int t = 0; t < 5; ++t)
                    match.tick(i == 0 ? wanted : nearestKeyboardRecord(wanted), PlayerCommand{});
                reached[i] = {match.st.player1.x, match.st.player1.y};
            }
            EXPECT_EQ(reached[0], reached[1]) << at[0] << "," << at[1];
        }
    }
}

} // namespace
} // namespace quorvane
