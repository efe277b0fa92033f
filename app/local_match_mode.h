// A match on this machine: two players on the keys and pads, or one against the computer; and
// the game's home: the pages over the screens' menu (the main menu, the online screen, the
// replays, the options, the help), from which the player starts a match or visits a replay or
// an online match. The screens, and so every replay, never see the pages: a match starts as
// Enter on the screens' first entry. The mode owns the screens, the recorder that writes every
// match to the replay folder, the computer player's life, the match's end (the result panel over
// the last banner, Enter to the menu, R or a pad's bomb button for a rematch; a round's banner says
// in the caption that Enter goes on), and the update check's question, which waits until the player
// is free.
#pragma once

#include "app/help_page.h"
#include "app/menu_page.h"
#include "app/mode.h"
#include "app/online_page.h"
#include "app/options_page.h"
#include "app/replays_page.h"
#include "app/result_panel.h"
#include "app/update_prompt.h"
#include "controls/computer_source.h"
#include "net/discovery.h"
#include "replay/replay_folder.h"
#include "replay/replay_recorder.h"
#include "rules/random.h"

#include <memory>

namespace quorvane::app {

class LocalMatchMode final : public Mode,
                             private AppRequests,
                             private ScreenDrawing,
                             private ReplaysPageHost,
                             private OptionsEffects {
  public:
    explicit LocalMatchMode(ModeHost& host);

    const MatchState& picture() const override { return screens_.st; }
    void begin() override;
    void started() override;
    void resumed() override;
    void key(const KeyInput& input) override;
    void text(const std::string& typed) override;
    void focusLost() override;
    void timerFired(TimerId timer) override;
    int finish() override;
    std::optional<std::string> caption() const override;
    bool hasOverlay() const override;
    // While the online screen is shown: the games on this network are looked for.
    const LoopDeadline* deadline() override { return browser_ ? &lookout_ : nullptr; }
    void drawOverlay(Picture& picture, const OverlayArt& art) const override;

    // The pages over the screens' menu; the one shown while the screens stand there.
    enum class Shown { menu, online, replays, options, help };
    Shown shown() const { return shown_; }
    const MenuPage& menu() const { return menu_; }

    // The decided match's result while its last banner is shown; nothing otherwise.
    std::optional<MatchResult> result() const;

    void padScreenKey(std::uint16_t key) override;
    void padControl(int player, Control control, bool down) override;
    void padUnplugged(int player) override;

  private:
    // What the screens ask of the program.
    void closeWindow() override { host_.requests().closeWindow(); }
    void prepareSounds() override { host_.requests().prepareSounds(); }
    void checkForUpdate() override { update_.start(); }

    // What the screens draw, on its way to the painter: the last round's banner of a match
    // takes the result panel with it.
    void drawHeader() override { host_.drawing().drawHeader(); }
    void composeFrame() override { host_.drawing().composeFrame(); }
    void drawRoundBanner(Banner banner) override;
    void drawMenuOrHelp() override { host_.drawing().drawMenuOrHelp(); }
    void drawPauseBand() override { host_.drawing().drawPauseBand(); }

    // The replays page's and the options page's requests.
    void watch(const std::string& path) override;
    void back() override { show(Shown::menu); }
    void setComputerLevel(settings::ComputerLevel level) override { menu_.setLevel(level); }
    void setLanguage(Language language) override { options().setLanguage(language); }
    void keysChanged(const decltype(settings::Settings::keys)& names) override {
        options().keysChanged(names);
    }
    std::vector<std::string> connectedPads() const override {
        return host_.programOptions().connectedPads();
    }
    void padsChanged(const std::array<std::string, 2>& pads) override {
        options().padsChanged(pads);
    }
    void setVolume(int volume, bool mute) override { options().setVolume(volume, mute); }
    int windowScale() const override { return host_.programOptions().windowScale(); }
    int largestScale() const override { return host_.programOptions().largestScale(); }
    void setScale(int scale) override { options().setScale(scale); }
    void setFullscreen(bool on) override { options().setFullscreen(on); }
    void setFit(settings::WindowFit fit) override { options().setFit(fit); }
    void setReplaysKept(int keep) override { replayFiles_.setKeep(keep); }
    OptionsEffects& options() { return host_.programOptions(); }

    void screenKey(std::uint16_t code);
    int controlledPlayer(int player) const;
    // The page shown, while the screens stand on their menu; nothing during a match.
    Page* page();
    const Page* page() const;
    void show(Shown which);
    // A press on the page shown, and the picture and caption after it.
    void pageKey(const KeyInput& input);
    void menuChosen(MenuEntry entry);
    // A match begins as Enter on the screens' first entry, against the computer or not.
    void startMatch(bool computer);
    void takeText(bool on);
    // The online screen's look for games on this network: begun when it shows, ended when
    // it goes (or a match is visited).
    void lookForGames(bool on);
    void lookAgain();
    void pauseAsWithEscape();
    bool decided() const;
    void rematch();
    // Tells the app when the caption's words change with the screen.
    void updateCaption();

    ModeHost& host_;
    SystemRandom random_; // seeded from the clock: every run deals new arenas
    // Every match is recorded: the screens take their draws and send their requests through
    // the recorder, and the mode hands it their events.
    ReplayFiles replayFiles_;
    ReplayRecorder recorder_;
    Screens screens_{recorder_.ports()};
    // A new computer player for every match while player 2 is the computer's (the menu's
    // choice, settings().computerPlays).
    std::unique_ptr<ComputerSource> computer_;
    UpdatePrompt update_;
    // The match's first Enter, and its result once decided.
    TimerSchedule::time_point matchStart_{};
    std::optional<MatchResult> result_;
    std::optional<std::string> shownCaption_;
    Shown shown_ = Shown::menu;
    MenuPage menu_;
    HelpPage help_;
    OnlinePage online_;
    std::unique_ptr<net::DiscoveryBrowser> browser_;
    LoopDeadline lookout_;
    TimerSchedule::time_point nextLook_{};
    TimerSchedule::time_point nextRequest_{};
    bool lookFailureTold_ = false;
    std::string joining_; // the recent entry of the game the online screen joins
    // Made when first shown: the replays are read then, the options from the settings then.
    std::unique_ptr<ReplaysPage> replays_;
    std::unique_ptr<OptionsPage> options_;
};

} // namespace quorvane::app
