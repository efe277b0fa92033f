#include "app/local_match_mode.h"

#include "net/protocol.h"

#include <chrono>
#include <optional>
#include <utility>

namespace quorvane::app {

namespace {

// The computer player's level of the same name.
ai::Level aiLevel(settings::ComputerLevel level) {
    ai::Level named = ai::Level::normal;
    ai::parseLevel(settings::computerLevelName(level), named);
    return named;
}

constexpr std::uint16_t keyR = 0x52; // the rematch on the result panel

} // namespace

LocalMatchMode::LocalMatchMode(ModeHost& host)
    : host_(host), replayFiles_(replayFolder(), host.err(), host.settings().replaysKeep),
      recorder_({random_, host.sound(), host.timerSwitches(), *this, *this}, replayFiles_),
      update_(host.settings().updateCheck,
              UpdatePrompt::Hooks{
                  [&host](std::function<void()> work) { host.post(std::move(work)); },
                  [this] { return screens_.st.screen != Screen::battle && host_.running(); },
                  [&host](const char* what) { host.mark(what); }, ownExecutable,
                  [&host](std::string text) { host.notify(std::move(text)); },
                  [&host]() -> const Words& { return host.words(); }}),
      menu_(host.settings().computerLevel,
            MenuPage::Callbacks{[this](MenuEntry entry) { menuChosen(entry); },
                                [this](settings::ComputerLevel level) {
                                    host_.settings().computerLevel = level;
                                    host_.settingsWriter().saveComputerLevel(level);
                                }}),
      help_(host.keys(), keyName, HelpPage::Callbacks{[this] { show(Shown::menu); }}),
      online_(OnlinePage::Callbacks{
          [this](const net::Endpoint& at) {
              lookForGames(false);
              host_.visit(ModeChoice{ModeChoice::Kind::online, {}, true, at, {}});
          },
          [this](const net::Endpoint& at) {
              lookForGames(false);
              host_.visit(
                  ModeChoice{ModeChoice::Kind::online, {}, false, at, std::exchange(joining_, {})});
          },
          [this] { show(Shown::menu); }, [this](bool on) { takeText(on); },
          [this](const net::Endpoint& at) {
              lookForGames(false);
              host_.visit(ModeChoice{ModeChoice::Kind::watch, {}, false, at, {}});
          },
          [this](const std::string& entry) { joining_ = entry; },
          [this](const std::vector<std::string>& recent) {
              host_.settings().recentGames = recent;
              host_.settingsWriter().saveRecentGames(recent);
          }}) {
    lookout_.next = [this]() -> std::optional<TimerSchedule::time_point> { return nextLook_; };
    lookout_.run = [this] { lookAgain(); };
    // The menu offers again what was last played: two players or the computer.
    if (host.settings().computerPlays)
        menu_.select(MenuEntry::computer);
    recorder_.attach(screens_);
    replayFiles_.onFailure([&host] { host.notify(host.words()(Word::noticeReplayNotWritten)); });
    // The menu screen with entry 1 selected.
    screens_.openMenu();
}

void LocalMatchMode::begin() {}

void LocalMatchMode::started() {
    // The window's first activation, now that it shows: it starts the update check, in the
    // next pass of the loop.
    host_.post([this] { screens_.windowActivated(); });
}

void LocalMatchMode::resumed() {
    // Back from a replay or an online match: the page it was visited from.
    show(shown_);
    host_.drawing().drawMenuOrHelp();
}

Page* LocalMatchMode::page() {
    return const_cast<Page*>(std::as_const(*this).page());
}

const Page* LocalMatchMode::page() const {
    if (screens_.st.screen != Screen::menu)
        return nullptr;
    switch (shown_) {
    case Shown::menu:
        break;
    case Shown::online:
        return &online_;
    case Shown::replays:
        if (replays_)
            return replays_.get();
        break;
    case Shown::options:
        if (options_)
            return options_.get();
        break;
    case Shown::help:
        return &help_;
    }
    return &menu_;
}

void LocalMatchMode::show(Shown which) {
    shown_ = which;
    lookForGames(which == Shown::online);
    switch (which) {
    case Shown::online:
        // A game joined on a visit went to the settings' list.
        online_.setRecent(host_.settings().recentGames);
        online_.shown();
        break;
    case Shown::help:
        help_.showFirstPage();
        break;
    case Shown::menu:
        menu_.setLevel(host_.settings().computerLevel);
        break;
    case Shown::replays:
        // Read anew each time: a match or a deletion may have changed the folder.
        if (replays_)
            replays_->refresh();
        else
            replays_ =
                std::make_unique<ReplaysPage>(replayFolder(), static_cast<ReplaysPageHost&>(*this));
        break;
    case Shown::options:
        // Each visit starts from the settings as they are, in the language shown.
        options_ = std::make_unique<OptionsPage>(host_.settings(), host_.settingsWriter(),
                                                 static_cast<OptionsEffects&>(*this),
                                                 host_.words().language());
        break;
    }
}

void LocalMatchMode::watch(const std::string& path) {
    host_.visit(ModeChoice{ModeChoice::Kind::replay, path, false, {}, {}});
}

void LocalMatchMode::lookForGames(bool on) {
    if (!on) {
        browser_.reset();
        return;
    }
    if (browser_)
        return;
    std::string error;
    browser_ = net::DiscoveryBrowser::open({}, error);
    if (!browser_) {
        // The page still hosts and joins by a code or an address.
        if (!lookFailureTold_)
            host_.err() << "quorvane: cannot look for games on this network: " << error
                        << std::endl;
        lookFailureTold_ = true;
        return;
    }
    nextLook_ = nextRequest_ = host_.timers().now();
}

void LocalMatchMode::lookAgain() {
    constexpr std::chrono::milliseconds lookEvery{100}, askEvery{1000}, forgetAfter{3500};
    const TimerSchedule::time_point now = host_.timers().now();
    nextLook_ = now + lookEvery;
    if (!browser_)
        return;
    if (now >= nextRequest_) {
        browser_->sendRequest(now);
        nextRequest_ = now + askEvery;
    }
    browser_->poll(now);
    // A game not heard from for a while has gone (found by another, or given up).
    std::vector<LanGame> games;
    for (const net::FoundGame& found : browser_->games())
        if (now - found.lastHeard < forgetAfter && found.protocol == net::protocolVersion)
            games.push_back({found.hostName, found.endpoint, found.roundTrip});
    if (games != online_.games()) {
        online_.setGames(std::move(games));
        if (page() == &online_)
            host_.overlayChanged();
    }
}

void LocalMatchMode::takeText(bool on) {
    host_.takeText(on);
}

void LocalMatchMode::pageKey(const KeyInput& input) {
    Page* shownPage = page();
    if (!shownPage)
        return;
    shownPage->key(input);
    // The page may have started a match (the screens draw it) or left for another page.
    if (page())
        host_.overlayChanged();
    updateCaption();
}

void LocalMatchMode::text(const std::string& typed) {
    if (Page* shownPage = page()) {
        shownPage->text(typed);
        host_.overlayChanged();
    }
}

void LocalMatchMode::menuChosen(MenuEntry entry) {
    switch (entry) {
    case MenuEntry::twoPlayers:
        startMatch(false);
        break;
    case MenuEntry::computer:
        startMatch(true);
        break;
    case MenuEntry::online:
        show(Shown::online);
        break;
    case MenuEntry::replays:
        show(Shown::replays);
        break;
    case MenuEntry::options:
        show(Shown::options);
        break;
    case MenuEntry::help:
        show(Shown::help);
        break;
    case MenuEntry::exit:
        host_.requests().closeWindow();
        break;
    }
}

void LocalMatchMode::startMatch(bool computer) {
    settings::Settings& settings = host_.settings();
    if (settings.computerPlays != computer) {
        settings.computerPlays = computer;
        host_.settingsWriter().saveComputerPlays(computer);
    }
    screenKey(vk::enter);
}

void LocalMatchMode::key(const KeyInput& input) {
    if (!input.down) {
        if (input.control)
            screens_.controlUp(controlledPlayer(input.control->player), input.control->control,
                               InputSource::keyboard);
        return;
    }
    // While the update check's question is open the window takes no keys, as under a modal
    // box. (Releases still go through: a key let go meanwhile must not stay held.)
    if (update_.open())
        return;
    if (const Page* shownPage = page()) {
        if (!shownPage->takesEveryKey() && host_.windowKey(input))
            return;
        pageKey(input);
        return;
    }
    if (host_.windowKey(input))
        return;
    // Held keys repeat as further presses, which the screens want.
    if (input.control)
        screens_.controlDown(controlledPlayer(input.control->player), input.control->control,
                             InputSource::keyboard);
    // On the result panel, R: a rematch (a held R does not start match after match).
    if (input.screenKey == keyR && decided()) {
        if (!input.repeat)
            rematch();
    } else if (input.screenKey != 0) {
        screenKey(input.screenKey);
    }
    update_.askWhenFree(); // the key may have left the battle
    updateCaption();
}

int LocalMatchMode::controlledPlayer(int player) const {
    // Against the computer, both key sets and every pad play player 1.
    return host_.settings().computerPlays ? 1 : player;
}

void LocalMatchMode::screenKey(std::uint16_t code) {
    const MatchState& st = screens_.st;
    if (st.screen == Screen::menu && st.menuItem == 1 && code == vk::enter) {
        // A match begins: player 2 is a fresh computer player (its replay names it), or the
        // keys'.
        computer_.reset();
        const settings::Settings& settings = host_.settings();
        if (settings.computerPlays) {
            const auto seed = static_cast<std::uint64_t>(
                std::chrono::steady_clock::now().time_since_epoch().count());
            computer_ = std::make_unique<ComputerSource>(2, aiLevel(settings.computerLevel), seed);
        }
        screens_.setSource(2, computer_.get());
        matchStart_ = host_.timers().now();
    }
    // The keys the screens act on go through the recorder, so that a replay holds them;
    // the players' controls are written by the recorder as they are held at each tick. (On
    // the screens' menu the pages take every key: only a match's start comes this way.)
    if (code == vk::enter || code == vk::escape || code == vk::f10)
        recorder_.screenKeyDown(code);
}

void LocalMatchMode::pauseAsWithEscape() {
    // As Esc in a battle, and written as Esc in its replay.
    if (screens_.st.screen == Screen::battle)
        recorder_.screenKeyDown(vk::escape);
}

bool LocalMatchMode::decided() const {
    const MatchState& st = screens_.st;
    return st.screen == Screen::roundOver && (st.wins1 == 5 || st.wins2 == 5);
}

void LocalMatchMode::drawRoundBanner(Banner banner) {
    // The rounds are counted before the banner is drawn: this one may be the match's last.
    if (decided()) {
        const MatchState& st = screens_.st;
        MatchResult result;
        result.winner = st.wins1 == 5 ? 1 : 2;
        result.computerWon = result.winner == 2 && computer_ != nullptr;
        result.winnerWins = result.winner == 1 ? st.wins1 : st.wins2;
        result.loserWins = result.winner == 1 ? st.wins2 : st.wins1;
        result.took =
            std::chrono::duration_cast<std::chrono::seconds>(host_.timers().now() - matchStart_);
        result_ = result;
    }
    host_.drawing().drawRoundBanner(banner);
}

std::optional<MatchResult> LocalMatchMode::result() const {
    return decided() ? result_ : std::nullopt;
}

bool LocalMatchMode::hasOverlay() const {
    return page() || result().has_value();
}

void LocalMatchMode::drawOverlay(Picture& picture, const OverlayArt& art) const {
    if (const Page* shownPage = page())
        shownPage->draw(picture, art);
    else if (const std::optional<MatchResult> shown = result())
        drawResultPanel(picture, art.font, resultLines(*shown, art.words));
}

std::optional<std::string> LocalMatchMode::caption() const {
    if (page() == &help_)
        return help_.caption(host_.words());
    if (screens_.st.screen != Screen::roundOver)
        return std::nullopt;
    return host_.words()(decided() ? Word::resultKeys : Word::roundNextCaption);
}

void LocalMatchMode::updateCaption() {
    std::optional<std::string> now = caption();
    if (now == shownCaption_)
        return;
    shownCaption_ = std::move(now);
    host_.captionChanged();
}

void LocalMatchMode::rematch() {
    // As a player would: Enter to the menu (the end of this match's replay), then Enter on the
    // menu's first entry with the same opponent (a new match, a new replay).
    screenKey(vk::enter);
    if (screens_.st.screen == Screen::menu && screens_.st.menuItem == 1)
        screenKey(vk::enter);
}

void LocalMatchMode::focusLost() {
    // Nobody plays a battle in a window they cannot see: it pauses, as with Esc.
    pauseAsWithEscape();
    update_.askWhenFree();
}

void LocalMatchMode::timerFired(TimerId timer) {
    recorder_.timerFired(timer);
    update_.askWhenFree(); // the round result leaves the battle
    updateCaption();
}

void LocalMatchMode::padScreenKey(std::uint16_t key) {
    if (update_.open())
        return; // as for the keyboard: nothing while the question is open
    if (page()) {
        KeyInput input;
        input.down = true;
        input.screenKey = key;
        pageKey(input);
        return;
    }
    screenKey(key);
    update_.askWhenFree();
    updateCaption();
}

void LocalMatchMode::padControl(int player, Control control, bool down) {
    if (!down) {
        screens_.controlUp(controlledPlayer(player), control, InputSource::pad);
        return;
    }
    if (update_.open())
        return;
    // On the result panel a pad's bomb button asks for the rematch (Start, as Enter, leads to
    // the menu).
    if (control == Control::bomb && decided()) {
        rematch();
        update_.askWhenFree();
        updateCaption();
        return;
    }
    screens_.controlDown(controlledPlayer(player), control, InputSource::pad);
}

void LocalMatchMode::padUnplugged(int) {
    // The player can no longer move: the battle waits for them, as with Esc.
    pauseAsWithEscape();
    update_.askWhenFree();
}

int LocalMatchMode::finish() {
    // A match being played ends its replay here; a request in flight or a box still open
    // must not hold up the end.
    recorder_.finish();
    update_.stop();
    return 0;
}

} // namespace quorvane::app
