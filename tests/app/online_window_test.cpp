// Online play as the window runs it, without a window: two OnlineWindows over real ENet on the
// loopback interface, their keys handed in as the window hands them. How each end is told,
// what the program's status is, and the replays both machines write; a third game watching
// them. Every wait is bounded.
#include "app/online_window.h"
#include "app/watch_window.h"

#include "game/keyboard.h"
#include "game/no_output.h"
#include "tests/support/replay_verdict.h"

#include <gtest/gtest.h>

#include <regex>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <functional>
#include <memory>
#include <sstream>
#include <thread>

namespace quorvane::app {
namespace {

using namespace std::chrono_literals;
using net::Clock;

// A UDP port of the loopback interface that nobody uses now.
std::uint16_t freePort() {
    // Binding with sin_port left at zero by the value-initialisation lets the kernel choose an
    // unused loopback port; getsockname then reads back which one it chose.
    const int fd = ::socket(AF_INET, SOCK_DGRAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t size = sizeof address;
    // If the socket, the bind or the lookup fails, the test is marked failed but goes on, with
    // whatever port address still holds.
    if (fd < 0 || ::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
        ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &size) != 0)
        ADD_FAILURE() << "no free port";
    ::close(fd);
    // The kernel reports the port in network byte order; ntohs turns it into the host-order number
    // the endpoints take.
    return ntohs(address.sin_port);
}

// A replay sink kept in memory: text gathers every line ever written, while files splits the same
// lines into one string per open, so a test can check each match's replay on its own.
class StringSink final : public ReplaySink {
  public:
    // The time handed in is ignored; each open starts a new empty entry and reports success.
    bool open(std::time_t) override {
        files.emplace_back();
        return true;
    }
    // Lines written before any open reach text but no entry of files.
    bool write(std::string_view lines) override {
        text += lines;
        if (!files.empty())
            files.back() += lines;
        return true;
    }
    // Only counted, so tests can check that a window ends a replay exactly once however often it
    // is closed.
    void close() override { ++closes; }
    std::string text;
    std::vector<std::string> files; // one per replay opened
    int closes = 0;
};

// Counts the frames, help pictures and pause bands drawn; hears and draws nothing.
class CountedOutput final : public NoOutput {
  public:
    // Only these three drawing calls are counted; everything else comes from NoOutput.
    void composeFrame() override { ++frames; }
    void drawMenuOrHelp() override { ++helps; }
    void drawPauseBand() override { ++pauseBands; }
    int frames = 0;
    int helps = 0;
    int pauseBands = 0;
};

// One machine: its window's half of the work, with what reaches the program around it.
struct Machine {
    // The same CountedOutput is handed in twice, so every count the window causes lands in one
    // place. The runner calls each job at once on the calling thread. The other lambdas only note
    // what the window reports, for the tests to read afterwards.
    Machine(bool host, std::uint16_t port, const std::string& address = "127.0.0.1",
            Language language = Language::english)
        : window(host, net::Endpoint{address, port}, 2,
                 OnlineWindow::Outputs{
                     output, output, replay, err, [](std::function<void()> work) { work(); },
                     [this] { ++captions; }, [this] { closed = true; }, [this] { waitOver = true; },
                     "", language, [this] { ++joined; }}) {}
    CountedOutput output;
    StringSink replay;
    std::ostringstream err;
    // Counts how often the window reported a caption change.
    int captions = 0;
    // Set by the window's close callback; several tests expect it at once after a key, without
    // further updates.
    bool closed = false;
    // Set by the third callback. TheWaitGivenUpOrImpossible expects it when the port cannot be
    // listened on, and not when Esc gives up the wait.
    bool waitOver = false;
    int joined = 0; // the joiner's first match has begun
    // Declared last, so it is built after the output, sink and stream it refers to and destroyed
    // before them.
    OnlineWindow window;
};

// Updates each machine at its deadline until `done` or 10 seconds.
bool drive(std::initializer_list<Machine*> machines, const std::function<bool()>& done) {
    const net::Time end = Clock::now() + 10s;
    while (Clock::now() < end) {
        for (Machine* m : machines)
            if (const auto next = m->window.nextDeadline(); next && *next <= Clock::now())
                m->window.update(Clock::now());
        if (done())
            return true;
        std::this_thread::sleep_for(1ms);
    }
    return false;
}

// A game watching the host's matches.
struct Watcher {
    // Built like Machine, minus the wait and join callbacks; the same CountedOutput serves both
    // output slots, and the runner again does its work inline.
    explicit Watcher(std::uint16_t port)
        : window(net::Endpoint{"127.0.0.1", port},
                 WatchWindow::Outputs{
                     output, output, replay, err, [](std::function<void()> work) { work(); },
                     [this] { ++captions; }, [this] { closed = true; }, "", Language::english}) {
        // Set after construction and before start, as every option is in these tests.
        window.options().behind = 500ms;
    }
    CountedOutput output;
    StringSink replay;
    std::ostringstream err;
    int captions = 0;
    bool closed = false;
    // Declared last for the same reason as in Machine: the objects it refers to must outlive it.
    WatchWindow window;
};

// The players and the watchers, each at its deadline, until `done` or 15 seconds.
bool driveAll(std::initializer_list<Machine*> machines, std::initializer_list<Watcher*> watchers,
              const std::function<bool()>& done) {
    // Same stepping as drive, players first and then watchers, with a longer bound because a
    // watcher trails the match and needs time to catch up.
    const net::Time end = Clock::now() + 15s;
    while (Clock::now() < end) {
        for (Machine* m : machines)
            if (const auto next = m->window.nextDeadline(); next && *next <= Clock::now())
                m->window.update(Clock::now());
        for (Watcher* w : watchers)
            if (const auto next = w->window.nextDeadline(); next && *next <= Clock::now())
                w->window.update(Clock::now());
        if (done())
            return true;
        std::this_thread::sleep_for(1ms);
    }
    return false;
}

// rfind from position 0 is a prefix test. It only matches the English caption, so tests with a
// Russian player check that player's screen instead.
bool playing(const Machine& m) {
    return m.window.caption().rfind("Playing online", 0) == 0;
}

// Drops the version, date and player lines, the ones two machines may write differently (only one
// of them says "this machine"). Every kept line gets a newline, even a last line that had none.
std::string withoutHeader(const std::string& replay) {
    std::istringstream in(replay);
    std::string out;
    for (std::string line; std::getline(in, line);)
        if (line.rfind("# version", 0) != 0 && line.rfind("# date", 0) != 0 &&
            line.rfind("# player", 0) != 0)
            out += line + "\n";
    return out;
}

TEST(OnlineWindow, TheHostsDelayOverrulesAJoinersAndTabShowsTheNumbers) {
    // Each test takes a fresh port, so machines left over from an earlier test cannot answer.
    const std::uint16_t port = freePort();
    Machine host(true, port), join(false, port);
    // The host measures its own delay while the joiner asks for 5 frames. The joiner's error below
    // shows 5 frames as 175 ms, that is 35 ms per frame.
    host.window.options().inputDelay = net::autoInputDelay;
    join.window.options().inputDelay = 5;
    host.window.start(Clock::now());
    join.window.start(Clock::now());
    ASSERT_TRUE(drive({&host, &join}, [&] { return playing(host) && playing(join); }));
    // Loopback: the host's measured round trip gives 1 frame, which both use.
    EXPECT_EQ(join.err.str(),
              "quorvane: the host's input delay of 35 ms is used; the 175 ms set here is not\n");
    // The host is never told about the joiner's setting, so its error stream stays empty.
    EXPECT_EQ(host.err.str(), "");
    // No details are given until showQuality(true), whatever words are asked for.
    EXPECT_FALSE(host.window.qualityDetails(wordsFor(Language::english)));
    host.window.showQuality(true);
    // The words handed in choose the language of the details, not the window's own English.
    const std::optional<std::string> details =
        host.window.qualityDetails(wordsFor(Language::russian));
    ASSERT_TRUE(details);
    // A loss of 0% is expected on loopback; the round trip and spread can be any number.
    EXPECT_TRUE(std::regex_match(
        *details,
        std::regex("отклик [0-9]+ мс, разброс [0-9]+ мс, потери 0%, задержка ввода 35 мс")))
        << *details;
    host.window.showQuality(false);
    EXPECT_FALSE(host.window.qualityDetails(wordsFor(Language::english)));
}

// While the handshake measures the link the joiner's caption shows what it has found, in the
// chosen language; once the match runs the joiner (never the host) is told it has joined.
TEST(OnlineWindow, TheJoinersCaptionShowsTheLinkWhileTheHandshakeMeasuresIt) {
    // Each case pairs a language with the caption expected while the link is measured.
    const struct {
        Language language;
        const char* link; // the caption's pattern while connecting and measured; {} the port
    } cases[] = {
        {Language::english,
         "Connecting to 127\\.0\\.0\\.1:{}, round trip [0-9]+ ms, loss [0-9]+% \\(Esc gives up\\)"},
        {Language::russian,
         "Соединение с 127\\.0\\.0\\.1:{}, отклик [0-9]+ мс, потери [0-9]+% \\(Esc — отмена\\)"},
    };
    // Every language gets its own port and its own pair of machines, destroyed at the end of each
    // pass.
    for (const auto& c : cases) {
        SCOPED_TRACE(languageCode(c.language));
        const std::uint16_t port = freePort();
        std::string pattern = c.link;
        // Fills in the first "{}" with the port. With port 40000 the English pattern becomes
        // "Connecting to 127\.0\.0\.1:40000, round trip …". The port is plain digits, so it needs
        // no regex escaping.
        pattern.replace(pattern.find("{}"), 2, std::to_string(port));
        const std::regex measured(pattern);
        Machine host(true, port, "127.0.0.1", c.language),
            join(false, port, "127.0.0.1", c.language);
        host.window.start(Clock::now());
        join.window.start(Clock::now());
        // Straight after start, before any update, the caption holds no round trip yet.
        EXPECT_EQ(
            join.window.caption().find(c.language == Language::english ? "round trip" : "отклик"),
            std::string::npos)
            << "nothing measured yet: " << join.window.caption();
        bool seen = false;
        // The predicate runs after every pass, so the short connecting phase is sampled as often
        // as the loop turns. seen records that the measured caption appeared at least once during
        // it.
        ASSERT_TRUE(drive({&host, &join}, [&] {
            if (join.window.status() == net::OnlineStatus::connecting &&
                std::regex_match(join.window.caption(), measured))
                seen = true;
            return join.window.status() == net::OnlineStatus::playing &&
                   host.window.status() == net::OnlineStatus::playing;
        }));
        EXPECT_TRUE(seen) << "the link was shown before the welcome";
        // The joined callback fired exactly once on the joiner and never on the host.
        EXPECT_EQ(join.joined, 1);
        EXPECT_EQ(host.joined, 0);
        // drive's result is ignored here: its predicate only turns true after 300 ms, well inside
        // its 10 s bound.
        const net::Time until = Clock::now() + 300ms; // a few frames more: still told once
        drive({&host, &join}, [&] { return Clock::now() >= until; });
        EXPECT_EQ(join.joined, 1);
    }
}

// Same flow as the window uses: wait, join, play with held keys, pause, give up; then both replays
// are compared.
TEST(OnlineWindow, F10OnThePauseEndsTheMatchForBothWithTheirReplays) {
    const std::uint16_t port = freePort();
    Machine host(true, port), join(false, port);
    // The painter draws one state at one address, from the wait's help picture to the end.
    const MatchState* picture = &host.window.picture();
    EXPECT_EQ(picture->screen, Screen::help);
    host.window.start(Clock::now());
    // Before the joiner starts, the host's caption names its address and port.
    EXPECT_EQ(host.window.caption(), "Waiting for the other player on 127.0.0.1, port " +
                                         std::to_string(port) + " (Esc gives up)");
    join.window.start(Clock::now());
    ASSERT_TRUE(drive({&host, &join}, [&] { return playing(host) && playing(join); }));
    // The round trip measured before the welcome follows the status.
    EXPECT_TRUE(std::regex_match(host.window.caption(),
                                 std::regex("Playing online as player 1, ping [0-9]+ ms")))
        << host.window.caption();
    // The ping part is optional on the joiner, which may not have a measurement yet.
    EXPECT_TRUE(std::regex_match(join.window.caption(),
                                 std::regex("Playing online as player 2(, ping [0-9]+ ms)?")))
        << join.window.caption();

    // The joiner walks with player 1's keys; the host drops a bomb; then the joiner pauses
    // and the host gives the match up.
    join.window.controlDown(OnlineWindow::keySet(1), Control::left);
    host.window.controlDown(OnlineWindow::pad(2), Control::bomb);
    // More than 30 host frames give the held inputs time to reach both machines' matches.
    ASSERT_TRUE(drive({&host, &join}, [&] { return host.output.frames > 30; }));
    EXPECT_EQ(&host.window.picture(), picture);
    EXPECT_EQ(picture->screen, Screen::battle);
    join.window.controlUp(OnlineWindow::keySet(1), Control::left);
    host.window.controlUp(OnlineWindow::pad(2), Control::bomb);
    // The joiner's Esc pauses the match; waiting for a pause band on the host proves the pause
    // crossed the network before the host presses F10.
    join.window.screenKey(vk::escape, Clock::now());
    ASSERT_TRUE(drive({&host, &join}, [&] { return host.output.pauseBands > 0; }));
    host.window.screenKey(vk::f10, Clock::now());
    // Both must close: the host gave up, and the joiner learns it over the network.
    ASSERT_TRUE(drive({&host, &join}, [&] { return host.closed && join.closed; }));

    // Both machines tell the same end, because the give-up belongs to the match both play.
    for (Machine* m : {&host, &join}) {
        EXPECT_EQ(m->window.exitStatus(), 0);
        EXPECT_EQ(m->err.str(), "quorvane: Player 1 has given the match up.\n");
        EXPECT_EQ(m->window.caption(), "Player 1 has given the match up");
        // Only a failed wait sets waitOver, so it stays false once a match has been played.
        EXPECT_FALSE(m->waitOver) << "a match was played";
        EXPECT_EQ(m->replay.closes, 1);
        // Each machine's replay must pass the replay checker on its own.
        const test::Verdict verdict = test::verifyText(m->replay.text);
        EXPECT_EQ(verdict.status, 0) << verdict.out << verdict.err;
    }
    const std::string played = withoutHeader(host.replay.text);
    // Apart from the header, the two replays must be identical, so either machine's file replays
    // the same match.
    EXPECT_EQ(played, withoutHeader(join.replay.text));
    // The joiner (player 2) walked left, the host (player 1) held the bomb; then the screen
    // keys of both.
    for (const char* line : {"input 2 L\n", "input 1 B\n", "down 27\n", "down 121\n"})
        EXPECT_NE(played.find(line), std::string::npos) << line;
    // Closing after the match has ended must not end the replay a second time.
    host.window.close(Clock::now());
    join.window.close(Clock::now());
    EXPECT_EQ(host.replay.closes, 1) << "the replay is ended once";
}

TEST(OnlineWindow, AWindowClosedInTheMatchLeavesItAndTheOtherIsTold) {
    const std::uint16_t port = freePort();
    Machine host(true, port), join(false, port);
    host.window.start(Clock::now());
    join.window.start(Clock::now());
    ASSERT_TRUE(drive({&host, &join}, [&] { return playing(host) && playing(join); }));
    // More than 10 frames ensure the match is really under way before the joiner leaves.
    ASSERT_TRUE(drive({&host, &join}, [&] { return host.output.frames > 10; }));

    const net::Time closing = Clock::now();
    // close runs the farewell inline and returns only when it is done, so its duration can be
    // measured directly.
    join.window.close(closing);
    EXPECT_LT(Clock::now() - closing, 1500ms) << "the farewell takes a second at most";
    EXPECT_EQ(join.window.exitStatus(), 0);
    EXPECT_EQ(join.err.str(), "") << "the one who leaves is told nothing";
    // Leaving mid-match still ends the joiner's replay.
    EXPECT_EQ(join.replay.closes, 1);

    // Only the host is driven now; the joiner has already gone.
    ASSERT_TRUE(drive({&host}, [&] { return host.closed; }));
    // The side that is left reports exit status 1, while the one who leaves reports 0.
    EXPECT_EQ(host.window.exitStatus(), 1);
    EXPECT_EQ(host.err.str(), "quorvane: The other player has left the match.\n");
    for (Machine* m : {&host, &join}) {
        // Each replay, cut short by the leave, must still pass the checker.
        const test::Verdict verdict = test::verifyText(m->replay.text);
        EXPECT_EQ(verdict.status, 0) << verdict.out << verdict.err;
    }
}

TEST(OnlineWindow, AMatchThatStandsStillCanBeLeftWithEscOrF10) {
    // Both keys are tried, each on a fresh port and a fresh pair of machines.
    for (const std::uint16_t key : {vk::escape, vk::f10}) {
        const std::uint16_t port = freePort();
        Machine host(true, port), join(false, port);
        host.window.start(Clock::now());
        join.window.start(Clock::now());
        ASSERT_TRUE(drive({&host, &join}, [&] { return playing(host) && playing(join); }));
        ASSERT_TRUE(drive({&host, &join}, [&] { return host.output.frames > 10; }));
        // The joiner's program hangs; the host's match stands still once it is 15 frames ahead.
        ASSERT_TRUE(drive({&host}, [&] {
            return host.window.caption() == "Waiting for the other player (Esc leaves)";
        }));
        // No update follows the key; the check right after shows the close happened inside
        // screenKey itself.
        host.window.screenKey(key, Clock::now());
        EXPECT_TRUE(host.closed) << "at once, not after the silence limit";
        EXPECT_EQ(host.window.exitStatus(), 0);
        EXPECT_EQ(host.err.str(), "");
    }
}

TEST(OnlineWindow, EscGivesUpANameLookUpAtOnce) {
    // The flag sits in a shared_ptr copied into the resolver, so the resolver can still read it
    // after the test's own objects are gone. Setting it at the end lets the resolver return early
    // instead of running its full 30 s.
    auto never = std::make_shared<std::atomic<bool>>(false);
    // The port number only appears in the caption; nothing is ever listening there.
    Machine join(false, 41414, "host.invalid");
    // At most 300 sleeps of 100 ms each, so this resolver stays blocked for up to 30 s.
    join.window.options().resolver = [never](const std::string&,
                                             std::string&) -> std::optional<std::uint32_t> {
        // A resolver that does not answer (for as long as a test may last).
        for (int i = 0; i < 300 && !*never; ++i)
            std::this_thread::sleep_for(100ms);
        return std::nullopt;
    };
    const net::Time before = Clock::now();
    join.window.start(Clock::now());
    // One update moves the window into connecting, as its caption then shows.
    join.window.update(Clock::now());
    EXPECT_EQ(join.window.caption(), "Connecting to host.invalid:41414 (Esc gives up)");
    // Esc must close the window at once, without waiting for the blocked resolver.
    join.window.screenKey(vk::escape, Clock::now());
    EXPECT_TRUE(join.closed);
    EXPECT_EQ(join.window.exitStatus(), 0);
    join.window.close(Clock::now());
    // The whole sequence, including close, stays under 2 s: the resolver that is still running
    // does not hold up the window.
    EXPECT_LT(Clock::now() - before, 2s);
    *never = true;
}

TEST(OnlineWindow, TheWaitGivenUpOrImpossible) {
    const std::uint16_t port = freePort();
    // Both are hosts on one port, so the second cannot listen while the first does.
    Machine first(true, port), second(true, port);
    first.window.start(Clock::now());
    // The port is taken: told at once, the waiting picture goes, status 1.
    second.window.start(Clock::now());
    // The failure is reported inside start, with no update needed.
    EXPECT_TRUE(second.closed);
    EXPECT_TRUE(second.waitOver);
    EXPECT_EQ(second.window.exitStatus(), 1);
    EXPECT_EQ(second.err.str().rfind("quorvane: Cannot listen on 127.0.0.1, port ", 0), 0u)
        << second.err.str();

    // Keys other than Esc do nothing while waiting; Esc gives up, quietly, status 0.
    first.window.screenKey(vk::enter, Clock::now());
    first.window.screenKey(vk::f10, Clock::now());
    EXPECT_FALSE(first.closed);
    first.window.screenKey(vk::escape, Clock::now());
    EXPECT_TRUE(first.closed);
    EXPECT_FALSE(first.waitOver);
    EXPECT_EQ(first.window.exitStatus(), 0);
    EXPECT_EQ(first.err.str(), "");
    // No match ever began, so nothing was written to the replay.
    EXPECT_EQ(first.replay.text, "") << "no match, no replay";
}

TEST(OnlineWindow, TheCaptionInTheChosenLanguageStandardErrorInEnglish) {
    const std::uint16_t port = freePort();
    const std::string where = "127.0.0.1, порт " + std::to_string(port);
    Machine host(true, port, "127.0.0.1", Language::russian);
    // Even before start, the caption is in Russian.
    EXPECT_EQ(host.window.caption(), "Ожидание соперника");
    host.window.start(Clock::now());
    EXPECT_EQ(host.window.caption(), "Ожидание соперника: " + where + " (Esc — отмена)");

    // A second game on the same port cannot listen: its caption says so in Russian, its
    // standard error in English.
    Machine second(true, port, "127.0.0.1", Language::russian);
    // The failure to listen is reported inside start, with no update needed.
    second.window.start(Clock::now());
    EXPECT_TRUE(second.closed);
    // The Russian caption adds the same address and port, taken from where, in its own words.
    EXPECT_EQ(second.window.caption(), "Не удаётся ждать соединения (" + where +
                                           "): может быть, порт занят другой программой?");
    EXPECT_EQ(second.err.str(), "quorvane: Cannot listen on 127.0.0.1, port " +
                                    std::to_string(port) + ": is another program using it?\n");

    // The joiner's caption while it calls, and the words of the ends the match decides.
    Machine join(false, port, "127.0.0.1", Language::russian);
    // The joiner's caption is checked right after start, while it calls the host.
    join.window.start(Clock::now());
    EXPECT_EQ(join.window.caption(),
              "Соединение с 127.0.0.1:" + std::to_string(port) + " (Esc — отмена)");
    // A hand-made state with wins 5 and 2: the words read 5:2, the winner's count first.
    MatchState won;
    won.wins1 = 5;
    won.wins2 = 2;
    const Words& russian = wordsFor(Language::russian);
    // The 5s comes out as "5 с" in the silence text, and 56 as the frame whose check differed in
    // the desync text.
    EXPECT_EQ(onlineEndText(russian, net::OnlineEnd::matchOver, "", won, 1, 5s, 0),
              "Игрок 1 выиграл матч со счётом 5:2.");
    EXPECT_EQ(onlineEndText(russian, net::OnlineEnd::peerSilent, "", won, 1, 5s, 0),
              "От соперника ничего нет уже 5 с; матч остановлен.");
    EXPECT_EQ(onlineEndText(russian, net::OnlineEnd::desync, "", won, 1, 5s, 56),
              "Игры на двух машинах разошлись (не совпала проверка кадра 56); матч остановлен.");
}

TEST(OnlineWindow, EveryEndHasItsWords) {
    // With wins of 3 and 5, player 2 is the winner, and the text puts the winner's count first: "5
    // rounds to 3".
    MatchState won;
    won.wins1 = 3;
    won.wins2 = 5;
    using net::OnlineEnd;
    // Each case lists an end, the play message handed in and the English text expected.
    const struct {
        OnlineEnd end;
        std::string playMessage;
        std::string text;
    } cases[] = {
        {OnlineEnd::matchOver, "", "Player 2 has won the match, 5 rounds to 3."},
        {OnlineEnd::quitToMenu, "", "Player 1 has given the match up."},
        {OnlineEnd::peerLeft, "", "The other player has left the match."},
        {OnlineEnd::peerSilent, "",
         "Nothing has come from the other player for 5 seconds; the match has stopped."},
        {OnlineEnd::connectionLost, "",
         "The connection to the other player was lost; the match has stopped."},
        {OnlineEnd::desync, "",
         "The two machines no longer agree on the match (the check of frame 56 differs); the "
         "match has stopped."},
        {OnlineEnd::badPeer, "",
         "The other side keeps sending packets this game cannot accept; the match has stopped."},
        // The connection's own words win: the other machine found the desync.
        {OnlineEnd::desync, "The other machine found it.", "The other machine found it."},
        {OnlineEnd::noAnswer, "No answer from x:1.", "No answer from x:1."},
    };
    // Every case gets the same state, the player number 1 (shown as "Player 1" in the give-up
    // text), 5 seconds of silence and frame 56.
    for (const auto& c : cases)
        EXPECT_EQ(onlineEndText(wordsFor(Language::english), c.end, c.playMessage, won, 1,
                                std::chrono::seconds(5), 56),
                  c.text);
}

// The series after a won match, played at five times the speed (the time handed in runs
// faster than the clock; ENet on the loopback keeps up): the joiner's player drops a bomb at
// its feet every round, so the host's wins each match.
struct FastTime {
    // start is fixed when the FastTime is built. now() multiplies the real time since then by
    // five: 2 s of real time reads as start plus 10 s.
    net::Time start = Clock::now();
    // Calling it twice in a row can give two slightly different values.
    net::Time now() const { return start + (Clock::now() - start) * 5; }
};

// Deadlines are compared with fast time and updates are given fast time, but the bound is real
// time. The default of 40 s real time is 200 s of match time.
bool driveFast(const FastTime& time, std::initializer_list<Machine*> machines,
               const std::function<bool()>& done, std::chrono::seconds limit = 40s) {
    const net::Time end = Clock::now() + limit;
    while (Clock::now() < end) {
        for (Machine* m : machines)
            if (const auto next = m->window.nextDeadline(); next && *next <= time.now())
                m->window.update(time.now());
        if (done())
            return true;
        std::this_thread::sleep_for(1ms);
    }
    return false;
}

// Plays the match on until both machines are on the panel: the host starts each next round.
bool playToThePanel(const FastTime& time, Machine& host, Machine& join) {
    // The value-initialised time is far enough in the past that the first round-over gets its
    // Enter at once.
    net::Time lastEnter{};
    return driveFast(time, {&host, &join}, [&] {
        // Once the round is over, the host presses Enter at most once per 500 ms of fast time (100
        // ms real), giving each press time to take effect before the next.
        if (host.window.picture().screen == Screen::roundOver && time.now() - lastEnter > 500ms) {
            host.window.screenKey(vk::enter, time.now());
            lastEnter = time.now();
        }
        // Done only when both machines are between matches, that is, when both show the panel.
        return host.window.betweenMatches() && join.window.betweenMatches();
    });
}

// Matches a whole panel line exactly, not a part of one.
bool hasLine(const std::vector<std::string>& lines, const std::string& line) {
    return std::find(lines.begin(), lines.end(), line) != lines.end();
}

TEST(OnlineWindow, AWonMatchLeadsToRematchesKeptAndSwappedThenOneSideRefuses) {
    const Words& english = wordsFor(Language::english);
    const std::uint16_t port = freePort();
    FastTime time;
    Machine host(true, port), join(false, port);
    host.window.start(time.now());
    join.window.start(time.now());
    ASSERT_TRUE(driveFast(time, {&host, &join}, [&] { return playing(host) && playing(join); }));
    // The joiner's bomb is held and never released, so its player loses every round of every
    // match. That is how the score becomes 5:0 and the host's side wins every match.
    join.window.controlDown(OnlineWindow::keySet(1), Control::bomb);

    // Match 1: the panel on both, the series from each machine's side.
    ASSERT_TRUE(playToThePanel(time, host, join));
    EXPECT_TRUE(hasLine(host.window.panelLines(english), "Player 1 wins the match"));
    // 5:0 follows from the joiner's player losing each round to its own bomb.
    EXPECT_TRUE(hasLine(host.window.panelLines(english), "Score 5:0"));
    EXPECT_TRUE(hasLine(host.window.panelLines(english), "Series: you 1, the other player 0"));
    // Each machine counts the series from its own side, so the same 1:0 reads as "you 0" on the
    // joiner.
    EXPECT_TRUE(hasLine(join.window.panelLines(english), "Series: you 0, the other player 1"));
    // The caption offers R, S and Enter; the codes 0x52 and 0x53 used below are the letters R and
    // S.
    EXPECT_EQ(host.window.caption(), "R: rematch, S: rematch with sides swapped, Enter: menu");
    EXPECT_FALSE(host.closed || join.closed) << "the mode goes on";

    // Asked differently: the joiner to swap, the host to keep; the host's choice counts.
    join.window.screenKey(0x53, time.now());
    ASSERT_TRUE(driveFast(time, {&host, &join}, [&] {
        return hasLine(host.window.panelLines(english),
                       "The other player asks for a rematch with sides swapped.");
    }));
    EXPECT_TRUE(hasLine(join.window.panelLines(english),
                        "You ask for a rematch with sides swapped; waiting for the other player."));
    // The host keeps the sides, and the caption checks below show the host is still player 1: its
    // choice wins.
    host.window.screenKey(0x52, time.now());
    ASSERT_TRUE(driveFast(time, {&host, &join}, [&] { return playing(host) && playing(join); }));
    // The caption starts with the side (the round trip follows it).
    EXPECT_TRUE(host.window.caption().starts_with("Playing online as player 1"));
    EXPECT_TRUE(join.window.caption().starts_with("Playing online as player 2"));

    // Match 2, then both swap: the host plays player 2 in match 3.
    ASSERT_TRUE(playToThePanel(time, host, join));
    EXPECT_TRUE(hasLine(host.window.panelLines(english), "Series: you 2, the other player 0"));
    // Now both ask for a swap, so match 3 has the sides swapped.
    host.window.screenKey(0x53, time.now());
    join.window.screenKey(0x53, time.now());
    ASSERT_TRUE(driveFast(time, {&host, &join}, [&] { return playing(host) && playing(join); }));
    EXPECT_TRUE(host.window.caption().starts_with("Playing online as player 2"));
    EXPECT_TRUE(join.window.caption().starts_with("Playing online as player 1"));
    ASSERT_TRUE(playToThePanel(time, host, join));
    // Player 2 wins here because the host now plays player 2, and the joiner's player, now player
    // 1, still holds its bomb.
    EXPECT_TRUE(hasLine(host.window.panelLines(english), "Player 2 wins the match"));
    EXPECT_TRUE(hasLine(host.window.panelLines(english), "Series: you 3, the other player 0"));
    EXPECT_TRUE(hasLine(join.window.panelLines(english), "Series: you 0, the other player 3"));

    // The host asks for another; the joiner goes to the menu: it leaves without a word, the
    // host is told the rematch was refused.
    host.window.screenKey(0x52, time.now());
    join.window.screenKey(vk::enter, time.now());
    EXPECT_TRUE(join.closed);
    EXPECT_EQ(join.err.str(), "");
    ASSERT_TRUE(driveFast(time, {&host, &join}, [&] { return host.closed; }));
    // A refused rematch still ends with exit status 0 on both, as the loop below checks.
    EXPECT_EQ(host.err.str(), "quorvane: The other player has declined the rematch.\n");
    EXPECT_TRUE(
        hasLine(host.window.panelLines(english), "The other player has declined the rematch."));
    for (Machine* m : {&host, &join})
        EXPECT_EQ(m->window.exitStatus(), 0);

    // Three replays on each machine, each verified, the two machines' equal but the header.
    ASSERT_EQ(host.replay.files.size(), 3u);
    ASSERT_EQ(join.replay.files.size(), 3u);
    for (std::size_t i = 0; i < 3; ++i) {
        for (Machine* m : {&host, &join}) {
            const test::Verdict verdict = test::verifyText(m->replay.files[i]);
            EXPECT_EQ(verdict.status, 0) << "match " << i + 1 << verdict.out << verdict.err;
        }
        EXPECT_EQ(withoutHeader(host.replay.files[i]), withoutHeader(join.replay.files[i]))
            << "match " << i + 1;
        // Each match is compared with the next one, wrapping around: for i = 2 the third replay is
        // compared with the first. So no two consecutive matches are equal, from a different seed
        // each time.
        EXPECT_NE(withoutHeader(host.replay.files[i]),
                  withoutHeader(host.replay.files[(i + 1) % 3]))
            << "a new seed each match";
    }
    // Keeps only the player lines, which carry the sides and which one is this machine.
    const auto sides = [](const std::string& replay) {
        std::istringstream in(replay);
        std::string out;
        for (std::string line; std::getline(in, line);)
            if (line.rfind("# player", 0) == 0)
                out += line + "\n";
        return out;
    };
    // The second replay (match 2) keeps the original sides; the third (match 3) has them swapped.
    EXPECT_EQ(sides(host.replay.files[1]),
              "# player 1 online host (this machine)\n# player 2 online peer\n");
    EXPECT_EQ(sides(host.replay.files[2]),
              "# player 1 online peer\n# player 2 online host (this machine)\n");
    // The joiner marks itself as the peer, not the host, in its own file.
    EXPECT_EQ(sides(join.replay.files[2]),
              "# player 1 online peer (this machine)\n# player 2 online host\n");
}

TEST(OnlineWindow, AGameClosedOnThePanelIsToldAsLeft) {
    const Words& russian = wordsFor(Language::russian);
    const std::uint16_t port = freePort();
    FastTime time;
    // Only the joiner is in Russian, so the host's caption can be tested with playing(), while the
    // joiner's screen is checked directly.
    Machine host(true, port), join(false, port, "127.0.0.1", Language::russian);
    host.window.start(time.now());
    join.window.start(time.now());
    ASSERT_TRUE(driveFast(time, {&host, &join}, [&] {
        return playing(host) && join.window.picture().screen == Screen::battle;
    }));
    // Key set 2 this time; as before, the joiner's own player drops the bomb.
    join.window.controlDown(OnlineWindow::keySet(2), Control::bomb);
    ASSERT_TRUE(playToThePanel(time, host, join));
    EXPECT_TRUE(hasLine(join.window.panelLines(russian), "Серия: вы 0, соперник 1"));
    // The joiner asked for a rematch; then the host's window is closed.
    join.window.screenKey(0x52, time.now());
    // The host is closed on the real clock, not the fast one; from then on only the joiner is
    // driven.
    host.window.close(Clock::now());
    ASSERT_TRUE(driveFast(time, {&join}, [&] { return join.closed; }));
    EXPECT_EQ(join.err.str(), "quorvane: The other player has left the match.\n");
    EXPECT_EQ(join.window.caption(), "Соперник покинул матч");
    // The leave comes after a finished match, so the joiner reports exit status 0 rather than 1.
    EXPECT_EQ(join.window.exitStatus(), 0) << "after a won match, as choosing the menu";
    // The rematch the joiner asked for never began, so it has no replay of its own.
    EXPECT_EQ(join.replay.files.size(), 1u);
}

TEST(WatchWindow, TwoWatchersSeeTheMatchBehindItsPlayersAndKeepItsReplay) {
    const std::uint16_t port = freePort();
    Machine host(true, port), join(false, port);
    Watcher early(port), late(port);
    // The watcher, like a player, draws into one state from its help picture to the match; the
    // address is kept to check this below.
    const MatchState* picture = &early.window.picture();
    EXPECT_EQ(picture->screen, Screen::help) << "the help picture while it waits";
    host.window.start(Clock::now());
    // The early watcher starts before there is a joiner, so it first sees the host waiting.
    early.window.start(Clock::now());
    const std::string where = "127.0.0.1:" + std::to_string(port);
    ASSERT_TRUE(driveAll({&host}, {&early}, [&] {
        return early.window.caption() ==
               "Watching " + where + ": waiting for the host's match, Esc leaves";
    })) << early.window.caption();
    EXPECT_TRUE(early.window.waiting());
    // The watcher's keys steer nobody: Enter neither starts nor pauses anything.
    early.window.screenKey(vk::enter, Clock::now());
    join.window.start(Clock::now());
    ASSERT_TRUE(driveAll({&host, &join}, {&early}, [&] {
        // 40 host frames give the watcher time to be counted in the host's caption.
        return playing(host) && playing(join) && host.output.frames > 40;
    }));
    EXPECT_TRUE(std::regex_search(host.window.caption(), std::regex(", 1 watching$")))
        << host.window.caption();
    EXPECT_EQ(join.window.caption().find("watching"), std::string::npos)
        << "only the host counts its watchers";
    // One more arrives during the match.
    late.window.start(Clock::now());
    // The joiner's held left is recorded as "input 2 L", which the watchers' replays must carry
    // too.
    join.window.controlDown(OnlineWindow::keySet(2), Control::left);
    ASSERT_TRUE(driveAll({&host, &join}, {&early, &late}, [&] {
        // Wait until the host counts two watchers, the early one has drawn frames and the late one
        // has left its wait.
        return host.window.caption().find(", 2 watching") != std::string::npos &&
               early.output.frames > 20 && !late.window.waiting();
    })) << host.window.caption();
    for (Watcher* w : {&early, &late}) {
        EXPECT_TRUE(std::regex_match(
            w->window.caption(), std::regex("Watching " + where + " · match 1 · [0-9]+ s behind")))
            << w->window.caption();
        EXPECT_FALSE(w->window.waiting());
    }
    EXPECT_EQ(&early.window.picture(), picture);
    EXPECT_EQ(picture->screen, Screen::battle);
    // Numbers are only given after showNumbers(true).
    early.window.showNumbers(true);
    const std::optional<std::string> numbers = early.window.numbers(wordsFor(Language::english));
    ASSERT_TRUE(numbers);
    EXPECT_TRUE(std::regex_match(
        *numbers, std::regex("Frame [0-9]+ shown of [0-9]+ received · [0-9]+ s behind")))
        << *numbers;
    join.window.controlUp(OnlineWindow::keySet(2), Control::left);
    // The joiner pauses and the host gives up, as in the players-only test.
    join.window.screenKey(vk::escape, Clock::now());
    ASSERT_TRUE(
        driveAll({&host, &join}, {&early, &late}, [&] { return host.output.pauseBands > 0; }));
    host.window.screenKey(vk::f10, Clock::now());
    ASSERT_TRUE(
        driveAll({&host, &join}, {&early, &late}, [&] { return host.closed && join.closed; }));
    // The players are done, but the watchers trail by their behind setting and have not reached
    // the end yet.
    EXPECT_FALSE(early.closed) << "the watchers are still behind";
    // The host's games are over: its watchers get what they lack, then its farewell, while
    // its program shows the end.
    ASSERT_TRUE(driveAll({&host}, {&early, &late}, [&] { return early.closed && late.closed; }));
    host.window.close(Clock::now());
    join.window.close(Clock::now());

    const std::string played = withoutHeader(host.replay.text);
    for (Watcher* w : {&early, &late}) {
        EXPECT_EQ(w->window.exitStatus(), 0);
        EXPECT_EQ(w->err.str(), "quorvane: The games you watched are over.\n");
        EXPECT_EQ(w->window.caption(), "The games you watched are over");
        ASSERT_EQ(w->replay.files.size(), 1u);
        const test::Verdict verdict = test::verifyText(w->replay.text);
        EXPECT_EQ(verdict.status, 0) << verdict.out << verdict.err;
        // Apart from the header, every watcher's replay holds exactly the players' lines.
        EXPECT_EQ(withoutHeader(w->replay.text), played) << "the players' lines";
        EXPECT_EQ(w->replay.text.find("this machine"), std::string::npos)
            << "neither player is the watcher's";
        w->window.close(Clock::now());
        EXPECT_EQ(w->replay.closes, 1) << "the replay is ended once";
    }
    EXPECT_NE(played.find("input 2 L\n"), std::string::npos);
    // The match's own Enter on the menu, and no other: the watcher's went nowhere.
    EXPECT_EQ(played.find("down 13\n"), played.rfind("down 13\n"));
}

// The block ends the host and the first watcher, freeing the port before the lone watcher tries
// it.
TEST(WatchWindow, EscLeavesTheWaitAndNoAnswerIsTold) {
    const std::uint16_t port = freePort();
    {
        Machine host(true, port);
        Watcher watcher(port);
        host.window.start(Clock::now());
        watcher.window.start(Clock::now());
        ASSERT_TRUE(driveAll({&host}, {&watcher}, [&] {
            return host.window.caption().find(", 1 watching") != std::string::npos;
        })) << host.window.caption();
        watcher.window.screenKey(vk::escape, Clock::now());
        EXPECT_TRUE(watcher.closed) << "at once";
        // The close callback has already fired; close is still called, as the program calls it.
        watcher.window.close(Clock::now()); // as the program does: the farewell
        EXPECT_EQ(watcher.window.exitStatus(), 0);
        EXPECT_EQ(watcher.err.str(), "") << "nothing to tell";
        EXPECT_TRUE(watcher.replay.files.empty()) << "no match, no replay";
        // The host is driven alone until its caption drops the watcher count.
        ASSERT_TRUE(
            driveAll({&host}, {},
                     [&] { return host.window.caption().find("watching") == std::string::npos; }))
            << "the host counts it gone: " << host.window.caption();
        host.window.close(Clock::now());
    }
    // Nobody on the port.
    Watcher alone(port);
    // A 1500 ms limit to connect, so the failure arrives well within driveAll's 15 s.
    alone.window.options().connectLimit = 1500ms;
    alone.window.start(Clock::now());
    ASSERT_TRUE(driveAll({}, {&alone}, [&] { return alone.closed; }));
    EXPECT_EQ(alone.window.exitStatus(), 1);
    EXPECT_NE(alone.err.str().find("quorvane: "), std::string::npos);
    // The error stream carries exactly the window's own English end text with the program prefix.
    EXPECT_EQ(alone.err.str(),
              "quorvane: " + alone.window.endText(wordsFor(Language::english)) + "\n");
}

// The players and the watchers on the fast clock: the host starts each next round.
bool playToThePanelWatched(const FastTime& time, Machine& host, Machine& join, Watcher& watcher,
                           const std::function<void()>& each = {}) {
    // Same loop as playToThePanel, but it also steps the watcher and runs each once per pass, so a
    // caller can sample the watcher's caption as it changes.
    net::Time lastEnter{};
    const net::Time end = Clock::now() + 40s;
    while (Clock::now() < end) {
        for (Machine* m : {&host, &join})
            if (const auto next = m->window.nextDeadline(); next && *next <= time.now())
                m->window.update(time.now());
        if (const auto next = watcher.window.nextDeadline(); next && *next <= time.now())
            watcher.window.update(time.now());
        // An empty each is skipped.
        if (each)
            each();
        // Same Enter spacing as playToThePanel: at most once per 500 ms of fast time.
        if (host.window.picture().screen == Screen::roundOver && time.now() - lastEnter > 500ms) {
            host.window.screenKey(vk::enter, time.now());
            lastEnter = time.now();
        }
        if (host.window.betweenMatches() && join.window.betweenMatches())
            return true;
        std::this_thread::sleep_for(1ms);
    }
    return false;
}

TEST(WatchWindow, ARematchWithTheSidesSwappedIsWatchedAsMatchTwoWithAReplayOfItsOwn) {
    const std::uint16_t port = freePort();
    FastTime time;
    Machine host(true, port), join(false, port);
    Watcher watcher(port);
    host.window.start(time.now());
    watcher.window.start(time.now());
    join.window.start(time.now());
    // The joiner's bomb is held throughout, so both matches end without any further input.
    join.window.controlDown(OnlineWindow::keySet(1), Control::bomb);
    std::vector<std::string> captions;
    // Records a caption only when it differs from the last one recorded, giving the watcher's
    // captions in order.
    const auto noteCaption = [&] {
        if (captions.empty() || captions.back() != watcher.window.caption())
            captions.push_back(watcher.window.caption());
    };
    ASSERT_TRUE(playToThePanelWatched(time, host, join, watcher, noteCaption));
    // Both ask for a swap, so match 2 has the host as player 2.
    host.window.screenKey(0x53, time.now());
    join.window.screenKey(0x53, time.now());
    // The choices cross the network before the next match starts on both machines.
    const net::Time rematchBy = Clock::now() + 10s;
    // Only the players are driven until both are playing; the watcher is not updated and catches
    // up during the second match.
    while ((host.window.status() != net::OnlineStatus::playing ||
            join.window.status() != net::OnlineStatus::playing) &&
           Clock::now() < rematchBy) {
        for (Machine* m : {&host, &join})
            if (const auto next = m->window.nextDeadline(); next && *next <= time.now())
                m->window.update(time.now());
        std::this_thread::sleep_for(1ms);
    }
    ASSERT_EQ(host.window.status(), net::OnlineStatus::playing);
    ASSERT_EQ(join.window.status(), net::OnlineStatus::playing);
    ASSERT_TRUE(playToThePanelWatched(time, host, join, watcher, noteCaption));
    // Both go to the menu: the host's games are over.
    host.window.screenKey(vk::enter, time.now());
    join.window.screenKey(vk::enter, time.now());
    const net::Time end = Clock::now() + 20s;
    // Only the host and the watcher are driven until the watcher is let go, on the fast clock, for
    // at most 20 s of real time.
    while (!watcher.closed && Clock::now() < end) {
        if (const auto next = host.window.nextDeadline(); next && *next <= time.now())
            host.window.update(time.now());
        if (const auto next = watcher.window.nextDeadline(); next && *next <= time.now())
            watcher.window.update(time.now());
        noteCaption();
        std::this_thread::sleep_for(1ms);
    }
    ASSERT_TRUE(watcher.closed) << "the watcher is let go once the host's games are over";
    EXPECT_EQ(watcher.err.str(), "quorvane: The games you watched are over.\n")
        << "a series of two matches ends as one match does";

    // The caption went from match 1 to match 2.
    const auto saw = [&](const std::string& pattern) {
        return std::any_of(captions.begin(), captions.end(), [&](const std::string& c) {
            return std::regex_match(c, std::regex(pattern));
        });
    };
    EXPECT_TRUE(saw("Watching 127\\.0\\.0\\.1:[0-9]+ · match 1 · [0-9]+ s behind"));
    EXPECT_TRUE(saw("Watching 127\\.0\\.0\\.1:[0-9]+ · match 2 · [0-9]+ s behind"));

    // A replay for each match, each the players' but for the header.
    ASSERT_EQ(watcher.replay.files.size(), 2u);
    ASSERT_EQ(host.replay.files.size(), 2u);
    for (std::size_t i = 0; i < 2; ++i) {
        const test::Verdict verdict = test::verifyText(watcher.replay.files[i]);
        EXPECT_EQ(verdict.status, 0) << "match " << i + 1 << verdict.out << verdict.err;
        // Apart from the header, each of the watcher's replays equals the host's replay of the
        // same match.
        EXPECT_EQ(withoutHeader(watcher.replay.files[i]), withoutHeader(host.replay.files[i]))
            << "match " << i + 1;
    }
    // Counts lines starting with "tick" that follow a newline; a tick on the very first line would
    // not be counted. Each search starts one past the last hit.
    const auto ticks = [](const std::string& replay) {
        std::size_t n = 0;
        for (std::size_t at = replay.find("\ntick"); at != std::string::npos;
             at = replay.find("\ntick", at + 1))
            ++n;
        return n;
    };
    // More than 20 ticks shows the second match was played on, not only started.
    EXPECT_GT(ticks(watcher.replay.files[1]), 20u)
        << "the second match was played, not only begun";
    EXPECT_NE(watcher.replay.files[1].find("# player 1 online peer"), std::string::npos)
        << "the host plays player 2 in the match swapped: " << watcher.replay.files[1];
    EXPECT_NE(watcher.replay.files[1].find("# player 2 online host"), std::string::npos);
    // Closing after the games are over does not close a replay again: two closes, one per match.
    watcher.window.close(time.now());
    EXPECT_EQ(watcher.replay.closes, 2);
}

} // namespace
} // namespace quorvane::app
