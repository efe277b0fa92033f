// The modes as the app runs them: keys and pads as the input translator hands them over, the
// timers, the caption and the end, against a host that records what was asked of it.
#include "app/local_match_mode.h"
#include "app/online_mode.h"
#include "app/replay_mode.h"
#include "app/result_panel.h"
#include "app/watch_mode.h"

#include "assets/assets.h"
#include "game/no_output.h"
#include "platform/bitmap.h"

#include "tests/support/recording_ports.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <thread>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <string>
#include <sys/socket.h>
#include <unistd.h>
#include <vector>

namespace quorvane::app {
namespace {

// The app around a mode, as far as a mode can tell: the requests recorded, a timer schedule
// on a clock of the test's own, the settings, no file written.
// The program's side of the options: what reached it.
struct RecordingProgram final : OptionsEffects {
    void back() override { calls.push_back("back"); }
    void setLanguage(Language language) override {
        calls.push_back(language == Language::english ? "language en" : "language ru");
    }
    void setComputerLevel(settings::ComputerLevel) override { calls.push_back("level"); }
    void keysChanged(const decltype(settings::Settings::keys)&) override {
        calls.push_back("keys");
    }
    std::vector<std::string> connectedPads() const override { return {}; }
    void padsChanged(const std::array<std::string, 2>&) override { calls.push_back("pads"); }
    void setVolume(int, bool) override { calls.push_back("volume"); }
    int windowScale() const override { return 1; }
    int largestScale() const override { return 2; }
    void setScale(int) override { calls.push_back("scale"); }
    void setFullscreen(bool) override { calls.push_back("fullscreen"); }
    void setFit(settings::WindowFit) override { calls.push_back("fit"); }
    std::vector<std::string> calls;
};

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
    void takeText(bool on) override { takingText = on; }
    void overlayChanged() override { ++overlays; }
    void visit(ModeChoice choice) override { visits.push_back(std::move(choice)); }
    void post(std::function<void()> work) override { posted.push_back(std::move(work)); }
    void quit() override { running_ = false; }
    bool running() const override { return running_; }
    void mark(const char*) override {}
    settings::Settings& settings() override { return settings_; }
    const KeyBindingTable& keys() const override { return keys_; }
    OptionsEffects& programOptions() override { return program; }
    RecordingProgram program;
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
    int overlays = 0;
    bool takingText = false;
    std::vector<ModeChoice> visits;
    std::vector<std::function<void()>> posted;
    settings::Settings settings_;
    std::ostringstream err_;

  private:
    MatchState shown_{};
    Painter painter_{shown_, [](std::span<const unsigned char>) { return Picture(); }};
    SettingsWriter writer_{nullptr, err_};
    KeyBindingTable keys_;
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

    const TextFont font =
        TextFont::load([](std::string_view name) { return assets::find(name); }, decodeBitmap);

    // The replays written so far, oldest first, by name.
    std::map<ReplayStamp, std::pair<std::string, std::string>> replays() const {
        std::map<ReplayStamp, std::pair<std::string, std::string>> found;
        for (const auto& entry : std::filesystem::recursive_directory_iterator(folder_)) {
            const std::string name = entry.path().filename().string();
            if (const std::optional<ReplayStamp> stamp = replayStamp(name)) {
                std::ifstream in(entry.path());
                found[*stamp] = {name, std::string(std::istreambuf_iterator<char>(in), {})};
            }
        }
        return found;
    }

