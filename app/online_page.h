// The online screen: host a game on this machine (on the game's port), join one by the join
// code its host shows or by its address, typed on the page ("30AG-085P", "192.168.1.20",
// "friend.example.org:41415"), or pick one of the games waiting on this network. A code with a
// mistake or a text that is no address is said on the page and the text stays to be mended.
// Tab on the field, or W on a game found, watches that game's matches in place of joining.
#pragma once

#include "app/page.h"
#include "net/endpoint.h"

#include <functional>
#include <string>
#include <vector>

namespace quorvane::app {

// A game waiting on this network, as the page lists it.
struct LanGame {
    std::string name; // the host's machine name, printable
    net::Endpoint endpoint;
    bool operator==(const LanGame&) const = default;
};

class OnlinePage final : public Page {
  public:
    struct Callbacks {
        std::function<void(const net::Endpoint&)> host; // wait for a player here
        std::function<void(const net::Endpoint&)> join; // connect there
        std::function<void()> back;                     // Esc: to the menu
        std::function<void(bool)> takeText;             // typing gives text while true
        // Watch the game there: Tab on the field, W on a game found on this network.
        std::function<void(const net::Endpoint&)> watch;
    };
    // `lastAddress`: the address joined last, offered again.
    OnlinePage(Callbacks callbacks, std::string lastAddress = {});

    // The page is shown (again): the selection stays, the field takes text while selected.
    void shown();
    void key(const KeyInput& input) override;
    void text(const std::string& typed) override;
    void draw(Picture& picture, const OverlayArt& art) const override;
    // The address field is typed in while it is chosen.
    bool takesEveryKey() const override { return row_ == joinRow; }

    // The games found on this network now (at most maxGames are listed).
    void setGames(std::vector<LanGame> games);
    const std::vector<LanGame>& games() const { return games_; }

    enum class Row { host, join, game };
    Row selected() const;
    const std::string& address() const { return address_; }
    // The last text was refused (the page says why until it is edited).
    enum class Refusal { none, address, code };
    Refusal refused() const { return refused_; }

    // The longest address taken (a host name's longest form with a port).
    static constexpr std::size_t maxAddress = 261;
    static constexpr std::size_t maxGames = 4;

  private:
    static constexpr int hostRow = 0;
    static constexpr int joinRow = 1;
    void select(int row);
    // The game typed is joined, or watched.
    void joinTyped(bool watch = false);

    Callbacks callbacks_;
    int row_ = hostRow;
    std::string address_;
    Refusal refused_ = Refusal::none;
    std::vector<LanGame> games_;
};

} // namespace quorvane::app
