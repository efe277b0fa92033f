// The online screen: host a game on this machine (on the game's port), join one by the join
// code its host shows or by its address, typed on the page ("30AG-085P", "192.168.1.20",
// "friend.example.org:41415"), pick one of the games waiting on this network (with its round
// trip once measured), or one of the games joined lately (settings::RecentGame: Delete, or
// left for a pad, forgets one). A code with a mistake or a text that is no address is said on
// the page and the text stays to be mended. Tab on the field, or W on a game found or joined
// lately, watches that game's matches in place of joining.
#pragma once

#include "app/page.h"
#include "net/endpoint.h"

#include <chrono>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace quorvane::app {

// A game waiting on this network, as the page lists it.
struct LanGame {
    LanGame() = default;
    LanGame(std::string name, net::Endpoint endpoint,
            std::optional<std::chrono::milliseconds> roundTrip = std::nullopt)
        : name(std::move(name)), endpoint(std::move(endpoint)), roundTrip(roundTrip) {}
    std::string name; // the host's machine name, printable
    net::Endpoint endpoint;
    std::optional<std::chrono::milliseconds> roundTrip; // nothing: not measured now
    bool operator==(const LanGame&) const = default;
};

class OnlinePage final : public Page {
  public:
    struct Callbacks {
        std::function<void(const net::Endpoint&)> host; // wait for a player here
        std::function<void(const net::Endpoint&)> join; // connect there
        std::function<void()> back;                     // Esc: to the menu
        std::function<void(bool)> takeText;             // typing gives text while true
        // Watch the game there: Tab on the field, W on a game found or joined lately.
        std::function<void(const net::Endpoint&)> watch;
        // Just before join: the entry the game is remembered by once joining it reaches the
        // match (the text typed, or a found game's "NAME (ADDRESS)").
        std::function<void(const std::string&)> joining;
        // A recent game forgotten: the list left.
        std::function<void(const std::vector<std::string>&)> recentChanged;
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

    // The games joined lately, newest first (the settings' valid entries; at most
    // settings::maxRecentGames are listed, each must read as one).
    void setRecent(std::vector<std::string> entries);
    const std::vector<std::string>& recent() const { return recent_; }

    enum class Row { host, join, game, recent };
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
    int lastRow() const;
    int firstRecentRow() const { return joinRow + 1 + static_cast<int>(games_.size()); }
    void join(const net::Endpoint& at, const std::string& entry);
    void forgetChosen();

    Callbacks callbacks_;
    int row_ = hostRow;
    std::string address_;
    Refusal refused_ = Refusal::none;
    std::vector<LanGame> games_;
    std::vector<std::string> recent_;
};

} // namespace quorvane::app
