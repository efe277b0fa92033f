// The modes as the app runs them: keys and pads as the input translator hands them over, the
// timers, the caption and the end, against a host that records what was asked of it.
#include "app/local_match_mode.h"
#include "app/replay_mode.h"

#include "tests/support/recording_ports.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace quorvane::app {
namespace {

// The app around a mode, as far as a mode can tell: the requests recorded, a timer schedule
// on a clock of the test's own, the settings, no file written.
class RecordingHost final : public ModeHost {
  public:
    RecordingHost() {
        ports.onSwitch = [this](TimerId timer, bool on) { schedule.setEnabled(timer, on); };
    }
    SoundCues& sound() override { return ports; }
    TimerSwitches& timerSwitches() override { return ports; }
    ScreenDrawing& drawing() override { return ports; }
    AppRequests& requests() override { return ports; }
    Painter& painter() override { return painter_; }
    TimerSchedule& timers() override { return schedule; }
    void finishStartup() override {
        ports.switchTimer(TimerId::startup, false);
        ports.drawMenuOrHelp();
        ports.prepareSounds();
    }
    bool windowKey(const KeyInput& input) override {
        if (input.windowKey == WindowKey::none)
            return false;
        ++windowKeys;
        return true;
    }
    void captionChanged() override { ++captions; }
    void post(std::function<void()> work) override { posted.push_back(std::move(work)); }
    void quit() override { running_ = false; }
    bool running() const override { return running_; }
    void mark(const char*) override {}
    settings::Settings& settings() override { return settings_; }
    SettingsWriter& settingsWriter() override { return writer_; }
    std::ostream& err() override { return err_; }
    const Words& words() const override { return wordsFor(language); }
    void notify(std::string text) override { notices.push_back(std::move(text)); }
    std::vector<std::string> notices;

    test::RecordingPorts ports;
    Language language = Language::english;
    TimerSchedule::time_point now{};
    TimerSchedule schedule{windowTimers([this] { return now; })};
    int windowKeys = 0;
    int captions = 0;
    std::vector<std::function<void()>> posted;
    settings::Settings settings_;
    std::ostringstream err_;

  private:
    MatchState shown_{};
    Painter painter_{shown_, [](std::span<const unsigned char>) { return Picture(); }};
    SettingsWriter writer_{nullptr, err_};
    bool running_ = true;
};

KeyInput press(std::uint16_t screenKey, std::optional<PlayerControl> control = std::nullopt,
               bool repeat = false) {
    return KeyInput{true, repeat, WindowKey::none, control, screenKey};
}

KeyInput release(std::uint16_t screenKey, std::optional<PlayerControl> control = std::nullopt) {
    return KeyInput{false, false, WindowKey::none, control, screenKey};
}

// Replays written by a local match go to a folder of the test's own.
class LocalMatch : public ::testing::Test {
  protected:
    void SetUp() override {
        folder_ = std::filesystem::temp_directory_path() /
                  ("quorvane-modes-" + std::to_string(::getpid()));
        std::filesystem::create_directories(folder_);
        ::setenv("XDG_DATA_HOME", folder_.c_str(), 1);
    }
    void TearDown() override { std::filesystem::remove_all(folder_); }

  private:
    std::filesystem::path folder_;
};

constexpr std::uint16_t keyT = 0x54; // player 1's up

TEST_F(LocalMatch, KeysSteerTheScreensAndThePlayers) {
    RecordingHost host;
    LocalMatchMode mode(host);
    const MatchState& st = mode.picture();
    EXPECT_EQ(st.screen, Screen::menu);

    mode.key(press(vk::enter));
    ASSERT_EQ(st.screen, Screen::battle);
    EXPECT_TRUE(host.ports.on(TimerId::gameTick));

    // Player 1's up by the key bindings, with its virtual-key code: held until let go.
    const PlayerControl up1{1, Control::up};
    mode.key(press(keyT, up1));
    mode.timerFired(TimerId::gameTick);
    EXPECT_TRUE(mode.picture().player1.alive);
    mode.key(release(keyT, up1));

    // A pad's control likewise, for player 2.
    mode.padControl(2, Control::left, true);
    mode.timerFired(TimerId::gameTick);
    mode.padControl(2, Control::left, false);

    // The window's own key goes to the app and no further.
    mode.key(KeyInput{true, false, WindowKey::fullscreen, std::nullopt, vk::escape});
    EXPECT_EQ(host.windowKeys, 1);
    EXPECT_EQ(st.screen, Screen::battle);

    // Losing the focus pauses the battle, as Esc does.
    mode.focusLost();
    EXPECT_EQ(st.screen, Screen::paused);
    EXPECT_FALSE(host.ports.on(TimerId::gameTick));

    // F10 on the pause leaves for the menu; the replay is written in the test's folder.
    mode.key(press(vk::f10));
    EXPECT_EQ(st.screen, Screen::menu);
    EXPECT_EQ(mode.finish(), 0);
}

TEST_F(LocalMatch, AgainstTheComputerBothKeySetsPlayPlayerOne) {
    const struct {
        bool computer;
        PlayerControl control;
        int moved1; // the sign of each player's move along x
        int moved2;
    } cases[] = {
        {false, {2, Control::left}, 0, -1},
        {false, {1, Control::right}, 1, 0},
        {true, {2, Control::right}, 1, 0},
        {true, {1, Control::right}, 1, 0},
    };
    for (const auto& c : cases) {
        RecordingHost host;
        host.settings_.computerPlays = c.computer;
        LocalMatchMode mode(host);
        mode.key(press(vk::enter));
        ASSERT_EQ(mode.picture().screen, Screen::battle);
        const MatchState before = mode.picture();
        mode.key(press(0, c.control));
        for (int i = 0; i < 20; ++i)
            mode.timerFired(TimerId::gameTick);
        const auto sign = [](int d) { return (d > 0) - (d < 0); };
        EXPECT_EQ(sign(mode.picture().player1.x - before.player1.x), c.moved1) << c.computer;
        if (!c.computer) {
            EXPECT_EQ(sign(mode.picture().player2.x - before.player2.x), c.moved2);
        }
        mode.finish();
    }
}

TEST_F(LocalMatch, LeftAndRightOnTheFirstEntryChooseTheOpponentOncePerPress) {
    RecordingHost host;
    LocalMatchMode mode(host);
    mode.key(press(vk::right));
    EXPECT_TRUE(host.settings_.computerPlays);
    // Held, the arrow repeats: the choice does not flip back and forth.
    mode.key(press(vk::right, std::nullopt, true));
    EXPECT_TRUE(host.settings_.computerPlays);
    mode.key(press(vk::left));
    EXPECT_FALSE(host.settings_.computerPlays);
    // On another entry the arrows choose nothing.
    mode.key(press(vk::down));
    mode.key(press(vk::left));
    EXPECT_FALSE(host.settings_.computerPlays);
    EXPECT_EQ(mode.picture().menuItem, 2);
}

// A replay of a few ticks in a file of the test's own.
class Replay : public ::testing::Test {
  protected:
    void SetUp() override {
        path_ = std::filesystem::temp_directory_path() /
                ("quorvane-modes-" + std::to_string(::getpid()) + ".sim");
        std::ofstream(path_) << "tick 3\n";
    }
    void TearDown() override { std::filesystem::remove(path_); }
    std::unique_ptr<Playback> playback() const {
        return std::make_unique<Playback>(path_.string());
    }
    std::string path() const { return path_.string(); }

