/*
 * Runs local-network game discovery over non-blocking UDP sockets. A responder reads requests and
 * asks a RequestGate to judge each one by format, own-process nonce, sender network and two token
 * buckets, then answers the allowed ones with its advert. A browser sends a request carrying one
 * nonce to broadcast or given addresses, reads the answers that echo it, and keeps one FoundGame
 * per endpoint with a round-trip estimate. Browsers record their nonces in a process-wide ring
 * that every gate checks. sendRequest begins rounds and heard samples within them, so round trips
 * appear only after a request went out; findGames wraps all this in a blocking loop.
 */
#include "net/discovery.h"

#include "net/join_code.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstring>
#include <ctime>
#include <mutex>
#include <random>

#include <arpa/inet.h>
#include <ifaddrs.h>
#include <net/if.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace quorvane::net {

namespace {

// The nonces of this process's browsers, lately: a responder in the same process never answers
// them, so a game never lists itself.
class OwnNonces {
  public:
    // Writes into a ring of 16 slots. next_ keeps growing and the modulo picks the slot, so the
    // 17th nonce added replaces the 1st, and only the 16 most recent browsers are recognised.
    void add(std::uint64_t nonce) {
        const std::lock_guard lock(mutex_);
        nonces_[next_++ % nonces_.size()] = nonce;
    }
    // Scans all 16 slots under the same mutex that add takes.
    bool has(std::uint64_t nonce) {
        const std::lock_guard lock(mutex_);
        return std::find(nonces_.begin(), nonces_.end(), nonce) != nonces_.end();
    }

