// Shared test fixture: a match with scripted random draws and a recording output.
#pragma once

#include "rules.h"

#include <gtest/gtest.h>

#include <deque>
#include <string>
#include <vector>

namespace quorvane::test {

class ScriptedRandom final : public RandomSource {
  public:
    void push(std::initializer_list<int> values) { queue.insert(queue.end(), values); }
    void pushRepeated(int value, int count) { queue.insert(queue.end(), count, value); }
    int Random(int n) override {
        ++calls;
        if (queue.empty()) {
            ADD_FAILURE() << "Random(" << n << ") with no draws queued";
            return 0;
        }
        const int v = queue.front();
        queue.pop_front();
        EXPECT_TRUE(v >= 0 && v < n) << "draw " << v << " for Random(" << n << ")";
        return v;
    }
    std::deque<int> queue;
    int calls = 0;
};

class RecordingOutput : public RulesOutput {
  public:
    void Plaing(int n) override { cues.push_back(n); }
    void switchTimer(TimerId timer, bool on) override {
        events.push_back(std::string(on ? "on " : "off ") + name(timer));
    }
    void drawHeader() override { events.emplace_back("drawHeader"); }
    void composeFrame() override { ++frames; }
    void drawRoundBanner(int band) override { events.push_back("banner" + std::to_string(band)); }

    static const char* name(TimerId t) {
        switch (t) {
        case TimerId::Timer1:
            return "Timer1";
        case TimerId::TimerOgr:
            return "TimerOgr";
        case TimerId::Timer2:
            return "Timer2";
        case TimerId::TimerMenu:
            return "TimerMenu";
        }
        return "?";
    }

    std::vector<int> cues;
    std::vector<std::string> events;
    int frames = 0;
};

// A round whose arena holds only the ring and the pillars, both players at their start.
class MatchTest : public ::testing::Test {
  protected:
    MatchTest() : match(random, output), st(match.st) {}

    // Deals the round; nobody holds a key (a new round keeps the keys held before it).
    void openRound() {
        random.pushRepeated(1, 260);
        match.StartBattle();
        for (int r = 0; r <= 18; ++r)
            for (int c = 0; c <= 18; ++c)
                if (st.arena[r][c] == cellBrick)
                    st.arena[r][c] = cellEmpty;
        output.events.clear();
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

    // The keys one player holds, as the window reports them between ticks.
    struct Keys {
        bool up = false;
        bool down = false;
        bool left = false;
        bool right = false;
        bool bomb = false;
        bool verticalFirst = false; // up/down was pressed after left/right
    };
    // From now on player n holds exactly these keys; every key not named is released.
    // The only place the tests write a player's input.
    void press(int n, Keys keys) {
        PlayerState& p = match.player(n);
        p.keyUp = keys.up;
        p.keyDown = keys.down;
        p.keyLeft = keys.left;
        p.keyRight = keys.right;
        p.keyBomb = keys.bomb;
        p.verticalFirst = keys.verticalFirst;
    }
    void release(int n) { press(n, {}); }

    // Runs ticks with the players idle; returns after the last one.
    void ticks(int n) {
        for (int i = 0; i < n; ++i)
            match.Timer1Timer();
    }

    ScriptedRandom random;
    RecordingOutput output;
    Match match;
    MatchState& st;
};

} // namespace quorvane::test
