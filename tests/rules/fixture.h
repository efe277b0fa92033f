// Shared test fixture: a match with scripted random draws and a recording output.
#pragma once

#include "rules/rules.h"
#include "tests/support/recording_ports.h"

#include <gtest/gtest.h>

#include <deque>
#include <string>
#include <vector>

namespace quorvane::test {

class ScriptedRandom final : public RandomSource {
  public:
    void push(std::initializer_list<int> values) { queue.insert(queue.end(), values); }
    void pushRepeated(int value, int count) { queue.insert(queue.end(), count, value); }
    int draw(int n) override {
        ++calls;
        if (queue.empty()) {
            ADD_FAILURE() << "draw(" << n << ") with no draws queued";
            return 0;
        }
        const int v = queue.front();
        queue.pop_front();
        EXPECT_TRUE(v >= 0 && v < n) << "draw " << v << " for draw(" << n << ")";
        return v;
    }
    std::deque<int> queue;
    int calls = 0;
};

using RecordingOutput = RecordingPorts;

// A round whose arena holds only the ring and the pillars, both players at their start.
class MatchTest : public ::testing::Test {
  protected:
    MatchTest() : match(random, output, output, output), st(match.st) {}

    // Deals the round; nobody holds a key.
    void openRound() {
        random.pushRepeated(1, 260);
        match.startRound();
        for (int r = 0; r <= 18; ++r)
            for (int c = 0; c <= 18; ++c)
                if (st.arena[r][c] == cellBrick)
                    st.arena[r][c] = cellEmpty;
        output.calls.clear();
        release(1);
        release(2);
    }

    // Places a bomb of the given owner by hand, as a placement would.
    void putBomb(int row, int col, int owner, int power, int fuse = fuseStart) {
        st.arena[row][col] = cellBomb;
        st.bombs[row][col] = BombSlot{fuse, power, owner};
        ++match.player(owner).bombsOut;
    }

    void place(int n, int x, int y) {
        match.player(n).x = x;
        match.player(n).y = y;
    }

    // From now on player n holds exactly these keys; every key not named is released.
    // The only place the tests write a player's input.
    void press(int n, PlayerCommand keys) { (n == 1 ? input1 : input2) = keys; }
    void release(int n) { press(n, {}); }

    // One tick with the players' records as they are held now.
    void tick() { match.tick(input1, input2); }
    // Runs n ticks with the records held now; returns after the last one.
    void ticks(int n) {
        for (int i = 0; i < n; ++i)
            tick();
    }

    ScriptedRandom random;
    RecordingOutput output;
    Match match;
    MatchState& st;
    // What each player holds: the records every tick gets.
    PlayerCommand input1;
    PlayerCommand input2;
};

} // namespace quorvane::test
