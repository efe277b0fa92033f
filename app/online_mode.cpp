#include "app/online_mode.h"

#include "app/options.h"
#include "app/result_panel.h"

#include "app/notices.h"
#include "settings/settings.h"
#include <algorithm>

#include <utility>

static_assert(quorvane::settings::autoInputDelay == quorvane::net::autoInputDelay);

namespace quorvane::app {

namespace {

net::Time now() {
    return TimerSchedule::clock::now();
}

// A host on the loopback address plays with this machine alone: nobody outside is asked.
bool onLoopback(const std::string& host) {
    return host == "localhost" || host.rfind("127.", 0) == 0;
}

// The wait's news, while it waits: the router's, and the requests of the games looking for one,
// whose round trip counts the time a request waits here to be answered (a joiner's list shows
// it), so they are read often.
constexpr std::chrono::milliseconds lookEvery{20};

} // namespace

OnlineMode::OnlineMode(ModeHost& host, bool hosting, const net::Endpoint& endpoint,
                       std::string recentEntry)
    : host_(host), replayFiles_(replayFolder(), host.err(), host.settings().replaysKeep),
      online_(hosting, endpoint, host.settings().inputDelay,
              OnlineWindow::Outputs{
                  host.sound(), host.drawing(), replayFiles_, host.err(),
                  [&host](std::function<void()> work) { host.post(std::move(work)); },
                  [&host] { host.captionChanged(); }, [&host] { host.quit(); },
                  [&host] {
                      host.painter().showWaiting(false);
                      host.painter().drawMenuOrHelp();
                  },
                  ownExecutable, host.words().language(), [this] { rememberJoined(); }}),
      deadline_{[this] {
                    std::optional<net::Time> next = online_.nextDeadline();
                    if (waitingForPlayer())
                        next = next ? std::min(*next, nextLook_) : nextLook_;
                    return next;
                },
                [this] { update(); }},
      hosting_(hosting), port_(endpoint.port), openToTheWorld_(!onLoopback(endpoint.host)),
      recentEntry_(std::move(recentEntry)) {
    replayFiles_.onFailure([&host] { host.notify(host.words()(Word::noticeReplayNotWritten)); });
}

void OnlineMode::rememberJoined() {
    // The host welcomed us: the game goes first among the recent ones (a text typed with a
    // mistake never gets this far).
    if (recentEntry_.empty())
        return;
    settings::Settings& settings = host_.settings();
    std::vector<std::string> recent = settings::withRecentGame(settings.recentGames, recentEntry_);
    recentEntry_.clear();
    if (recent == settings.recentGames)
        return;
    settings.recentGames = std::move(recent);
    host_.settingsWriter().saveRecentGames(settings.recentGames);
}

void OnlineMode::begin() {
    host_.painter().showWaiting(true);
}

void OnlineMode::started() {
    online_.start(now());
    if (!hosting_ || !openToTheWorld_)
        return;
    router_ = std::make_unique<net::PortMapper>(net::PortMapperOptions{port_});
    std::string error;
    discovery_ = net::DiscoveryResponder::open(
        net::HostAdvert{net::thisMachineName(), port_, net::protocolVersion, versionText}, {},
        error);
    if (!discovery_)
        host_.err() << "quorvane: games on this network cannot find this one: " << error
                    << std::endl;
    waiting_.port = port_;
    for (const net::LocalAddress& address : net::localAddresses())
        waiting_.localAddresses.push_back(address.address);
    nextLook_ = now();
    watchTheWait(now());
}

void OnlineMode::update() {
    online_.update(now());
    watchTheWait(now());
    panelChanged();
}

bool OnlineMode::waitingForPlayer() const {
    const net::OnlineStatus status = online_.status();
    return hosting_ && openToTheWorld_ &&
           (status == net::OnlineStatus::waitingForPeer || status == net::OnlineStatus::connecting);
}

void OnlineMode::watchTheWait(net::Time at) {
    if (!hosting_ || !openToTheWorld_ || at < nextLook_)
        return;
    nextLook_ = at + lookEvery;
    const HostWaiting before = waiting_;
    const bool waiting = waitingForPlayer();
    waiting_.joining = online_.status() == net::OnlineStatus::connecting;
    waiting_.spectators = online_.spectators();
    if (router_) {
        waiting_.router = router_->status();
        const net::MappingStatus& router = *waiting_.router;
        if (!codeTold_ && router.phase == net::MappingPhase::open) {
            codeTold_ = true;
            host_.err() << "quorvane: join code "
                        << joinCodeOf(router.publicAddress, router.publicPort)
                        << " (internet address " << router.publicAddress << ':' << router.publicPort
                        << ", forwarded by the router)" << std::endl;
        } else if (!codeTold_ && router.phase == net::MappingPhase::failed) {
            codeTold_ = true;
            host_.err() << "quorvane: the router did not forward UDP port " << port_ << ": "
                        << net::mappingFailureText(router.failure)
                        << "; forward it by hand or play over a VPN" << std::endl;
            for (const std::string& address : waiting_.localAddresses)
                host_.err() << "quorvane: on this network, join at " << address << ':' << port_
                            << " (join code " << joinCodeOf(address, port_) << ')' << std::endl;
        }
    }
    // Once a player has come, the network's lookers get no more answers.
    if (discovery_ && waiting)
        discovery_->poll(at);
    else
        discovery_.reset();
    if (!(waiting_ == before) && waiting)
        host_.overlayChanged();
}

bool OnlineMode::hasOverlay() const {
    return waitingForPlayer() || !panel_.empty() ||
           online_.qualityDetails(host_.words()).has_value();
}

void OnlineMode::panelChanged() {
    std::vector<std::string> lines = online_.panelLines(host_.words());
    if (lines == panel_)
        return;
    panel_ = std::move(lines);
    host_.overlayChanged();
}

void OnlineMode::drawOverlay(Picture& picture, const OverlayArt& art) const {
    if (waitingForPlayer())
        drawHostPanel(picture, art.font, hostPanelLines(waiting_, art.words));
    else if (!panel_.empty())
        drawResultPanel(picture, art.font, panel_);
    // Tab held: the connection's numbers at the foot, over the rest.
    if (const std::optional<std::string> details = online_.qualityDetails(art.words))
        drawNotice(picture, art.font, *details);
}

void OnlineMode::key(const KeyInput& input) {
    // Both key sets steer the local player; Esc, Enter and F10 go to both machines.
    if (input.down && host_.windowKey(input))
        return;
    if (input.key == SDL_SCANCODE_TAB && !input.repeat) {
        online_.showQuality(input.down);
        if (host_.painter().present)
            host_.painter().present();
    }
    if (input.control) {
        const int source = OnlineWindow::keySet(input.control->player);
        if (input.down)
            online_.controlDown(source, input.control->control);
        else
            online_.controlUp(source, input.control->control);
    }
    // A held key chooses nothing on the panel after a match (Enter held past the last banner).
    if (input.down && !(input.repeat && online_.betweenMatches()))
        online_.screenKey(input.screenKey, now());
    update();
}

void OnlineMode::focusLost() {
    // Tab's release goes to another window.
    online_.showQuality(false);
}

void OnlineMode::timerFired(TimerId timer) {
    // The window's timers only draw the first picture; the match has frames of its own.
    if (timer == TimerId::startup)
        host_.finishStartup();
}

void OnlineMode::padScreenKey(std::uint16_t key) {
    online_.screenKey(key, now());
    update();
}

void OnlineMode::padControl(int player, Control control, bool down) {
    // After a won match the bomb button asks for a rematch.
    if (down && control == Control::bomb)
        online_.padBomb(now());
    // Either pad steers the local player.
    if (down)
        online_.controlDown(OnlineWindow::pad(player), control);
    else
        online_.controlUp(OnlineWindow::pad(player), control);
    update();
}

int OnlineMode::finish() {
    // A farewell owed is given here, a second at most.
    online_.close(now());
    // The router's mapping goes with the mode (a few seconds at most).
    discovery_.reset();
    router_.reset();
    return online_.exitStatus();
}

} // namespace quorvane::app