  private:
    std::filesystem::path path_;
};

TEST_F(Replay, TheKeysSteerTheWatchingAndNothingElse) {
    RecordingHost host;
    ReplayMode mode(host, path(), playback());
    EXPECT_EQ(mode.caption(), "replay " + std::filesystem::path(path()).stem().string());
    mode.timerFired(TimerId::startup);
    EXPECT_EQ(host.ports.take(),
              (std::vector<std::string>{"off startup", "drawMenuOrHelp", "prepareSounds"}));
    EXPECT_TRUE(host.schedule.enabled(TimerId::gameTick));

    // Space pauses and resumes; a repeat of it does nothing.
    mode.key(press(0x20));
    EXPECT_FALSE(host.schedule.enabled(TimerId::gameTick));
    EXPECT_TRUE(mode.caption()->ends_with("(paused)"));
    mode.key(press(0x20, std::nullopt, true));
    EXPECT_FALSE(host.schedule.enabled(TimerId::gameTick));
    mode.key(press(0x20));
    EXPECT_TRUE(host.schedule.enabled(TimerId::gameTick));

    // The right arrow held plays four times as fast.
    mode.key(press(vk::right));
    EXPECT_TRUE(mode.caption()->ends_with("(4\u00D7)"));
    host.now += std::chrono::milliseconds(9);
    EXPECT_EQ(host.schedule.dispatchDue([](TimerId) {}), 1);
    mode.key(release(vk::right));
    EXPECT_EQ(mode.caption(), "replay " + std::filesystem::path(path()).stem().string());

    // A pad has nothing to do here: above all, no match starts behind the replay.
    mode.padScreenKey(vk::enter);
    mode.padControl(1, Control::bomb, true);
    mode.padUnplugged(1);
    EXPECT_TRUE(host.ports.take().empty());

    // The script's end stops the ticks and says so.
    for (int i = 0; i < 4; ++i)
        mode.timerFired(TimerId::gameTick);
    EXPECT_FALSE(host.schedule.enabled(TimerId::gameTick));
    EXPECT_TRUE(mode.caption()->ends_with("(end)"));

    mode.key(press(vk::escape));
    EXPECT_FALSE(host.running());
}

TEST_F(Replay, TheCaptionSpeaksTheChosenLanguage) {
    const std::string stem = std::filesystem::path(path()).stem().string();
    const struct {
        Language language;
        std::string playing, paused, fast, ended;
    } cases[] = {
        {Language::english, "replay " + stem, "replay " + stem + " (paused)",
         "replay " + stem + " (4\u00D7)", "replay " + stem + " (end)"},
        {Language::russian, "повтор " + stem, "повтор " + stem + " (пауза)",
         "повтор " + stem + " (4\u00D7)", "повтор " + stem + " (конец)"},
    };
    for (const auto& c : cases) {
        RecordingHost host;
        host.language = c.language;
        ReplayMode mode(host, path(), playback());
        mode.timerFired(TimerId::startup);
        EXPECT_EQ(mode.caption(), c.playing);
        mode.key(press(0x20));
        EXPECT_EQ(mode.caption(), c.paused);
        mode.key(press(0x20));
        mode.key(press(vk::right));
        EXPECT_EQ(mode.caption(), c.fast);
        mode.key(release(vk::right));
        for (int i = 0; i < 4; ++i)
            mode.timerFired(TimerId::gameTick);
        EXPECT_EQ(mode.caption(), c.ended);
    }
}

TEST_F(Replay, SpaceBeforeTheFirstPictureKeepsTheReplayPaused) {
    RecordingHost host;
    ReplayMode mode(host, path(), playback());
    mode.key(press(0x20));
    EXPECT_FALSE(host.schedule.enabled(TimerId::gameTick));
    mode.timerFired(TimerId::startup);
    EXPECT_FALSE(host.schedule.enabled(TimerId::gameTick));
    mode.key(press(0x20));
    EXPECT_TRUE(host.schedule.enabled(TimerId::gameTick));
}

} // namespace
} // namespace quorvane::app
