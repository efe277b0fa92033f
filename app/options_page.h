// The options screen: every setting a player may change from the game itself, one row each
// (a label and its value), in the chosen language. Up and Down choose a row (no wrap at the
// ends), Left and Right change its value within the settings' bounds, Enter on a key row
// waits for the new key (and switches an on/off row), Esc goes back to the menu.
//
// Each change is made in the settings the page is given, takes effect at once through
// OptionsEffects and is saved through SettingsWriter's one-value edits. A key is rebound by
// pressing it: the settings file's rules decide (KeyBindingTable::refusalOf), a refused key
// is said on the page with the reason and changes nothing, and Esc (a pad's too) gives up.
#pragma once

#include "app/page.h"
#include "app/settings_writer.h"
#include "platform/key_bindings.h"
#include "settings/settings.h"

#include <optional>
#include <string>
#include <vector>

namespace quorvane::app {

// What the options ask of the program. Each set... is called right after the change has
// been made in the settings and saved.
class OptionsEffects {
  public:
    virtual ~OptionsEffects() = default;
    // The options are left (Esc): back to the menu.
    virtual void back() = 0;
    // The language of every word on screen, the pictures' and the caption's included.
    virtual void setLanguage(Language language) = 0;
    // The computer's level for the next match against it.
    virtual void setComputerLevel(settings::ComputerLevel level) = 0;
    // The players' keys by name (as Settings::keys; InputTranslator::bind takes them).
    virtual void keysChanged(const decltype(settings::Settings::keys)& names) = 0;
    // The pads' names as connected now, in the order they connected.
    virtual std::vector<std::string> connectedPads() const = 0;
    // The pad fixed to each player by name (empty: the order of connection).
    virtual void padsChanged(const std::array<std::string, 2>& pads) = 0;
    // The sounds' loudness (0..100) and the mute.
    virtual void setVolume(int volume, bool mute) = 0;
    // The window's scale now and the largest that fits the display (at least 1).
    virtual int windowScale() const = 0;
    virtual int largestScale() const = 0;
    virtual void setScale(int scale) = 0;
    virtual void setFullscreen(bool on) = 0;
    virtual void setFit(settings::WindowFit fit) = 0;
    // Settings read when they are next used (an online match, the next start, the next
    // replay); the settings hold them already, so a program may leave these alone.
    virtual void setInputDelay(int) {}
    virtual void setUpdateCheck(bool) {}
    virtual void setReplaysKept(int) {}
};

class OptionsPage : public Page {
  public:
    enum class Row {
        language,
        computerLevel,
        key, // one per player and control: rowPlayer, rowControl
        pad, // one per player
        volume,
        sound,
        scale,
        fullscreen,
        fit,
        inputDelay,
        updateCheck,
        replaysKept,
    };
    // The stops of the replays kept: Left and Right go to the next one below or above.
    static constexpr int replayStops[] = {0, 5, 10, 20, 50, 100, 200, 500, 1000};
    // Rows shown at once; the list scrolls to keep the chosen one in view.
    static constexpr int visibleRows = 13;

    // `language`: the one the words are in now (the settings' or the locale's).
    OptionsPage(settings::Settings& settings, SettingsWriter& writer, OptionsEffects& effects,
                Language language);

    void key(const KeyInput& input) override;
    // While a key is rebound every key is a candidate (M and F11 are refused with the reason).
    bool takesEveryKey() const override { return rebinding_; }
    void draw(Picture& picture, const OverlayArt& art) const override;

    int rowCount() const { return static_cast<int>(rows_.size()); }
    int selected() const { return selected_; }
    int firstShown() const { return first_; }
    Row rowKind(int row) const { return rows_[row].kind; }
    // Whether the page waits for a new key, and what it says there (the prompt, then why
    // the last key was refused, if one was), as drawn.
    bool rebinding() const { return rebinding_; }
    std::vector<std::string> promptLines() const;
    // A row's label and value as drawn, in the page's language.
    std::string label(int row) const;
    std::string value(int row) const;
    // The hint at the page's foot for the chosen row.
    std::string hint() const;
    Language language() const { return language_; }

  private:
    struct RowSpec {
        Row kind;
        int player = 0;  // 1 or 2, for a key or a pad
        int control = 0; // index in settings::controlNames, for a key
    };

    const Words& words() const { return wordsFor(language_); }
    void move(int by);
    void change(int by);
    void toggle();
    void rebind(const KeyInput& input);
    std::vector<std::string> padChoices(int player) const;

    settings::Settings& settings_;
    SettingsWriter& writer_;
    OptionsEffects& effects_;
    Language language_;
    KeyBindingTable keys_;
    std::vector<RowSpec> rows_;
    int selected_ = 0;
    int first_ = 0;
    bool rebinding_ = false;
    std::optional<RefusedKey> refused_;
    SDL_Scancode refusedKey_ = SDL_SCANCODE_UNKNOWN;
};

} // namespace quorvane::app
