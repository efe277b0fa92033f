// The online match as a function of both players' inputs: its frames and seconds, the screen
// keys of both players, the saved state, the hash, and the equality with a local run of the
// same inputs.
#include "net/online_game.h"
#include "tests/support/sim_link.h"
#include "rules/match_random.h"
#include "tests/net/reference_run.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <vector>

namespace quorvane::net {
namespace {

// Copies the game's full state into a fresh OnlineState through save, for hashing or comparing.
OnlineState saved(const OnlineGame& game) {
    OnlineState s;
    game.save(s);
    return s;
}

// Steps the given number of frames with no input from either player.
void idle(OnlineGame& game, int frames) {
    for (int i = 0; i < frames; ++i)
        game.step({}, {});
}

TEST(OnlineGameTest, TheMatchStartsWithTheFirstRoundDealtFromTheSeed) {
    // Games a and b share a seed and c does not, to show the first round is dealt from the seed.
    OnlineGame a(11), b(11), c(12);
    const MatchState& st = a.match();
    EXPECT_EQ(st.screen, Screen::battle);
    EXPECT_EQ(st.wins1, 0);
    EXPECT_EQ(st.wins2, 0);
    // A round starts with five minutes and no seconds on the clock.
    EXPECT_EQ(st.clockMin, 5);
    EXPECT_EQ(st.clockSec, 0);
    // Equal seeds must give equal saved states, down to the hash.
    EXPECT_EQ(hashState(saved(a)), hashState(saved(b)));
    EXPECT_NE(hashMatch(a.match()), hashMatch(c.match())) << "another seed deals another arena";
    // The first round starts with headers at 1 and with both the tick and the clock on.
    EXPECT_EQ(saved(a).headers, 1u);
    EXPECT_TRUE(saved(a).tickOn);
    EXPECT_TRUE(saved(a).clockOn);
}

TEST(OnlineGameTest, SecondsFallOnFixedFrames) {
    struct Case {
        int frames;
        int min;
        int sec;
    };
    // 35 ms a frame: the first second on frame 29 (1015 ms), seven seconds in 200 frames.
    const Case cases[] = {{1, 5, 0},    {28, 5, 0},   {29, 4, 59},  {57, 4, 59},  {58, 4, 58},
                          {199, 4, 54}, {200, 4, 53}, {201, 4, 53}, {400, 4, 46}, {1715, 4, 0}};
    // The clock runs down from 5:00. For example, 400 frames are 14,000 ms, fourteen whole
    // seconds, leaving 4:46. 1715 frames are 60,025 ms, leaving exactly 4:00.
    for (const Case& c : cases) {
        // A fresh game per case, so each count starts from the round's first frame.
        OnlineGame game(3);
        idle(game, c.frames);
        EXPECT_EQ(game.match().clockMin, c.min) << c.frames;
        EXPECT_EQ(game.match().clockSec, c.sec) << c.frames;
    }
}

// animTick goes up by one each frame and wraps from 9 to 0; 25 frames cross the wrap twice.
TEST(OnlineGameTest, EveryFrameOfABattleIsATick) {
    OnlineGame game(3);
    for (int f = 1; f <= 25; ++f) {
        game.step({}, {});
        EXPECT_EQ(game.match().animTick, f % 10) << f;
    }
}

TEST(OnlineGameTest, ScreenKeysOfEitherPlayerActInAFixedOrder) {
    // menuBy is 0 while nobody has left, and otherwise the player whose F10 left the pause.
    struct Case {
        const char* what;
        std::vector<std::pair<std::uint8_t, std::uint8_t>> frames; // keys of player 1, 2
        Screen screen;
        int menuBy;
    };
    // Player 1's keys act before player 2's. Within one player, Esc acts before Enter and Enter
    // before F10. So Enter then Esc in one frame ends paused. Enter with F10 on the pause resumes
    // first, so the F10 lands in a battle and does nothing.
    const Case cases[] = {
        {"player 1's Esc pauses", {{screenEscape, 0}}, Screen::paused, 0},
        {"player 2's Esc pauses", {{0, screenEscape}}, Screen::paused, 0},
        {"the other player's Enter resumes",
         {{screenEscape, 0}, {0, screenEnter}},
         Screen::battle,
         0},
        {"Esc of player 1, then Enter of player 2 in one frame",
         {{screenEscape, screenEnter}},
         Screen::battle,
         0},
        {"Enter of player 1, then Esc of player 2 in one frame",
         {{screenEnter, screenEscape}},
         Screen::paused,
         0},
        {"one player's Esc and Enter in one frame",
         {{screenEscape | screenEnter, 0}},
         Screen::battle,
         0},
        {"F10 in a battle does nothing", {{screenF10, screenF10}}, Screen::battle, 0},
        {"player 2's F10 on the pause leaves",
         {{0, screenEscape}, {0, screenF10}},
         Screen::menu,
         2},
        {"player 1's F10 on the pause leaves",
         {{0, screenEscape}, {screenF10, 0}},
         Screen::menu,
         1},
        {"F10 comes after Enter",
         {{screenEscape, 0}, {screenEnter | screenF10, 0}},
         Screen::battle,
         0},
        {"once on the menu, Enter does nothing",
         {{screenEscape, 0}, {screenF10, screenEnter}, {screenEnter, screenEnter}},
         Screen::menu,
         1},
    };
    for (const Case& c : cases) {
        OnlineGame game(21);
        for (const auto& [k1, k2] : c.frames)
            game.step(FrameInput{{}, k1}, FrameInput{{}, k2});
        EXPECT_EQ(game.match().screen, c.screen) << c.what;
        EXPECT_EQ(saved(game).menuBy, c.menuBy) << c.what;
    }
}

TEST(OnlineGameTest, APauseStopsTheTicksAndTheClockUntilEnter) {
    OnlineGame game(5);
    // Twenty idle frames are 700 ms, so the pause falls partway into a second of the round clock.
    idle(game, 20);
    game.step(FrameInput{{}, screenEscape}, {});
    // The state right after the Esc frame, which the 500 paused frames must leave untouched.
    const OnlineState paused = saved(game);
    idle(game, 500);
    EXPECT_EQ(hashState(saved(game)), hashState(paused)) << "nothing moves on the pause";
    // Player 2's Enter resumes a pause player 1 started.
    game.step({}, FrameInput{{}, screenEnter});
    EXPECT_EQ(game.match().animTick, (paused.match.animTick + 1) % 10)
        << "the frame of the Enter ends with a tick";
    // The round clock starts a full second again: its next second 29 frames after the Enter.
    idle(game, 27);
    // The Enter frame counts as the first of the 29. After it and 27 more, 28 frames in all, the
    // seconds still read 0.
    EXPECT_EQ(game.match().clockSec, 0);
    idle(game, 1);
    // The 29th frame from the Enter brings 4:59, so the 700 ms before the pause were not carried
    // over.
    EXPECT_EQ(game.match().clockSec, 59);
}

TEST(OnlineGameTest, OnceOnTheMenuNothingChanges) {
    OnlineGame game(8);
    game.step(FrameInput{{}, screenEscape}, {});
    // Esc pauses, and player 2's F10 then leaves to the menu, where playScripted also stops.
    game.step({}, FrameInput{{}, screenF10});
    const std::uint64_t before = hashState(saved(game));
    // Every screen-key combination must leave the hash unchanged, with player 2 holding the
    // complementary keys and player 1 pressing moves as well.
    for (std::uint8_t keys = 0; keys <= allScreenKeys; ++keys)
        game.step(FrameInput{{true, false, true, false, true, false}, keys},
                  FrameInput{{}, static_cast<std::uint8_t>(allScreenKeys - keys)});
    EXPECT_EQ(hashState(saved(game)), before);
}

// Random inputs for both players, the same for a given seed.
std::function<FrameInput(int, int)> randomInputs(std::uint64_t seed) {
    // Each frame and player seeds its own MatchRandom, so an input depends only on seed, frame and
    // player, never on call order. Reruns after a load get the same inputs.
    return [seed](int frame, int player) {
        MatchRandom r(seed * 1000003u + static_cast<unsigned>(frame) * 2u +
                      static_cast<unsigned>(player));
        // The moves come from unpacking a drawn number; the screen keys are replaced just below.
        FrameInput in = *unpackInput(static_cast<std::uint16_t>(r.draw(64)));
        // Screen keys now and then: Esc rarely, Enter more often (it resumes and starts
        // rounds), F10 very rarely.
        const int k = r.draw(1000);
        // k below 3 is Esc, 3 to 39 is Enter, exactly 40 is F10, and anything else is no key.
        in.screenKeys = k < 3 ? screenEscape : k < 40 ? screenEnter : k == 40 ? screenF10 : 0;
        return in;
    };
}

// Two scripted players play the online match; their inputs are kept for a second run.
struct ScriptedRun {
    // Both players' inputs, one per frame in order, so index f holds frame f.
    std::vector<FrameInput> inputs1, inputs2;
    std::function<FrameInput(int, int)> input() const {
        // The returned function points at this run, so the run must outlive it, and frame must be
        // below the recorded count.
        return [this](int frame, int player) {
            return (player == 1 ? inputs1 : inputs2)[static_cast<std::size_t>(frame)];
        };
    }
};

ScriptedRun playScripted(OnlineGame& game, std::uint64_t seed, int frames,
                         const std::function<void(const MatchState& before)>& eachFrame = {}) {
    ScriptedPlayer::Habits habits;
    habits.pauseChance = 1.0 / 800;
    habits.quitChance = 0.02;
    // Both players share habits but have different seeds, seed × 2 and seed × 2 + 1, so they play
    // differently yet reproducibly.
    ScriptedPlayer p1(seed * 2, habits), p2(seed * 2 + 1, habits);
    ScriptedRun run;
    // Stops after frames or as soon as the match reaches the menu, so fewer inputs than frames can
    // be recorded.
    for (int f = 0; f < frames && game.match().screen != Screen::menu; ++f) {
        // A copy, not a reference: step changes the match, and both the players and eachFrame need
        // the state from before the frame.
        const MatchState before = game.match();
        run.inputs1.push_back(p1.next(before));
        run.inputs2.push_back(p2.next(before));
        game.step(run.inputs1.back(), run.inputs2.back());
        if (eachFrame)
            eachFrame(before);
    }
    return run;
}

// Random play runs to frame 300, then comes a save, then 400 recorded frames. After a load, the
// same inputs must repeat every hash and every frame's sounds exactly.
TEST(OnlineGameTest, SavingAndLoadingRepeatsTheFramesExactly) {
    const auto inputs = randomInputs(4);
    OnlineGame game(4);
    for (int f = 0; f < 300; ++f)
        game.step(inputs(f, 1), inputs(f, 2));
    const OnlineState start = saved(game);
    std::vector<std::uint64_t> hashes;
    std::vector<SoundEvents> sounds;
    for (int f = 300; f < 700; ++f) {
        game.step(inputs(f, 1), inputs(f, 2));
        hashes.push_back(hashState(saved(game)));
        sounds.push_back(game.sounds());
    }
    // Loading must restore the saved state exactly before the replay starts.
    game.load(start);
    EXPECT_EQ(hashState(saved(game)), hashState(start));
    for (int f = 300; f < 700; ++f) {
        game.step(inputs(f, 1), inputs(f, 2));
        ASSERT_EQ(hashState(saved(game)), hashes[static_cast<std::size_t>(f - 300)]) << f;
        ASSERT_EQ(game.sounds(), sounds[static_cast<std::size_t>(f - 300)]) << f;
    }
}

// Each case changes one field of a copy of the saved state, and the hash must differ for every
// one.
TEST(OnlineGameTest, TheHashSeesEveryField) {
    OnlineGame game(6);
    idle(game, 40);
    const OnlineState base = saved(game);
    const std::uint64_t baseHash = hashState(base);
    struct Case {
        const char* field;
        std::function<void(OnlineState&)> change;
    };
    const Case cases[] = {
        {"arena cell", [](OnlineState& s) { s.match.arena[20][20] ^= 1; }},
        {"bomb fuse", [](OnlineState& s) { s.match.bombs[3][4].fuse += 1; }},
        {"bomb power", [](OnlineState& s) { s.match.bombs[0][0].power += 1; }},
        {"bomb owner", [](OnlineState& s) { s.match.bombs[18][1].owner += 1; }},
        {"fire timer", [](OnlineState& s) { s.match.fires[5][5].timer += 1; }},
        {"fire piece", [](OnlineState& s) { s.match.fires[5][6].piece = FirePiece::brick; }},
        {"fire bonus", [](OnlineState& s) { s.match.fires[7][5].bonus += 1; }},
        {"x", [](OnlineState& s) { s.match.player1.x += 2; }},
        {"y", [](OnlineState& s) { s.match.player2.y += 2; }},
        {"power", [](OnlineState& s) { s.match.player1.power += 1; }},
        {"maxBombs", [](OnlineState& s) { s.match.player2.maxBombs += 1; }},
        {"bombsOut", [](OnlineState& s) { s.match.player1.bombsOut += 1; }},
        {"alive", [](OnlineState& s) { s.match.player2.alive = !s.match.player2.alive; }},
        {"frame", [](OnlineState& s) { s.match.player1.frame += 1; }},
        {"facing", [](OnlineState& s) { s.match.player2.facing = Facing::left; }},
        {"stepToggle",
         [](OnlineState& s) { s.match.player1.stepToggle = !s.match.player1.stepToggle; }},
        {"deathTimer", [](OnlineState& s) { s.match.player2.deathTimer += 1; }},
        {"screen", [](OnlineState& s) { s.match.screen = Screen::paused; }},
        {"menuItem", [](OnlineState& s) { s.match.menuItem += 1; }},
        {"wins1", [](OnlineState& s) { s.match.wins1 += 1; }},
        {"wins2", [](OnlineState& s) { s.match.wins2 += 1; }},
        {"clockMin", [](OnlineState& s) { s.match.clockMin += 1; }},
        {"clockSec", [](OnlineState& s) { s.match.clockSec += 1; }},
        {"roundStarting", [](OnlineState& s) { s.match.roundStarting = !s.match.roundStarting; }},
        {"animTick", [](OnlineState& s) { s.match.animTick += 1; }},
        {"arenaLast", [](OnlineState& s) { s.match.arenaLast += 1; }},
        {"random word 0", [](OnlineState& s) { s.random.words[0] ^= 1; }},
        {"random word 3", [](OnlineState& s) { s.random.words[3] ^= 0x80000000u; }},
        {"tickOn", [](OnlineState& s) { s.tickOn = !s.tickOn; }},
        {"clockOn", [](OnlineState& s) { s.clockOn = !s.clockOn; }},
        {"clockMs", [](OnlineState& s) { s.clockMs += 35; }},
        {"headers", [](OnlineState& s) { s.headers += 1; }},
        {"banner", [](OnlineState& s) { s.banner = Banner::player2Won; }},
        {"frameClockMin", [](OnlineState& s) { s.frameClockMin += 1; }},
        {"frameClockSec", [](OnlineState& s) { s.frameClockSec += 1; }},
        {"menuBy", [](OnlineState& s) { s.menuBy = 2; }},
    };
    for (const Case& c : cases) {
        OnlineState changed = base;
        c.change(changed);
        EXPECT_NE(hashState(changed), baseHash) << c.field;
    }
    // Two cells swapped (a spawn cell and the wall above it) are a different state too.
    OnlineState swapped = base;
    // The two cells must differ, or the swap would leave the state as it was.
    ASSERT_NE(base.match.arena[1][1], base.match.arena[0][1]);
    std::swap(swapped.match.arena[1][1], swapped.match.arena[0][1]);
    // A hash that only summed or XORed the cells would miss a swap, so each cell's position must
    // count.
    EXPECT_NE(hashState(swapped), baseHash);
}

TEST(OnlineGameTest, TheHashIgnoresPaddingBytes) {
    OnlineGame game(6);
    idle(game, 10);
    OnlineState zeros;
    OnlineState ones;
    // Both buffers are filled before the save, zeros in one and ones in the other, so any byte
    // save leaves alone keeps its fill.
    std::memset(static_cast<void*>(&zeros), 0x00, sizeof zeros);
    std::memset(static_cast<void*>(&ones), 0xFF, sizeof ones);
    game.save(zeros);
    game.save(ones);
    // The buffers can differ only in bytes save left alone, which shows padding exists. Equal
    // hashes then show the hash reads fields, not raw bytes.
    ASSERT_NE(std::memcmp(&zeros, &ones, sizeof zeros), 0) << "the state has padding";
    EXPECT_EQ(hashState(zeros), hashState(ones));
}

TEST(OnlineGameTest, TheHashIsPinned) {
    // Two builds of the same protocol must hash alike: a change to the digest is a change of
    // the protocol version.
    OnlineGame game(1);
    // The values for seed 1's starting state and match; a change to the hash or to how a round is
    // dealt moves them.
    EXPECT_EQ(hashState(saved(game)), 3572348180886011757u);
    EXPECT_EQ(hashMatch(game.match()), 11579806660596708032u);
}

// The sounds by player add up to the rules' cues, and a death is the death of that player.
TEST(OnlineGameTest, SoundsAreToldApartByPlayer) {
    // Ten seeds of up to 20,000 scripted frames each. The sums show the checks saw real deaths and
    // pickups.
    int deaths = 0, pickups = 0;
    for (std::uint64_t seed = 1; seed <= 10; ++seed) {
        OnlineGame game(seed);
        playScripted(game, seed, 20000, [&](const MatchState& before) {
            const SoundEvents& s = game.sounds();
            const MatchState& after = game.match();
            // A death sound comes exactly on the frame a player goes from alive to dead.
            EXPECT_EQ(s[soundDeath1], before.player1.alive && !after.player1.alive ? 1 : 0);
            EXPECT_EQ(s[soundDeath2], before.player2.alive && !after.player2.alive ? 1 : 0);
            // (A new round, dealt by the Enter at the frame's start, gives the bonuses back.)
            EXPECT_EQ(s[soundPickup1],
                      std::max(0, after.player1.power + after.player1.maxBombs -
                                      before.player1.power - before.player1.maxBombs));
            // The pickup count equals the rise of power plus maxBombs, one sound for each point
            // gained. A drop from a new round counts as 0.
            EXPECT_EQ(s[soundPickup2],
                      std::max(0, after.player2.power + after.player2.maxBombs -
                                      before.player2.power - before.player2.maxBombs));
            deaths += s[soundDeath1] + s[soundDeath2];
            pickups += s[soundPickup1] + s[soundPickup2];
        });
    }
    EXPECT_GT(deaths, 0);
    EXPECT_GT(pickups, 0);
}

// The online match, frame by frame, against the window's own timers over the same inputs.
TEST(OnlineGameTest, AnOnlineMatchEqualsTheLocalRunOfItsInputs) {
    // Scripted players, who finish rounds, pause and give up now and then; and inputs drawn
    // afresh every frame, with screen keys at any moment.
    int rounds = 0;
    // Seeds below 1000 play scripted rounds; 1001 to 1003 play freshly drawn random inputs.
    for (std::uint64_t seed : {1u, 2u, 3u, 17u, 99u, 1001u, 1002u, 1003u}) {
        const int frames = 12000;
        OnlineGame game(seed);
        // Counts of bursts, pickups and deaths, in that order, summed from the online game's
        // sounds after each frame.
        std::array<int, 3> cues{};
        auto count = [&](const MatchState&) {
            const SoundEvents& s = game.sounds();
            cues[0] += s[soundBurst];
            cues[1] += s[soundPickup1] + s[soundPickup2];
            cues[2] += s[soundDeath1] + s[soundDeath2];
        };
        // Declared before inputs, because the function from scripted.input() points at it.
        ScriptedRun scripted;
        std::function<FrameInput(int, int)> inputs;
        int played = 0;
        if (seed < 1000) {
            scripted = playScripted(game, seed, frames, count);
            inputs = scripted.input();
            // played is how many frames were actually stepped; it is shorter than frames when the
            // menu came first.
            played = static_cast<int>(scripted.inputs1.size());
        } else {
            inputs = randomInputs(seed);
            for (; played < frames && game.match().screen != Screen::menu; ++played) {
                game.step(inputs(played, 1), inputs(played, 2));
                count(game.match());
            }
        }
        // The reference replays exactly the played frames with the same inputs from the same seed.
        const test::ReferenceResult local = test::referenceRun(seed, played, inputs);
        EXPECT_EQ(hashMatch(game.match()), hashMatch(local.state)) << "seed " << seed;
        EXPECT_EQ(game.match().wins1, local.state.wins1) << "seed " << seed;
        EXPECT_EQ(game.match().wins2, local.state.wins2) << "seed " << seed;
        EXPECT_EQ(game.match().clockSec, local.state.clockSec) << "seed " << seed;
        std::array<int, 3> localCues{};
        // A cue value c is counted in slot c − 1, so cues 1, 2 and 3 must be bursts, pickups and
        // deaths to match the counts above.
        for (int c : local.cues)
            ++localCues[static_cast<std::size_t>(c - 1)];
        EXPECT_EQ(cues, localCues) << "seed " << seed;
        rounds += game.match().wins1 + game.match().wins2;
    }
    // More than ten wins over all seeds shows that whole rounds were finished, not only idle
    // frames.
    EXPECT_GT(rounds, 10) << "the scripted players play whole rounds";
}

} // namespace
} // namespace quorvane::net