  private:
    std::filesystem::path folder_;
};

constexpr std::uint16_t keyT = 0x54; // player 1's up
constexpr std::uint16_t keyQ = 0x51; // player 1's bomb
constexpr std::uint16_t keyR = 0x52;

// Player 1 lays a bomb where it stands and waits for it; the round's clock then runs out
// the seconds left after a death, and player 2 takes the round.
void loseRoundAsPlayerOne(LocalMatchMode& mode, RecordingHost& host) {
    ASSERT_EQ(mode.picture().screen, Screen::battle);
    const PlayerControl bomb{1, Control::bomb};
    mode.key(press(keyQ, bomb));
    mode.timerFired(TimerId::gameTick);
    mode.key(release(keyQ, bomb));
    for (int i = 0; i < 120; ++i)
        mode.timerFired(TimerId::gameTick);
    ASSERT_FALSE(mode.picture().player1.alive);
    for (int i = 0; i < 10 && mode.picture().screen == Screen::battle; ++i) {
        host.now += std::chrono::seconds(1);
        mode.timerFired(TimerId::roundClock);
    }
    ASSERT_EQ(mode.picture().screen, Screen::roundOver);
}

// A match player 2 wins 5:0, started on the menu and taking 10 s a round by the host's clock.
void playMatchLostByPlayerOne(LocalMatchMode& mode, RecordingHost& host) {
    mode.key(press(vk::enter));
    for (int round = 1; round <= 5; ++round) {
        loseRoundAsPlayerOne(mode, host);
        host.now += std::chrono::seconds(5);
        if (round < 5) {
            EXPECT_EQ(mode.result(), std::nullopt) << round;
            EXPECT_FALSE(mode.hasOverlay()) << round;
            mode.key(press(vk::enter));
        }
    }
}

// The lines of a replay that say what happened: the players' kinds, the keys, records and
// ticks (the date, the dump's comments and the random draws left out: the arena differs from
// run to run).
std::vector<std::string> played(const std::string& replay) {
    std::vector<std::string> lines;
    int ticks = 0; // a run of ticks, however a draws line cut it
    const auto endTicks = [&] {
        if (ticks > 0)
            lines.push_back("tick " + std::to_string(ticks));
        ticks = 0;
    };
    std::istringstream in(replay);
    for (std::string line; std::getline(in, line);) {
        if (line == "tick" || line.starts_with("tick ")) {
            ticks += line == "tick" ? 1 : std::stoi(line.substr(5));
            continue;
        }
        if (line.starts_with("# player") ||
            (!line.starts_with("#") && !line.starts_with("draws"))) {
            endTicks();
            lines.push_back(line);
        }
    }
    endTicks();
    return lines;
}

TEST_F(LocalMatch, ADecidedMatchShowsItsResultAndLeadsToTheMenuOrARematch) {
    const Words& en = wordsFor(Language::english);
    const Words& ru = wordsFor(Language::russian);
    const struct {
        Language language;
        bool computer;
        std::vector<std::string> lines;
    } cases[] = {
        {Language::english,
         false,
         {"Player 2 wins the match", "Score 5:0", "Match time 0:45", "Enter: menu, R: rematch"}},
        {Language::russian,
         true,
         {"Компьютер выиграл матч", "Счёт 5:0", "Время матча 0:45", "Enter — в меню, R — реванш"}},
    };
    for (const auto& c : cases) {
        RecordingHost host;
        host.language = c.language;
        host.settings_.computerPlays = c.computer;
        LocalMatchMode mode(host);
        playMatchLostByPlayerOne(mode, host);

        // The last banner: the panel over it, in the chosen language, and the keys in the
        // caption.
        ASSERT_TRUE(mode.result());
        EXPECT_TRUE(mode.hasOverlay());
        EXPECT_EQ(resultLines(*mode.result(), host.words()), c.lines);
        Picture drawn(304, 364, black), expected(304, 364, black);
        mode.drawOverlay(drawn, OverlayArt{font, host.words(), c.language, {}});
        drawResultPanel(expected, font, c.lines);
        EXPECT_TRUE(drawn == expected) << "the panel as drawn holds other words";
        const Words& words = c.language == Language::english ? en : ru;
        EXPECT_EQ(mode.caption(), words(Word::resultKeys));

        // Enter leads to the menu, once: the menu is drawn, no match starts, the panel goes.
        host.ports.take();
        mode.key(press(vk::enter));
        EXPECT_EQ(mode.picture().screen, Screen::menu);
        EXPECT_EQ(host.ports.take(), std::vector<std::string>{"drawMenuOrHelp"});
        EXPECT_FALSE(mode.result());
        EXPECT_EQ(mode.shown(), LocalMatchMode::Shown::menu) << "the main menu over the screens'";
        EXPECT_EQ(mode.caption(), std::nullopt);
        // R on the menu is nobody's key.
        mode.key(press(keyR));
        EXPECT_EQ(mode.picture().screen, Screen::menu);
        EXPECT_TRUE(host.ports.take().empty());
        mode.finish();
    }
}

TEST_F(LocalMatch, ARematchIsRecordedAsEnterTwice) {
    // One game leaves the result with R, another with Enter and Enter: each writes the same
    // two replays. (Two players: player 2 stands still, so both games play alike.)
    std::vector<std::vector<std::string>> written; // per game, its two replays' lines
    for (const bool withR : {true, false}) {
        const auto before = replays();
        RecordingHost host;
        LocalMatchMode mode(host);
        playMatchLostByPlayerOne(mode, host);
        ASSERT_TRUE(mode.result());
        if (withR) {
            mode.key(press(keyR));
        } else {
            mode.key(press(vk::enter));
            mode.key(press(vk::enter));
        }
        // A new match against the same opponent, its clock from the new start.
        EXPECT_EQ(mode.picture().screen, Screen::battle);
        EXPECT_EQ(mode.picture().wins1 + mode.picture().wins2, 0);
        EXPECT_FALSE(mode.hasOverlay());
        EXPECT_EQ(mode.caption(), std::nullopt);
        playMatchLostByPlayerOne(mode, host);
        ASSERT_TRUE(mode.result());
        EXPECT_EQ(mode.result()->took, std::chrono::seconds(45)) << withR;
        mode.finish();

        std::vector<std::string>& lines = written.emplace_back();
        int count = 0;
        for (const auto& [stamp, replay] : replays())
            if (!before.contains(stamp)) {
                const std::string& text = replay.second;
                ++count;
                lines.push_back("-- a replay");
                for (std::string& line : played(text))
                    lines.push_back(std::move(line));
            }
        ASSERT_EQ(count, 2) << withR;
    }
    EXPECT_EQ(written[0], written[1]);
}

TEST_F(LocalMatch, APadsBombButtonAsksForTheRematchAndARoundsBannerHintsAtEnter) {
    RecordingHost host;
    host.settings_.computerPlays = true;
    LocalMatchMode mode(host);
    mode.key(press(vk::enter));
    loseRoundAsPlayerOne(mode, host);
    // A round's banner: the caption says Enter goes on; a pad's bomb does nothing here.
    EXPECT_EQ(mode.caption(), "Enter: next round");
    EXPECT_GT(host.captions, 0);
    mode.padControl(1, Control::bomb, true);
    EXPECT_EQ(mode.picture().screen, Screen::roundOver);
    mode.padControl(1, Control::bomb, false);
    mode.key(press(vk::enter));
    EXPECT_EQ(mode.caption(), std::nullopt);
    for (int round = 2; round <= 5; ++round) {
        loseRoundAsPlayerOne(mode, host);
        if (round < 5)
            mode.key(press(vk::enter));
    }
    ASSERT_TRUE(mode.hasOverlay());
    EXPECT_TRUE(mode.result()->computerWon);
    mode.padControl(2, Control::bomb, true);
    EXPECT_EQ(mode.picture().screen, Screen::battle);
    EXPECT_EQ(mode.picture().wins2, 0);
    mode.finish();
    // The rematch is against the computer again.
    const auto written = replays();
    ASSERT_EQ(written.size(), 2u);
    for (const auto& [stamp, replay] : written)
        EXPECT_NE(replay.second.find("\n# player 2 computer normal\n"), std::string::npos);
}

class ResultPanel : public ::testing::Test {
  protected:
    TextFont font =
        TextFont::load([](std::string_view name) { return assets::find(name); }, decodeBitmap);
};

TEST_F(ResultPanel, ThePanelLiesBelowTheBannerWithItsWords) {
    const MatchResult result{1, false, 5, 3, std::chrono::seconds(754)};
    const std::vector<std::string> lines = resultLines(result, wordsFor(Language::english));
    EXPECT_EQ(lines, (std::vector<std::string>{"Player 1 wins the match", "Score 5:3",
                                               "Match time 12:34", "Enter: menu, R: rematch"}));
    Picture picture(304, 364, black);
    drawResultPanel(picture, font, lines);
    const PanelRows rows = resultPanelRows(font, 4);
    // The banner (rows 160 to 208) and the arena's foot stay as they were; the panel has words.
    for (int y = 0; y < picture.height(); ++y)
        for (int x = 0; x < picture.width(); ++x)
            if (y < rows.top || y >= rows.bottom) {
                ASSERT_EQ(picture.at(x, y), black) << x << "," << y;
            }
    EXPECT_GE(rows.top, 210);
    EXPECT_LE(rows.bottom, 364 - 16);
    int bright = 0;
    for (int y = rows.top; y < rows.bottom; ++y)
        for (int x = 20; x < 284; ++x)
            bright += picture.at(x, y) == white;
    EXPECT_GT(bright, 100);
}

TEST(MatchTime, MinutesAndSeconds) {
    const struct {
        long long seconds;
        std::string text;
    } cases[] = {{0, "0:00"},    {9, "0:09"},     {60, "1:00"},
                 {754, "12:34"}, {3905, "65:05"}, {-3, "0:00"}};
    for (const auto& c : cases)
        EXPECT_EQ(matchTimeText(std::chrono::seconds(c.seconds)), c.text) << c.seconds;
}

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

TEST_F(LocalMatch, TheMainMenuLeadsEverywhereAndTheScreensNeverSeeIt) {
    using Shown = LocalMatchMode::Shown;
    RecordingHost host;
    LocalMatchMode mode(host);
    EXPECT_EQ(mode.menu().selected(), MenuEntry::twoPlayers);
    EXPECT_TRUE(mode.hasOverlay());

    // Left and Right on the computer's entry choose its level; a held arrow repeats.
    mode.key(press(vk::down));
    mode.key(press(vk::left));
    mode.key(press(vk::left, std::nullopt, true));
    EXPECT_EQ(host.settings_.computerLevel, settings::ComputerLevel::easy);
    mode.key(press(vk::right));
    EXPECT_EQ(host.settings_.computerLevel, settings::ComputerLevel::normal);

    // The pages: each Esc leads back to the menu, its entry still framed.
    const struct {
        int downs; // from the computer's entry
        Shown shown;
    } pages[] = {{1, Shown::online}, {4, Shown::help}};
    for (const auto& p : pages) {
        for (int i = 0; i < p.downs; ++i)
            mode.key(press(vk::down));
        mode.key(press(vk::enter));
        EXPECT_EQ(mode.shown(), p.shown);
        mode.key(press(vk::escape));
        EXPECT_EQ(mode.shown(), Shown::menu);
        for (int i = 0; i < p.downs; ++i)
            mode.key(press(vk::up));
    }
    // A pad steers the pages as the keys do.
    mode.padScreenKey(vk::down);
    mode.padScreenKey(vk::enter);
    EXPECT_EQ(mode.shown(), Shown::online);
    mode.padScreenKey(vk::enter);
    ASSERT_EQ(host.visits.size(), 1u) << "Enter on hosting visits an online match";
    EXPECT_EQ(host.visits[0].kind, ModeChoice::Kind::online);
    EXPECT_TRUE(host.visits[0].hosting);
    mode.padScreenKey(vk::escape);

    // None of it reached the screens: still on their menu's first entry, nothing drawn by
    // them and nothing for a replay.
    EXPECT_EQ(mode.picture().screen, Screen::menu);
    EXPECT_EQ(mode.picture().menuItem, 1);
    EXPECT_TRUE(host.ports.take().empty());

    // Enter on the computer's entry: a match against it.
    mode.key(press(vk::up));
    mode.key(press(vk::enter));
    EXPECT_EQ(mode.picture().screen, Screen::battle);
    EXPECT_TRUE(host.settings_.computerPlays);
    EXPECT_FALSE(mode.hasOverlay());
    mode.finish();

    // The menu's last entry ends the program as the screens' did.
    RecordingHost other;
    LocalMatchMode second(other);
    for (int i = 0; i < 8; ++i)
        second.key(press(vk::down));
    EXPECT_EQ(second.menu().selected(), MenuEntry::exit);
    second.key(press(vk::enter));
    EXPECT_EQ(other.ports.take(), std::vector<std::string>{"close"});
    second.finish();
}

// The games joined lately, from the settings: offered on the online screen, joined with the
// entry they are remembered by, forgotten into the settings; shown anew after a visit. (The
// page's look for games on the network is never run here: nothing is broadcast.)
TEST_F(LocalMatch, TheOnlineScreenOffersTheRecentGamesFromTheSettings) {
    RecordingHost host;
    host.settings_.recentGames = {"30AG-085P", "kitchen (192.168.1.7:5000)"};
    LocalMatchMode mode(host);
    mode.key(press(vk::down));
    mode.key(press(vk::down));
    mode.key(press(vk::enter));
    ASSERT_EQ(mode.shown(), LocalMatchMode::Shown::online);
    // Past the field: the first recent game; Delete forgets it in the settings.
    mode.key(press(vk::down));
    mode.key(press(vk::down));
    KeyInput del = press(0);
    del.key = SDL_SCANCODE_DELETE;
    mode.key(del);
    EXPECT_EQ(host.settings_.recentGames, std::vector<std::string>{"kitchen (192.168.1.7:5000)"});
    mode.key(press(vk::enter));
    ASSERT_EQ(host.visits.size(), 1u);
    EXPECT_EQ(host.visits[0].endpoint, (net::Endpoint{"192.168.1.7", 5000}));
    EXPECT_FALSE(host.visits[0].hosting);
    EXPECT_EQ(host.visits[0].recentEntry, "kitchen (192.168.1.7:5000)");

    // Back from the visit, whose match began: the list as the settings have it now.
    host.settings_.recentGames = {"10.0.0.9", "kitchen (192.168.1.7:5000)"};
    // The row chosen stays: the first recent game, now the one joined last.
    mode.resumed();
    mode.key(press(vk::enter));
    ASSERT_EQ(host.visits.size(), 2u);
    EXPECT_EQ(host.visits[1].endpoint, (net::Endpoint{"10.0.0.9", net::defaultPort}));
    EXPECT_EQ(host.visits[1].recentEntry, "10.0.0.9");
    // Hosting remembers nothing.
    mode.resumed();
    for (int i = 0; i < 4; ++i)
        mode.key(press(vk::up));
    mode.key(press(vk::enter));
    ASSERT_EQ(host.visits.size(), 3u);
    EXPECT_TRUE(host.visits[2].hosting);
    EXPECT_EQ(host.visits[2].recentEntry, "");
    mode.finish();
}

class NoReplay final : public ReplaySink {
  public:
    bool open(std::time_t) override { return false; }
    bool write(std::string_view) override { return false; }
    void close() override {}
};

// A joiner's game goes first among the recent ones once the host's welcome has come, and is
// saved; over ENet on the loopback interface, every wait bounded.
TEST_F(LocalMatch, AGameJoinedIsRememberedOnceItsMatchBegins) {
    RecordingHost host;
    host.settings_.recentGames = {"10.0.0.1", "127.0.0.1"};
    NoOutput quiet;
    NoReplay noReplay;
    std::ostringstream hostErr;
    // A UDP port of the loopback interface that nobody uses now.
    std::uint16_t port = 0;
    {
        const int fd = ::socket(AF_INET, SOCK_DGRAM, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t size = sizeof address;
        ASSERT_EQ(::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
        ASSERT_EQ(::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &size), 0);
        ::close(fd);
        port = ntohs(address.sin_port);
    }
    OnlineWindow game(true, net::Endpoint{"127.0.0.1", port}, 2,
                      OnlineWindow::Outputs{quiet,
                                            quiet,
                                            noReplay,
                                            hostErr,
                                            [](std::function<void()> work) { work(); },
                                            [] {},
                                            [] {},
                                            [] {},
                                            "",
                                            Language::english,
                                            {}});
    game.start(net::Clock::now());
    ASSERT_EQ(game.status(), net::OnlineStatus::waitingForPeer) << hostErr.str();
    const std::string entry = "home (127.0.0.1:" + std::to_string(port) + ")";
    OnlineMode joiner(host, false, net::Endpoint{"127.0.0.1", port}, entry);
    joiner.begin();
    joiner.started();
    const auto end = net::Clock::now() + std::chrono::seconds(10);
    bool remembered = false;
    while (net::Clock::now() < end && !remembered) {
        if (const auto next = game.nextDeadline(); next && *next <= net::Clock::now())
            game.update(net::Clock::now());
        if (const auto next = joiner.deadline()->next(); next && *next <= net::Clock::now())
            joiner.deadline()->run();
        EXPECT_FALSE(host.settings_.recentGames.size() == 3 &&
                     joiner.caption()->starts_with("Connecting"))
            << "remembered before the match began";
        remembered = host.settings_.recentGames.size() == 3;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    EXPECT_EQ(host.settings_.recentGames,
              (std::vector<std::string>{entry, "10.0.0.1", "127.0.0.1"}));
    joiner.finish();
    game.close(net::Clock::now());
}

TEST_F(LocalMatch, WhileAKeyIsReboundTheOptionsTakeEveryKey) {
    RecordingHost host;
    LocalMatchMode mode(host);
    // OPTIONS is the fifth entry; player 1's Right the sixth row.
    for (int i = 0; i < 4; ++i)
        mode.key(press(vk::down));
    mode.key(press(vk::enter));
    ASSERT_EQ(mode.shown(), LocalMatchMode::Shown::options);
    for (int i = 0; i < 5; ++i)
        mode.key(press(vk::down));
    mode.key(press(vk::enter));

    // M would be the mute: here it is a key offered, and refused.
    KeyInput m = press(0x4D);
    m.windowKey = WindowKey::mute;
    m.key = SDL_SCANCODE_M;
    mode.key(m);
    EXPECT_EQ(host.windowKeys, 0) << "the mute was not toggled";
    EXPECT_TRUE(host.settings_.keys[0][3].empty()) << "a refused key changes nothing";

    KeyInput l = press(0x4C);
    l.key = SDL_SCANCODE_L;
    mode.key(l);
    EXPECT_EQ(host.settings_.keys[0][3], std::vector<std::string>{"L"});
    EXPECT_EQ(host.program.calls, std::vector<std::string>{"keys"});

    // Back on the rows the window's keys are the window's again.
    mode.key(m);
    EXPECT_EQ(host.windowKeys, 1);
    mode.finish();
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

    // A pad steers the watching: Start pauses and resumes. Above all, no match starts behind
    // the replay.
    mode.padScreenKey(vk::enter);
    EXPECT_FALSE(host.schedule.enabled(TimerId::gameTick));
    mode.padScreenKey(vk::enter);
    EXPECT_TRUE(host.schedule.enabled(TimerId::gameTick));
    mode.padControl(1, Control::bomb, true);
    mode.padUnplugged(1);
    EXPECT_TRUE(host.ports.take().empty());

    // The script's end stops the ticks and says so.
    for (int i = 0; i < 4; ++i)
        mode.timerFired(TimerId::gameTick);
    EXPECT_FALSE(host.schedule.enabled(TimerId::gameTick));
    EXPECT_TRUE(mode.caption()->ends_with("(end)"));

    // A pad's Back leaves, as Esc does.
    mode.padScreenKey(vk::escape);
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

// Two rounds: the first runs out of time, Enter begins the second.
TEST(ReplayWatched, TheStateIsOnThePictureAndARoundCanBeSkipped) {
    std::string draws = "draws";
    for (int i = 0; i < 260; ++i)
        draws += i % 3 ? " 5" : " 11";
    draws += "\n";
    const std::filesystem::path path = std::filesystem::temp_directory_path() /
                                       ("quorvane-watch-" + std::to_string(::getpid()) + ".qvr");
    std::ofstream(path) << draws << "down 13\ntick 3\nsecond 310\ntick 2\n"
                        << draws << "down 13\ntick 4\nsecond\ntick 3\ndump\n";
    struct Remove {
        std::filesystem::path path;
        ~Remove() { std::filesystem::remove(path); }
    } remove{path};

    RecordingHost host;
    int presented = 0;
    host.painter().present = [&] { ++presented; };
    ReplayMode mode(host, path.string(), std::make_unique<Playback>(path.string()));
    mode.key(press(0x4E)); // N before the first picture: nothing to skip yet
    EXPECT_EQ(mode.playback().roundsBegun(), 0);
    mode.timerFired(TimerId::startup);
    mode.timerFired(TimerId::gameTick);
    EXPECT_EQ(mode.playback().roundsBegun(), 1);
    EXPECT_FALSE(mode.hasOverlay());

    const TextFont font =
        TextFont::load([](std::string_view name) { return assets::find(name); }, decodeBitmap);
    const auto footChanged = [&](Language language) {
        const OverlayArt art{
            font, wordsFor(language), language,
            [](std::string_view) -> const Picture& { throw PictureError("not in this test"); }};
        Picture picture(304, 364, black);
        mode.drawOverlay(picture, art);
        int changed = 0;
        for (int x = 0; x < 304; ++x)
            changed += picture.at(x, 360) != black;
        return changed;
    };

    // Paused: said on the picture at once (presented again), the ticks stopped.
    mode.key(press(0x20));
    EXPECT_EQ(presented, 1);
    EXPECT_TRUE(mode.hasOverlay());
    EXPECT_EQ(mode.state(), Word::watchPaused);
    EXPECT_GT(footChanged(Language::english), 200);
    EXPECT_GT(footChanged(Language::russian), 200);

    // N skips to the next round's start, still paused there.
    mode.key(press(0x4E));
    EXPECT_EQ(mode.playback().roundsBegun(), 2);
    EXPECT_EQ(mode.picture().screen, Screen::battle);
    EXPECT_FALSE(host.schedule.enabled(TimerId::gameTick));
    EXPECT_EQ(mode.state(), Word::watchPaused);
    mode.key(press(0x20));
    EXPECT_FALSE(mode.hasOverlay());
    EXPECT_EQ(footChanged(Language::english), 0);

    // Four times as fast while the right arrow is held.
    mode.key(press(vk::right));
    EXPECT_EQ(mode.state(), Word::watchFast);
    mode.key(release(vk::right));
    EXPECT_FALSE(mode.hasOverlay());

    // No round follows: Page Down plays to the end, which stays said.
    mode.key(press(0x22));
    EXPECT_TRUE(mode.playback().ended());
    EXPECT_EQ(mode.state(), Word::watchEnded);
    EXPECT_FALSE(host.schedule.enabled(TimerId::gameTick));
    EXPECT_TRUE(mode.caption()->ends_with("(end)"));
    mode.key(press(0x20)); // no pause after the end
    EXPECT_EQ(mode.state(), Word::watchEnded);
}

// A watch of a game on the loopback interface where nobody answers: the mode's own keys.
class Watching : public ::testing::Test {
  protected:
    void SetUp() override {
        folder_ = std::filesystem::temp_directory_path() /
                  ("quorvane-watch-" + std::to_string(::getpid()));
        std::filesystem::create_directories(folder_);
        ::setenv("XDG_DATA_HOME", folder_.c_str(), 1);
        // A UDP port of the loopback interface nobody uses now.
        const int fd = ::socket(AF_INET, SOCK_DGRAM, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t size = sizeof address;
        ASSERT_GE(fd, 0);
        ASSERT_EQ(::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
        ASSERT_EQ(::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &size), 0);
        ::close(fd);
        port_ = ntohs(address.sin_port);
    }
    void TearDown() override { std::filesystem::remove_all(folder_); }
    net::Endpoint nobody() const { return {"127.0.0.1", port_}; }

  private:
    std::filesystem::path folder_;
    std::uint16_t port_ = 0;
};

TEST_F(Watching, NoPlayersKeyDoesAnythingAndEscOrAPadsBackLeaves) {
    const struct {
        const char* how;
        std::function<void(WatchMode&)> leave;
    } ways[] = {
        {"Esc", [](WatchMode& mode) { mode.key(press(vk::escape)); }},
        {"a pad's Back", [](WatchMode& mode) { mode.padScreenKey(vk::escape); }},
    };
    for (const auto& way : ways) {
        RecordingHost host;
        WatchMode mode(host, nobody());
        const std::string calling =
            "Calling 127.0.0.1:" + std::to_string(nobody().port) + " to watch, Esc leaves";
        EXPECT_EQ(mode.caption(), calling) << way.how;
        EXPECT_TRUE(mode.hasOverlay()) << "the band says it waits";
        mode.timerFired(TimerId::startup);
        mode.started();
        host.ports.take();
        // The players' keys, Enter, F10 and the pads steer nobody and leave nothing.
        mode.key(press(vk::enter));
        mode.key(press(0, PlayerControl{1, Control::bomb}));
        mode.key(press(vk::f10));
        mode.padControl(2, Control::bomb, true);
        mode.padScreenKey(vk::enter);
        EXPECT_TRUE(host.running()) << way.how;
        EXPECT_TRUE(host.ports.take().empty()) << way.how;
        EXPECT_EQ(mode.caption(), calling) << way.how;
        // Tab while it waits: nothing to count yet, the band stays.
        KeyInput tab = press(0);
        tab.key = SDL_SCANCODE_TAB;
        const int overlays = host.overlays;
        mode.key(tab);
        EXPECT_GT(host.overlays, overlays);
        EXPECT_TRUE(mode.hasOverlay());
        way.leave(mode);
        EXPECT_FALSE(host.running()) << way.how << " leaves at once";
        EXPECT_EQ(mode.finish(), 0) << way.how;
        EXPECT_EQ(host.err_.str(), "") << way.how << ": nothing to tell";
    }
}

} // namespace
} // namespace quorvane::app
