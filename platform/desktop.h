// What the game asks of the desktop besides its window: a Yes/No question and opening a web
// address in the browser. Behind an interface so that tests can stand in for the desktop.
#pragma once

#include <string>

struct SDL_Window;

namespace quorvane::app {

class Desktop {
  public:
    virtual ~Desktop() = default;
    // A modal question with Yes and No; Enter answers Yes, Esc No. Blocks until answered.
    // A box that cannot be shown counts as No.
    virtual bool askYesNo(const std::string& caption, const std::string& text) = 0;
    // Hands a web address to the browser; false when it is not one (update::isWebLink) or
    // the desktop could not take it.
    virtual bool openUrl(const std::string& url) = 0;
};

// The desktop through SDL's message box, and the browser through the desktop's opener,
// xdg-open, found along PATH and started detached with nothing of the game's open in it.
class SdlDesktop final : public Desktop {
  public:
    // parent: the window the boxes belong to (may be null).
    explicit SdlDesktop(SDL_Window* parent);

    bool askYesNo(const std::string& caption, const std::string& text) override;
    bool openUrl(const std::string& url) override;

    void setParent(SDL_Window* parent) { parent_ = parent; }

  private:
    SDL_Window* parent_;
};

} // namespace quorvane::app