  private:
    std::mutex mutex_;
    std::array<std::uint64_t, 16> nonces_{};
    std::size_t next_ = 0;
};

// A function-local static, built on first use, gives one ring per process that every browser and
// every gate share.
OwnNonces& ownNonces() {
    static OwnNonces nonces;
    return nonces;
}

// The pointer is reinterpreted as sockaddr_in without a check, so it is only valid for an AF_INET
// address. The result is in host byte order.
std::uint32_t bitsOf(const sockaddr* address) {
    return ntohl(reinterpret_cast<const sockaddr_in*>(address)->sin_addr.s_addr);
}

// Takes the address and port in host byte order and stores both in network order.
sockaddr_in socketAddress(std::uint32_t address, std::uint16_t port) {
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(address);
    a.sin_port = htons(port);
    return a;
}

// Every IPv4 address of an interface that is up, link-local ones included.
std::vector<LocalAddress> interfaceAddresses() {
    std::vector<LocalAddress> out;
    ifaddrs* list = nullptr;
    // On failure the list is empty, so the gate then counts only loopback senders as local.
    if (getifaddrs(&list) != 0)
        return out;
    for (const ifaddrs* i = list; i != nullptr; i = i->ifa_next) {
        // Skips entries with no address, non-IPv4 entries and interfaces that are down.
        if (i->ifa_addr == nullptr || i->ifa_addr->sa_family != AF_INET || !(i->ifa_flags & IFF_UP))
            continue;
        LocalAddress a;
        a.interfaceName = i->ifa_name ? i->ifa_name : "";
        a.addressBits = bitsOf(i->ifa_addr);
        a.address = dottedAddress(a.addressBits);
        // A missing netmask leaves netmaskBits at 0, and onLocalNetwork then matches that
        // interface only by its exact address.
        if (i->ifa_netmask != nullptr && i->ifa_netmask->sa_family == AF_INET)
            a.netmaskBits = bitsOf(i->ifa_netmask);
        // broadcast stays empty unless the interface supports broadcast; sendRequest fails to
        // parse an empty one and skips it.
        if ((i->ifa_flags & IFF_BROADCAST) && i->ifa_broadaddr != nullptr &&
            i->ifa_broadaddr->sa_family == AF_INET)
            a.broadcast = dottedAddress(bitsOf(i->ifa_broadaddr));
        out.push_back(std::move(a));
    }
    // Every field was copied into strings and integers, so the system's list can be freed before
    // returning.
    freeifaddrs(list);
    return out;
}

bool isLoopback(std::uint32_t address) {
    return address >> 24 == 127;
}
bool isLinkLocal(std::uint32_t address) {
    return address >> 16 == 0xA9FE;
}

bool onLocalNetwork(std::uint32_t sender, const std::vector<LocalAddress>& networks) {
    if (isLoopback(sender))
        return true;
    return std::any_of(networks.begin(), networks.end(), [&](const LocalAddress& n) {
        return sender == n.addressBits ||
               (n.netmaskBits != 0 && (sender & n.netmaskBits) == (n.addressBits & n.netmaskBits));
    });
}

// Must run right after the failing call, before anything else can change errno.
std::string socketError(const char* what) {
    std::string message = what;
    message += ": ";
    message += std::strerror(errno);
    return message;
}

int openSocket(std::string& error) {
    // Non-blocking, so reads return EAGAIN instead of waiting; close-on-exec keeps the descriptor
    // out of child programs. A negative result comes with `error` set.
    const int fd = ::socket(AF_INET, SOCK_DGRAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (fd < 0)
        error = socketError("Could not open a UDP socket for finding games");
    return fd;
}

// Loops until the nonce is non-zero because encodeDiscoveryRequest throws on 0. Two draws fill the
// high and low halves.
std::uint64_t freshNonce() {
    std::random_device device;
    std::uint64_t nonce = 0;
    while (nonce == 0)
        nonce = std::uint64_t{device()} << 32 | device();
    return nonce;
}

// Caps how many answers one browser poll reads; the responder's cap is in its Options.
constexpr int maxDatagramsPerBrowserPoll = 64;
// How long the responder reuses its interface list before reading it again.
constexpr std::chrono::seconds networksRefresh{5};

} // namespace

std::vector<LocalAddress> localAddresses() {
    std::vector<LocalAddress> all = interfaceAddresses();
    std::erase_if(all, [](const LocalAddress& a) {
        return isLoopback(a.addressBits) || isLinkLocal(a.addressBits) || a.addressBits == 0;
    });
    return all;
}

std::string thisMachineName() {
    std::array<char, 256> name{};
    // Passes one less than the size into a zeroed buffer, so the name stays terminated even if it
    // is cut. On failure the result is advertisedText of empty text, which is "?".
    if (gethostname(name.data(), name.size() - 1) != 0)
        return advertisedText("");
    return advertisedText(name.data());
}

// ---- the gate

RequestGate::RequestGate(ResponderLimits limits) : limits_(limits) {}

// Refills without spending. On first use the bucket starts full at perSecond tokens, so the burst
// equals the rate. Later calls add elapsed × perSecond, capped at perSecond. For example, at 2 per
// second, 0.5 tokens plus 0.3 s gives 1.1, so it reports true. The caller subtracts the token.
bool RequestGate::take(Bucket& bucket, double perSecond, DiscoveryTime now) {
    if (!bucket.started) {
        bucket.tokens = perSecond;
        bucket.started = true;
        bucket.last = now;
    } else if (now > bucket.last) {
        const double elapsed = std::chrono::duration<double>(now - bucket.last).count();
        bucket.tokens = std::min(perSecond, bucket.tokens + elapsed * perSecond);
        bucket.last = now;
    }
    return bucket.tokens >= 1.0;
}

// Checks run in a fixed order: format, own nonce, sender network, then rate. A request rejected
// early never touches the buckets.
RequestVerdict RequestGate::judge(std::span<const std::uint8_t> bytes, std::uint32_t sender,
                                  const std::vector<LocalAddress>& networks, DiscoveryTime now) {
    const std::optional<DiscoveryRequest> request = decodeDiscoveryRequest(bytes);
    if (!request)
        return RequestVerdict::malformed;
    if (!limits_.answerOwnProcess && ownNonces().has(request->nonce))
        return RequestVerdict::own;
    if (limits_.localSendersOnly && !onLocalNetwork(sender, networks))
        return RequestVerdict::foreign;

    auto known = std::find_if(senders_.begin(), senders_.end(),
                              [&](const Sender& s) { return s.address == sender; });
    // At 64 tracked senders, the one whose bucket was last refilled longest ago is dropped. If
    // that sender returns, it starts again with a full bucket.
    if (known == senders_.end()) {
        if (senders_.size() >= maxSendersTracked)
            senders_.erase(std::min_element(
                senders_.begin(), senders_.end(),
                [](const Sender& a, const Sender& b) { return a.bucket.last < b.bucket.last; }));
        senders_.push_back(Sender{sender, {}});
        // Recomputed from the end because the erase above may have moved the elements.
        known = senders_.end() - 1;
    }
    // Both buckets refilled first; a token taken from each only when both have one.
    const bool senderHas = take(known->bucket, limits_.answersPerSenderPerSecond, now);
    const bool overallHas = take(overall_, limits_.answersPerSecond, now);
    if (!senderHas || !overallHas)
        return RequestVerdict::limited;
    known->bucket.tokens -= 1.0;
    overall_.tokens -= 1.0;
    return RequestVerdict::answer;
}

// ---- the responder

DiscoveryResponder::DiscoveryResponder(int fd, std::uint16_t port, const HostAdvert& advert,
                                       const Options& options)
    : fd_(fd), port_(port), advert_(advert), options_(options), gate_(options.limits) {}

DiscoveryResponder::~DiscoveryResponder() {
    ::close(fd_);
}

// Validates the bind address and the advert before opening a socket, so those errors leave no
// descriptor to close.
std::unique_ptr<DiscoveryResponder>
DiscoveryResponder::open(const HostAdvert& advert, const Options& options, std::string& error) {
    std::uint32_t bindTo = INADDR_ANY;
    if (!options.bindAddress.empty()) {
        const std::optional<std::uint32_t> parsed = parseDottedAddress(options.bindAddress);
        if (!parsed) {
            error = "The discovery address is not a dotted IPv4 address.";
            return nullptr;
        }
        bindTo = *parsed;
    }
    // encodeDiscoveryAnswer throws on port 0, so it is refused here rather than at the first
    // answer.
    if (advert.gamePort == 0) {
        error = "The game's port to announce is 0.";
        return nullptr;
    }
    const int fd = openSocket(error);
    if (fd < 0)
        return nullptr;
    // A second game on this machine may hear the same port (a broadcast reaches both).
    const int on = 1;
    ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
    sockaddr_in address = socketAddress(bindTo, options.port);
    socklen_t length = sizeof address;
    // getsockname reads back the bound port, which matters when options.port is 0 and the system
    // picks one; port() then reports it.
    if (::bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0 ||
        ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
        error = socketError(
            ("Could not open the discovery port " + std::to_string(options.port)).c_str());
        ::close(fd);
        return nullptr;
    }
    // Sanitised once here because putText throws on empty, too long or unprintable text.
    // advertisedText always yields 1 to maxDiscoveryText printable characters.
    HostAdvert shown = advert;
    shown.hostName = advertisedText(advert.hostName);
    shown.gameVersion = advertisedText(advert.gameVersion);
    return std::unique_ptr<DiscoveryResponder>(
        new DiscoveryResponder(fd, ntohs(address.sin_port), shown, options));
}

void DiscoveryResponder::poll(DiscoveryTime now) {
    std::array<std::uint8_t, 256> buffer{};
    // EINTR and ECONNREFUSED (an ICMP error left by an earlier send) each use up one of the
    // bounded reads and then retry. Any other error ends this poll.
    for (int i = 0; i < options_.maxDatagramsPerPoll; ++i) {
        sockaddr_in from{};
        socklen_t fromLength = sizeof from;
        // MSG_TRUNC: the datagram's whole size, so a long one is not mistaken for its start.
        const ssize_t size = ::recvfrom(fd_, buffer.data(), buffer.size(), MSG_TRUNC,
                                        reinterpret_cast<sockaddr*>(&from), &fromLength);
        if (size < 0) {
            if (errno == EINTR || errno == ECONNREFUSED)
                continue;
            return; // nothing waiting (EAGAIN), or a failure the next poll meets again
        }
        // A datagram longer than the 256-byte buffer, or from a non-IPv4 sender, counts as
        // malformed without reaching the gate.
        if (from.sin_family != AF_INET || static_cast<std::size_t>(size) > buffer.size()) {
            ++counts_.malformed;
            continue;
        }
        // The interface list is read only when the gate needs it. It is refreshed, on a datagram's
        // arrival, at most once every five seconds, so there is no system call per request.
        if (options_.limits.localSendersOnly &&
            (!networksKnown_ || now - networksRead_ >= networksRefresh)) {
            networks_ = interfaceAddresses();
            networksRead_ = now;
            networksKnown_ = true;
        }
        const std::span<const std::uint8_t> bytes(buffer.data(), static_cast<std::size_t>(size));
        const std::uint32_t sender = ntohl(from.sin_addr.s_addr);
        switch (gate_.judge(bytes, sender, networks_, now)) {
        case RequestVerdict::malformed:
            ++counts_.malformed;
            continue;
        case RequestVerdict::foreign:
            ++counts_.foreign;
            continue;
        case RequestVerdict::own:
            ++counts_.own;
            continue;
        case RequestVerdict::limited:
            ++counts_.limited;
            continue;
        case RequestVerdict::answer:
            break;
        }
        DiscoveryAnswer answer;
        // The gate has already decoded these same bytes successfully, so this decode cannot come
        // back empty.
        answer.nonce = decodeDiscoveryRequest(bytes)->nonce;
        answer.gamePort = advert_.gamePort;
        answer.protocol = advert_.protocol;
        answer.hostName = advert_.hostName;
        answer.gameVersion = advert_.gameVersion;
        // The reply goes to the request's source address and port. The send result is not checked,
        // and the request counts as answered either way.
        const std::vector<std::uint8_t> out = encodeDiscoveryAnswer(answer);
        ::sendto(fd_, out.data(), out.size(), MSG_NOSIGNAL,
                 reinterpret_cast<const sockaddr*>(&from), sizeof from);
        ++counts_.answered;
    }
}

// ---- the browser

DiscoveryBrowser::DiscoveryBrowser(int fd, const Options& options, std::uint64_t nonce)
    : fd_(fd), options_(options), nonce_(nonce) {}

DiscoveryBrowser::~DiscoveryBrowser() {
    ::close(fd_);
}

std::unique_ptr<DiscoveryBrowser> DiscoveryBrowser::open(const Options& options,
                                                         std::string& error) {
    // Parses every destination up front, so sendRequest can dereference parseDottedAddress without
    // a check.
    for (const std::string& destination : options.destinations)
        if (!parseDottedAddress(destination)) {
            error = "A discovery destination is not a dotted IPv4 address.";
            return nullptr;
        }
    const int fd = openSocket(error);
    if (fd < 0)
        return nullptr;
    // SO_BROADCAST below is needed for sendto to accept a broadcast destination.
    const int on = 1;
    ::setsockopt(fd, SOL_SOCKET, SO_BROADCAST, &on, sizeof on);
    // Without the stamps an answer counts as come when it is read.
    if (options.arrivalStamps)
        ::setsockopt(fd, SOL_SOCKET, SO_TIMESTAMPNS, &on, sizeof on);
    // Binds to a system-picked port on every interface; hosts answer to whatever source port this
    // gives.
    const sockaddr_in any = socketAddress(INADDR_ANY, 0);
    if (::bind(fd, reinterpret_cast<const sockaddr*>(&any), sizeof any) != 0) {
        error = socketError("Could not open a UDP socket for finding games");
        ::close(fd);
        return nullptr;
    }
    const std::uint64_t nonce = freshNonce();
    // Recorded before the browser is returned, so a responder in the same process already
    // recognises its first request.
    ownNonces().add(nonce);
    return std::unique_ptr<DiscoveryBrowser>(new DiscoveryBrowser(fd, options, nonce));
}

int DiscoveryBrowser::sendRequest() {
    return sendRequest(std::chrono::steady_clock::now());
}

int DiscoveryBrowser::sendRequest(DiscoveryTime now) {
    std::vector<std::uint32_t> targets;
    // The default targets are the limited broadcast plus each interface's directed broadcast. The
    // sort and unique below remove duplicates, so no address is sent the request twice.
    if (options_.destinations.empty()) {
        targets.push_back(0xFFFFFFFFu);
        for (const LocalAddress& a : localAddresses())
            if (const std::optional<std::uint32_t> b = parseDottedAddress(a.broadcast))
                targets.push_back(*b);
    } else {
        for (const std::string& d : options_.destinations)
            targets.push_back(*parseDottedAddress(d));
    }
    std::sort(targets.begin(), targets.end());
    targets.erase(std::unique(targets.begin(), targets.end()), targets.end());

    // Encoded once and reused for every target.
    const std::vector<std::uint8_t> request = encodeDiscoveryRequest({nonce_});
    int sent = 0;
    for (const std::uint32_t target : targets) {
        const sockaddr_in to = socketAddress(target, options_.port);
        // Counts only sends that took the whole datagram.
        if (::sendto(fd_, request.data(), request.size(), MSG_NOSIGNAL,
                     reinterpret_cast<const sockaddr*>(&to),
                     sizeof to) == static_cast<ssize_t>(request.size()))
            ++sent;
    }
    // Rounds advance only when some send succeeded, so a browser with no network never starts
    // rounds and never expires samples.
    if (sent > 0) {
        ++round_;
        roundBegan_ = now;
        // A game silent for the last two rounds shows no round trip of the past.
        for (std::size_t i = 0; i < games_.size(); ++i)
            if (round_ - timings_[i].lastRound >= 2 && timings_[i].count > 0) {
                timings_[i] = Timing{.lastRound = timings_[i].lastRound};
                games_[i].roundTrip.reset();
            }
    }
    return sent;
}

// Takes the minimum over only the filled samples, rounded up to whole milliseconds, so 1.2 ms
// shows as 2 ms.
std::optional<std::chrono::milliseconds> DiscoveryBrowser::smallest(const Timing& timing) {
    if (timing.count == 0)
        return std::nullopt;
    const auto least = *std::min_element(timing.samples.begin(),
                                         timing.samples.begin() + static_cast<long>(timing.count));
    return std::chrono::ceil<std::chrono::milliseconds>(least);
}

bool DiscoveryBrowser::heard(FoundGame game, DiscoveryTime arrived) {
    // Games are keyed by endpoint: the answer's source address with its announced game port.
    auto known = std::find_if(games_.begin(), games_.end(),
                              [&](const FoundGame& g) { return g.endpoint == game.endpoint; });
    bool changed = false;
    if (known == games_.end()) {
        // A new game beyond maxGames is dropped and reported as no change.
        if (games_.size() >= options_.maxGames)
            return false;
        games_.push_back(std::move(game));
        timings_.push_back({});
        known = games_.end() - 1;
        changed = true;
    } else {
        // Only name, version and protocol count as a change here; a refreshed lastHeard alone does
        // not.
        changed = known->hostName != game.hostName || known->gameVersion != game.gameVersion ||
                  known->protocol != game.protocol;
        // Carries the stored round trip over, so the comparison at the end detects a real change.
        game.roundTrip = known->roundTrip;
        *known = std::move(game);
    }
    // games_ and timings_ are always pushed together, so one index addresses both.
    Timing& timing = timings_[static_cast<std::size_t>(known - games_.begin())];
    // The game's first answer in this round: one sample.
    if (round_ > 0 && timing.lastRound != round_) {
        timing.lastRound = round_;
        // Clamped at zero, so an arrival before roundBegan_ never gives a negative sample.
        timing.samples[timing.next] = std::max(arrived - roundBegan_, DiscoveryTime::duration{0});
        // A ring of roundTripSamples: the fifth sample overwrites the first.
        timing.next = (timing.next + 1) % roundTripSamples;
        timing.count = std::min(timing.count + 1, roundTripSamples);
    }
    const std::optional<std::chrono::milliseconds> roundTrip = smallest(timing);
    changed = changed || known->roundTrip != roundTrip;
    known->roundTrip = roundTrip;
    return changed;
}

bool DiscoveryBrowser::poll(DiscoveryTime now) {
    bool changed = false;
    std::array<std::uint8_t, 256> buffer{};
    // The system's clock now, against which the kernel's arrival stamps are read.
    timespec realNow{};
    // Read once per poll, so every stamp in this poll is aged against the same instant. If
    // clock_gettime fails, stamps are ignored and each answer arrives at `now`.
    const bool stamped = options_.arrivalStamps && ::clock_gettime(CLOCK_REALTIME, &realNow) == 0;
    for (int i = 0; i < maxDatagramsPerBrowserPoll; ++i) {
        sockaddr_in from{};
        iovec data{buffer.data(), buffer.size()};
        // Aligned and sized for exactly one control message carrying one timespec, the
        // SO_TIMESTAMPNS stamp.
        alignas(cmsghdr) std::array<char, CMSG_SPACE(sizeof(timespec))> control{};
        msghdr message{};
        message.msg_name = &from;
        message.msg_namelen = sizeof from;
        message.msg_iov = &data;
        message.msg_iovlen = 1;
        message.msg_control = control.data();
        message.msg_controllen = control.size();
        // MSG_TRUNC: the datagram's whole size, so a long one is not mistaken for its start.
        const ssize_t size = ::recvmsg(fd_, &message, MSG_TRUNC);
        if (size < 0) {
            if (errno == EINTR || errno == ECONNREFUSED)
                continue;
            break;
        }
        // Unlike the responder, the browser drops bad datagrams without counting them.
        if (from.sin_family != AF_INET || static_cast<std::size_t>(size) > buffer.size())
            continue;
        const std::optional<DiscoveryAnswer> answer =
            decodeDiscoveryAnswer({buffer.data(), static_cast<std::size_t>(size)});
        // Answers echoing any other nonce are ignored, including those meant for other browsers in
        // this process.
        if (!answer || answer->nonce != nonce_)
            continue;
        // When the answer came: the kernel's stamp, as long before `now` as it is before the
        // system's clock now; the answer's own poll when there is none, or one that cannot be
        // (before the round's request: the system's clock was set meanwhile).
        DiscoveryTime arrived = now;
        for (cmsghdr* c = CMSG_FIRSTHDR(&message); stamped && c != nullptr;
             c = CMSG_NXTHDR(&message, c))
            if (c->cmsg_level == SOL_SOCKET && c->cmsg_type == SCM_TIMESTAMPNS &&
                c->cmsg_len >= CMSG_LEN(sizeof(timespec))) {
                timespec stamp{};
                std::memcpy(&stamp, CMSG_DATA(c), sizeof stamp);
                // The nanosecond difference may be negative; adding it to the seconds absorbs
                // that, so 2 s and −300,000,000 ns give an age of 1.7 s.
                const auto age = std::chrono::seconds(realNow.tv_sec - stamp.tv_sec) +
                                 std::chrono::nanoseconds(realNow.tv_nsec - stamp.tv_nsec);
                if (age > DiscoveryTime::duration{0} && (round_ == 0 || now - age >= roundBegan_))
                    arrived = now - std::chrono::duration_cast<DiscoveryTime::duration>(age);
            }
        FoundGame game;
        game.endpoint = Endpoint{dottedAddress(ntohl(from.sin_addr.s_addr)), answer->gamePort};
        game.hostName = answer->hostName;
        game.gameVersion = answer->gameVersion;
        game.protocol = answer->protocol;
        // lastHeard is the poll's time, not the kernel stamp.
        game.lastHeard = now;
        if (heard(std::move(game), arrived))
            changed = true;
    }
    return changed;
}

std::optional<std::vector<FoundGame>> findGames(const DiscoveryBrowser::Options& options,
                                                std::chrono::milliseconds duration,
                                                std::string& error) {
    using namespace std::chrono;
    std::unique_ptr<DiscoveryBrowser> browser = DiscoveryBrowser::open(options, error);
    if (!browser)
        return std::nullopt;
    // Clamped to 0 to 10 s. With 0, the deadline is met on the first pass, so only the final poll
    // runs and the list comes back empty.
    duration = std::clamp(duration, milliseconds{0}, milliseconds{10'000});
    const auto start = steady_clock::now();
    const auto deadline = start + duration;
    auto nextSend = start;
    // Bounded twice: by the deadline and by a count of rounds.
    for (int round = 0; round < 10'000; ++round) {
        const auto now = steady_clock::now();
        if (now >= deadline)
            break;
        // nextSend starts at start, so the first pass always sends.
        if (now >= nextSend) {
            browser->sendRequest();
            nextSend = now + milliseconds{500};
        }
        const auto wake = std::min(deadline, nextSend);
        pollfd waiting{browser->descriptor(), POLLIN, 0};
        // Waits until the deadline or the next send, whichever comes first. The extra millisecond
        // keeps the truncated wait from reaching 0 and looping before that time.
        const auto wait = duration_cast<milliseconds>(wake - now).count() + 1;
        ::poll(&waiting, 1, static_cast<int>(wait));
        browser->poll(steady_clock::now());
    }
    // Picks up answers that arrived between the last poll and the deadline check.
    browser->poll(steady_clock::now());
    return browser->games();
}

} // namespace quorvane::net
