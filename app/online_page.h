// The online screen: host a game on this machine (on the game's port), or join one by its
// address, typed on the page ("192.168.1.20", "friend.example.org:41415"). A bad address is
// said on the page and the text stays to be mended.
#pragma once

#include "app/page.h"
#include "net/endpoint.h"

#include <functional>
#include <string>

namespace quorvane::app {

class OnlinePage final : public Page {
  public:
    struct Callbacks {
        std::function<void(const net::Endpoint&)> host; // wait for a player here
        std::function<void(const net::Endpoint&)> join; // connect there
        std::function<void()> back;                     // Esc: to the menu
        std::function<void(bool)> takeText;             // typing gives text while true
    };
    // `lastAddress`: the address joined last, offered again.
    OnlinePage(Callbacks callbacks, std::string lastAddress = {});

    // The page is shown (again): the selection stays, the field takes text while selected.
    void shown();
    void key(const KeyInput& input) override;
    void text(const std::string& typed) override;
    // The address field is typed in while it is chosen.
    bool takesEveryKey() const override { return selected_ == Row::join; }
    void draw(Picture& picture, const OverlayArt& art) const override;

    enum class Row { host, join };
    Row selected() const { return selected_; }
    const std::string& address() const { return address_; }
    // The last address was refused (the page says so until it is edited).
    bool refused() const { return refused_; }

    // The longest address taken (a host name's longest form with a port).
    static constexpr std::size_t maxAddress = 261;

  private:
    void select(Row row);

    Callbacks callbacks_;
    Row selected_ = Row::host;
    std::string address_;
    bool refused_ = false;
};

} // namespace quorvane::app
