// Finding games on the local network: the two messages and their hostile inputs, the
// responder's gate (rate limits, strangers, itself) on simulated time, and the responder and the
// browser over real UDP on 127.0.0.1 only (every wait bounded).
#include "net/discovery.h"
#include "net/join_code.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <thread>

namespace {

using namespace quorvane::net;
using namespace std::chrono_literals;
using Bytes = std::vector<std::uint8_t>;

// A valid answer that the tests change one field at a time. Its ten-byte name fixes the version's
// offset in the hostile-answer cases. Its port 41414 is the endpoint the browser test expects
// back.
DiscoveryAnswer sampleAnswer() {
    return DiscoveryAnswer{0x0123456789ABCDEFull, 41414, 1, "kitchen-pc", "1.4.2"};
}

TEST(DiscoveryMessages, RoundTrip) {
    const DiscoveryRequest request{0xFEDCBA9876543210ull};
    const Bytes requestBytes = encodeDiscoveryRequest(request);
    EXPECT_EQ(requestBytes.size(), discoveryRequestSize);
    EXPECT_EQ(decodeDiscoveryRequest(requestBytes), request);

    DiscoveryAnswer longest = sampleAnswer();
    // '~' and space are the two ends of the printable range. The hostile cases show the decoder
    // refuses DEL and control bytes just outside it.
    longest.hostName = std::string(maxDiscoveryText, '~');
    longest.gameVersion = std::string(maxDiscoveryText, ' ');
    longest.gamePort = 65535;
    DiscoveryAnswer shortest = sampleAnswer();
    shortest.hostName = "a";
    shortest.gameVersion = "1";
    shortest.gamePort = 1;
    // Each of the three answers must encode within the size bounds, decode to an equal value, and
    // be refused by the request decoder.
    for (const DiscoveryAnswer& answer : {sampleAnswer(), longest, shortest}) {
        const Bytes bytes = encodeDiscoveryAnswer(answer);
        EXPECT_GE(bytes.size(), minDiscoveryAnswerSize);
        EXPECT_LE(bytes.size(), maxDiscoveryAnswerSize);
        // No answer is larger than the request that asks for it.
        EXPECT_LT(bytes.size(), discoveryRequestSize);
        EXPECT_EQ(decodeDiscoveryAnswer(bytes), answer);
        // Neither decoder takes the other's message.
        EXPECT_FALSE(decodeDiscoveryRequest(bytes));
    }
    // The request's own bytes must not pass as an answer either, so the two message types cannot
    // be confused in either direction.
    EXPECT_FALSE(decodeDiscoveryAnswer(requestBytes));
}

TEST(DiscoveryMessages, RefusesHostileRequests) {
    const Bytes good = encodeDiscoveryRequest({42});
    // Copies the good request and overwrites a single byte, so each case differs from an accepted
    // message in exactly one place.
    const auto changed = [&](std::size_t at, std::uint8_t value) {
        Bytes b = good;
        b[at] = value;
        return b;
    };
    // Even a zero byte appended after a valid request is refused, so a request must be exactly
    // discoveryRequestSize bytes long.
    Bytes longer = good;
    longer.push_back(0);
    const std::pair<const char*, Bytes> cases[] = {
        {"empty", {}},
        {"header only", Bytes(good.begin(), good.begin() + 6)},
        {"one byte short", Bytes(good.begin(), good.end() - 1)},
        {"one byte long", longer},
        {"wrong magic", changed(0, 'X')},
        {"wrong magic end", changed(3, 'T')},
        {"another version", changed(4, discoveryVersion + 1)},
        {"an answer's type", changed(5, 2)},
        {"unknown type", changed(5, 0)},
        {"nonce zero",
         [&] {
             Bytes b = good;
             // Bytes 6 to 13 hold the nonce. A request whose nonce is zero is refused, matching
             // the encoder's refusal of nonce 0.
             std::fill(b.begin() + 6, b.begin() + 14, 0);
             return b;
         }()},
        {"padding not zero", changed(50, 1)},
        {"last padding byte", changed(discoveryRequestSize - 1, 0x80)},
    };
    // Streaming the case name into the expectation tells which case was accepted if one slips
    // through.
    for (const auto& [name, bytes] : cases)
        EXPECT_FALSE(decodeDiscoveryRequest(bytes)) << name;
}

TEST(DiscoveryMessages, RefusesHostileAnswers) {
    const Bytes good = encodeDiscoveryAnswer(sampleAnswer());
    // The header is 4 magic bytes, the version, the type, an 8-byte nonce at 6, the port at 14 and
    // one more byte at 16, so the name's length byte sits at 17. With "kitchen-pc" being 10 bytes,
    // the version's length byte is at 17 + 1 + 10 = 28.
    const std::size_t nameAt = 17, versionAt = 17 + 1 + sampleAnswer().hostName.size();
    const auto changed = [&](std::size_t at, std::uint8_t value) {
        Bytes b = good;
        b[at] = value;
        return b;
    };
    Bytes trailing = good;
    trailing.push_back('x');
    Bytes nonceZero = good;
    std::fill(nonceZero.begin() + 6, nonceZero.begin() + 14, 0);
    // The first 17 bytes come from a real answer and the rest is filler, so only the total length
    // of maxDiscoveryAnswerSize + 1 can be the reason for refusal.
    Bytes tooLong(maxDiscoveryAnswerSize + 1, 'a');
    std::copy(good.begin(), good.begin() + 17, tooLong.begin());
    const std::pair<const char*, Bytes> cases[] = {
        {"empty", {}},
        {"truncated", Bytes(good.begin(), good.end() - 1)},
        {"trailing byte", trailing},
        {"larger than any answer", tooLong},
        {"wrong magic", changed(1, 'W')},
        {"another version", changed(4, 0)},
        {"a request's type", changed(5, 1)},
        {"nonce zero", nonceZero},
        {"port zero",
         [&] {
             Bytes b = good;
             // Bytes 14 and 15 are the game port. Zeroing both gives port 0, which the encoder
             // also refuses.
             b[14] = b[15] = 0;
             return b;
         }()},
        {"empty name", changed(nameAt, 0)},
        {"name longer than allowed", changed(nameAt, maxDiscoveryText + 1)},
        {"name length past the end", changed(nameAt, 60)},
        {"name with a control byte", changed(nameAt + 2, '\n')},
        {"name with a high byte", changed(nameAt + 1, 0xD0)},
        {"name with DEL", changed(nameAt + 3, 0x7F)},
        {"empty version", changed(versionAt, 0)},
        {"version with a zero byte", changed(versionAt + 1, 0)},
        {"version length past the end", changed(versionAt, 6)},
    };
    for (const auto& [name, bytes] : cases)
        EXPECT_FALSE(decodeDiscoveryAnswer(bytes)) << name;
}

// The encoders throw std::invalid_argument rather than emit bytes that the matching decoder would
// refuse.
TEST(DiscoveryMessages, EncodersRefuseWhatNoDecoderWouldTake) {
    EXPECT_THROW(encodeDiscoveryRequest({0}), std::invalid_argument);
    // The unary plus turns each captureless lambda into a plain function pointer, so the braced
    // list has one element type to deduce.
    for (auto spoil :
         {+[](DiscoveryAnswer& a) { a.nonce = 0; }, +[](DiscoveryAnswer& a) { a.gamePort = 0; },
          +[](DiscoveryAnswer& a) { a.hostName.clear(); },
          +[](DiscoveryAnswer& a) { a.hostName = std::string(33, 'a'); },
          +[](DiscoveryAnswer& a) { a.gameVersion = "1.0\n"; }}) {
        DiscoveryAnswer answer = sampleAnswer();
        spoil(answer);
        EXPECT_THROW(encodeDiscoveryAnswer(answer), std::invalid_argument);
    }
}

// advertisedText maps any text to one an answer can carry. Empty becomes "?", each unprintable
// byte becomes "?", and the result is cut to 32 bytes.
TEST(DiscoveryMessages, NamesAreCutAndMadePrintable) {
    // The Cyrillic case expects one "?" per two-byte letter, eight bytes giving four, while
    // "\xFF\xFE" and the lone "\x80" bytes give one "?" per byte.
    const std::pair<std::string, std::string> cases[] = {
        {"kitchen-pc", "kitchen-pc"},
        {"", "?"},
        {"a\tb\x01", "a?b?"},
        {"\xD0\x98\xD0\xB2\xD0\xB0\xD0\xBD-PC",
         std::string(4, '?') + "-PC"}, // four Cyrillic letters
        {"\xFF\xFE", "??"},
        {std::string(40, 'x'), std::string(32, 'x')},
        {std::string(40, '\x80'), std::string(32, '?')},
    };
    // Every result is fed back through the encoder, so the cleaning and the encoder's rules must
    // agree on every case.
    for (const auto& [text, shown] : cases) {
        EXPECT_EQ(advertisedText(text), shown);
        DiscoveryAnswer answer = sampleAnswer();
        answer.hostName = advertisedText(text);
        EXPECT_NO_THROW(encodeDiscoveryAnswer(answer));
    }
}

// ---- the gate, on simulated time

constexpr std::uint32_t lanHost = 0xC0A80105;  // 192.168.1.5
constexpr std::uint32_t lanPeer = 0xC0A80142;  // 192.168.1.66
constexpr std::uint32_t stranger = 0x08080808; // 8.8.8.8

std::vector<LocalAddress> homeNetwork() {
    LocalAddress a;
    a.interfaceName = "eth0";
    a.addressBits = lanHost;
    a.netmaskBits = 0xFFFFFF00;
    return {a};
}

// A fixed simulated instant passed to every judge call. The rate limits then depend only on the
// offsets the tests add to it, not on the real clock.
const DiscoveryTime start = DiscoveryTime{} + 1000s;

TEST(DiscoveryGate, AnswersNeighboursOnlyAndNeverAnAnswer) {
    RequestGate gate({});
    const Bytes request = encodeDiscoveryRequest({77});
    EXPECT_EQ(gate.judge(request, lanPeer, homeNetwork(), start), RequestVerdict::answer);
    // Loopback and the host's own address are answered as well as the neighbour 192.168.1.66.
    EXPECT_EQ(gate.judge(request, 0x7F000001, homeNetwork(), start), RequestVerdict::answer);
    EXPECT_EQ(gate.judge(request, lanHost, homeNetwork(), start), RequestVerdict::answer);
    EXPECT_EQ(gate.judge(request, stranger, homeNetwork(), start), RequestVerdict::foreign);
    EXPECT_EQ(gate.judge(request, 0xC0A80205, homeNetwork(), start), RequestVerdict::foreign);
    // Bytes that decode as an answer are judged malformed, so a responder never replies to another
    // responder's answer.
    EXPECT_EQ(gate.judge(encodeDiscoveryAnswer(sampleAnswer()), lanPeer, homeNetwork(), start),
              RequestVerdict::malformed);
    // With localSendersOnly off, the same stranger that was foreign above gets an answer.
    RequestGate open({.localSendersOnly = false});
    EXPECT_EQ(open.judge(request, stranger, homeNetwork(), start), RequestVerdict::answer);
}

TEST(DiscoveryGate, LimitsAnswersPerSenderAndOverall) {
    RequestGate gate({.answersPerSecond = 10, .answersPerSenderPerSecond = 2});
    const Bytes request = encodeDiscoveryRequest({5});
    // Sends `requests` identical requests from one sender at one instant and counts how many the
    // gate answers.
    const auto answered = [&](std::uint32_t sender, int requests, DiscoveryTime at) {
        int n = 0;
        for (int i = 0; i < requests; ++i)
            n += gate.judge(request, sender, homeNetwork(), at) == RequestVerdict::answer;
        return n;
    };
    // One sender's flood: its own burst of two.
    EXPECT_EQ(answered(lanPeer, 100, start), 2);
    // Many senders at once: the overall burst of ten, two of them spent already.
    int many = 0;
    // Fifty new senders send three requests each, and each could take two. The overall burst of
    // ten already lost two to the flood above, so only eight are answered in all.
    for (std::uint32_t host = 100; host < 150; ++host)
        many += answered(0xC0A80100 + host, 3, start);
    EXPECT_EQ(many, 8);
    // Half a second later: one more for this sender (and five overall came back).
    EXPECT_EQ(answered(lanPeer, 100, start + 500ms), 1);
    // A sustained flood of 1000 requests a second for ten seconds from one sender: about 2 a
    // second, never more than the burst plus the rate.
    int sustained = 0;
    // One request a millisecond for ten seconds. At two a second that allows at most 20 refills
    // plus the burst of two. The lower bound of 18 leaves room for how refills are rounded.
    for (int ms = 1000; ms < 11000; ++ms)
        sustained += answered(lanPeer, 1, start + std::chrono::milliseconds(ms));
    EXPECT_LE(sustained, 2 + 20);
    EXPECT_GE(sustained, 18);
    // Many senders, each within its own rate, never beyond the overall rate: 10 a second.
    int crowd = 0;
    // Each second, 254 senders ask once. Every sender is within its own limit, so only the overall
    // rate of ten a second, plus one burst of ten, caps the total. The start 20 s later lets the
    // buckets refill first.
    for (int s = 0; s < 10; ++s)
        for (std::uint32_t host = 1; host < 255; ++host)
            crowd += answered(0xC0A80100 + host, 1, start + 20s + std::chrono::seconds(s));
    EXPECT_LE(crowd, 10 + 10 * 10);
    EXPECT_GE(crowd, 90);
}

// ---- over real sockets, on 127.0.0.1 only

constexpr auto bound = 5s; // the longest any test waits for what should come at once

// The fields are the name, the game port, the protocol and the version. The loopback tests expect
// these values back from the browser.
HostAdvert sampleAdvert() {
    return HostAdvert{"test-host", 45678, 1, "9.9.9"};
}

// Port 0 lets the system choose a free port, read back through port(). answerOwnProcess is set
// because the browser runs in this same process, and the next test shows such requests otherwise
// go unanswered.
DiscoveryResponder::Options loopbackResponder() {
    DiscoveryResponder::Options o;
    o.bindAddress = "127.0.0.1";
    o.port = 0;
    o.limits.answerOwnProcess = true;
    return o;
}

DiscoveryBrowser::Options loopbackBrowser(std::uint16_t port) {
    DiscoveryBrowser::Options o;
    o.port = port;
    o.destinations = {"127.0.0.1"};
    return o;
}

// A plain UDP socket on 127.0.0.1 playing a stranger, a hostile host or a flooding joiner.
class RawSocket {
  public:
    // Binds to loopback on port 0, then asks getsockname which port the kernel gave, so tests can
    // address the socket.
    RawSocket() {
        fd_ = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        ::bind(fd_, reinterpret_cast<sockaddr*>(&a), sizeof a);
        socklen_t length = sizeof a;
        ::getsockname(fd_, reinterpret_cast<sockaddr*>(&a), &length);
        port_ = ntohs(a.sin_port);
    }
    ~RawSocket() { ::close(fd_); }
    std::uint16_t port() const { return port_; }
    void sendTo(std::uint16_t port, const Bytes& bytes) {
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        a.sin_port = htons(port);
        ::sendto(fd_, bytes.data(), bytes.size(), 0, reinterpret_cast<sockaddr*>(&a), sizeof a);
    }
    // The next datagram within `wait`, with its sender's port.
    std::optional<std::pair<Bytes, std::uint16_t>> receive(std::chrono::milliseconds wait) {
        // Anything other than one ready descriptor, whether a timeout or an error, reads as no
        // datagram.
        pollfd p{fd_, POLLIN, 0};
        if (::poll(&p, 1, static_cast<int>(wait.count())) != 1)
            return std::nullopt;
        // recvfrom truncates a longer UDP datagram to this 512-byte buffer. The resize below keeps
        // only the bytes actually received.
        Bytes b(512);
        sockaddr_in from{};
        socklen_t length = sizeof from;
        const ssize_t n =
            ::recvfrom(fd_, b.data(), b.size(), 0, reinterpret_cast<sockaddr*>(&from), &length);
        if (n < 0)
            return std::nullopt;
        b.resize(static_cast<std::size_t>(n));
        return std::pair{b, ntohs(from.sin_port)};
    }

  private:
    int fd_ = -1;
    std::uint16_t port_ = 0;
};

// Polls the responder and the browser until the browser lists a game, within `bound`.
bool browseUntilFound(DiscoveryResponder& responder, DiscoveryBrowser& browser) {
    const auto deadline = std::chrono::steady_clock::now() + bound;
    // The expected 1 matches the single destination that loopbackBrowser configures.
    EXPECT_EQ(browser.sendRequest(), 1);
    while (std::chrono::steady_clock::now() < deadline) {
        // The loop drives both ends by calling poll on each, 2 ms apart, until a game shows or the
        // deadline passes.
        responder.poll(std::chrono::steady_clock::now());
        browser.poll(std::chrono::steady_clock::now());
        if (!browser.games().empty())
            return true;
        std::this_thread::sleep_for(2ms);
    }
    return false;
}

TEST(DiscoveryOnLoopback, TheBrowserFindsTheHost) {
    std::string error;
    const auto responder = DiscoveryResponder::open(sampleAdvert(), loopbackResponder(), error);
    ASSERT_TRUE(responder) << error;
    const auto browser = DiscoveryBrowser::open(loopbackBrowser(responder->port()), error);
    ASSERT_TRUE(browser) << error;
    ASSERT_TRUE(browseUntilFound(*responder, *browser));
    // Asked again: still one game, the same one.
    browser->sendRequest();
    const auto deadline = std::chrono::steady_clock::now() + bound;
    // Waits until the responder has counted a second answer, so the duplicate has at least been
    // sent before the browser reads it.
    while (responder->counts().answered < 2 && std::chrono::steady_clock::now() < deadline) {
        responder->poll(std::chrono::steady_clock::now());
        std::this_thread::sleep_for(2ms);
    }
    // Gives the second answer time to reach the browser's socket before the single poll below, so
    // a duplicate entry would show.
    std::this_thread::sleep_for(50ms);
    browser->poll(std::chrono::steady_clock::now());
    ASSERT_EQ(browser->games().size(), 1u);
    const FoundGame& game = browser->games().front();
    // The endpoint pairs the sender's address with the advertised game port 45678, not the
    // responder's discovery port.
    EXPECT_EQ(game.endpoint, (Endpoint{"127.0.0.1", 45678}));
    EXPECT_EQ(game.hostName, "test-host");
    EXPECT_EQ(game.gameVersion, "9.9.9");
    EXPECT_EQ(game.protocol, 1);
}

TEST(DiscoveryOnLoopback, AGameNeverAnswersItsOwnBrowser) {
    std::string error;
    DiscoveryResponder::Options options = loopbackResponder();
    options.limits.answerOwnProcess = false;
    const auto responder = DiscoveryResponder::open(sampleAdvert(), options, error);
    ASSERT_TRUE(responder) << error;
    const auto browser = DiscoveryBrowser::open(loopbackBrowser(responder->port()), error);
    ASSERT_TRUE(browser);
    browser->sendRequest();
    const auto deadline = std::chrono::steady_clock::now() + bound;
    // The request is counted as `own`, not answered, and the loop stops as soon as that count
    // appears.
    while (responder->counts().own == 0 && std::chrono::steady_clock::now() < deadline) {
        responder->poll(std::chrono::steady_clock::now());
        std::this_thread::sleep_for(2ms);
    }
    EXPECT_EQ(responder->counts().own, 1);
    EXPECT_EQ(responder->counts().answered, 0);
    browser->poll(std::chrono::steady_clock::now());
    EXPECT_TRUE(browser->games().empty());
}

TEST(DiscoveryOnLoopback, TheResponderIgnoresJunkAndLimitsAFlood) {
    std::string error;
    const auto responder = DiscoveryResponder::open(sampleAdvert(), loopbackResponder(), error);
    ASSERT_TRUE(responder) << error;
    RawSocket joiner;
    Bytes longRequest = encodeDiscoveryRequest({9});
    // A valid request padded with zeros to 400 bytes is still malformed, because a request must
    // have its exact size.
    longRequest.resize(400, 0);
    joiner.sendTo(responder->port(), Bytes{1, 2, 3});
    joiner.sendTo(responder->port(), longRequest);
    joiner.sendTo(responder->port(), encodeDiscoveryAnswer(sampleAnswer()));
    for (int i = 0; i < 50; ++i)
        joiner.sendTo(responder->port(), encodeDiscoveryRequest({1000u + i}));
    const auto deadline = std::chrono::steady_clock::now() + bound;
    const auto c = [&] { return responder->counts(); };
    // 53 is the 3 junk datagrams plus the 50 requests. Each ends as malformed, answered or
    // limited.
    while (c().malformed + c().answered + c().limited < 53 &&
           std::chrono::steady_clock::now() < deadline) {
        responder->poll(std::chrono::steady_clock::now());
        std::this_thread::sleep_for(2ms);
    }
    EXPECT_EQ(c().malformed, 3);
    // Fifty requests at once from one sender: its burst of two answers (a slow machine may let
    // a little refill in).
    EXPECT_GE(c().answered, 2);
    EXPECT_LE(c().answered, 4);
    int answers = 0;
    // Drains answers until 300 ms pass with none. Each must decode, carry the advertised port, and
    // come from the responder's own port.
    while (const auto datagram = joiner.receive(300ms)) {
        const std::optional<DiscoveryAnswer> answer = decodeDiscoveryAnswer(datagram->first);
        ASSERT_TRUE(answer);
        EXPECT_EQ(answer->gamePort, 45678);
        EXPECT_EQ(datagram->second, responder->port());
        ++answers;
    }
    // Every answer counted by the responder actually arrived, and no others.
    EXPECT_EQ(answers, c().answered);
}

TEST(DiscoveryOnLoopback, TheBrowserTakesOnlyAnswersToItsOwnRequest) {
    std::string error;
    RawSocket host;
    const auto browser = DiscoveryBrowser::open(loopbackBrowser(host.port()), error);
    ASSERT_TRUE(browser) << error;
    browser->sendRequest();
    // The host socket receives the browser's request. Its second field is the browser's port,
    // which the forged answers are sent to.
    const auto request = host.receive(bound);
    ASSERT_TRUE(request);
    const std::optional<DiscoveryRequest> decoded = decodeDiscoveryRequest(request->first);
    ASSERT_TRUE(decoded);
    EXPECT_EQ(decoded->nonce, browser->nonce());

    DiscoveryAnswer stale = sampleAnswer();
    // One more than the browser's nonce stands for an answer to some other request. Its port 6000
    // must never appear among the games.
    stale.nonce = decoded->nonce + 1;
    stale.hostName = "stale";
    stale.gamePort = 6000;
    DiscoveryAnswer mine = sampleAnswer();
    mine.nonce = decoded->nonce;
    DiscoveryAnswer again = mine;
    again.hostName = "renamed";
    DiscoveryAnswer otherPort = mine;
    otherPort.gamePort = 5000;
    Bytes broken = encodeDiscoveryAnswer(mine);
    // The last byte belongs to the version, so a newline there makes the answer unreadable.
    broken.back() = '\n';
    // Sent in order: stale, broken, a request, the real answer, a renamed copy and another port.
    // Only the last three carry the right nonce and decode as answers.
    for (const Bytes& b : {encodeDiscoveryAnswer(stale), broken,
                           encodeDiscoveryRequest({mine.nonce}), encodeDiscoveryAnswer(mine),
                           encodeDiscoveryAnswer(again), encodeDiscoveryAnswer(otherPort)})
        host.sendTo(request->second, b);
    const auto deadline = std::chrono::steady_clock::now() + bound;
    // Waits for the two valid games, then sleeps and polls once more so any wrongly accepted
    // datagram would also be listed.
    while (browser->games().size() < 2 && std::chrono::steady_clock::now() < deadline) {
        browser->poll(std::chrono::steady_clock::now());
        std::this_thread::sleep_for(2ms);
    }
    std::this_thread::sleep_for(50ms);
    browser->poll(std::chrono::steady_clock::now());
    // One game per address and port, the latest name kept.
    ASSERT_EQ(browser->games().size(), 2u);
    // Games keep the order they were first heard in, not port order: 41414 comes before 5000.
    EXPECT_EQ(browser->games()[0].endpoint, (Endpoint{"127.0.0.1", 41414}));
    EXPECT_EQ(browser->games()[0].hostName, "renamed");
    EXPECT_EQ(browser->games()[1].endpoint, (Endpoint{"127.0.0.1", 5000}));
}

// The round trip on the browser's own clock: each step sends a request at `at` (or none),
// has the host answer it `answers` times, and reads them all at `at + after`.
TEST(DiscoveryOnLoopback, TheRoundTripIsTheSmallestRecentOneAndGoesWhenTheGameFallsSilent) {
    std::string error;
    RawSocket host;
    DiscoveryBrowser::Options options = loopbackBrowser(host.port());
    options.arrivalStamps = false; // an answer comes when it is read: at the clock given
    const auto browser = DiscoveryBrowser::open(options, error);
    ASSERT_TRUE(browser) << error;
    DiscoveryAnswer answer = sampleAnswer();
    // The answer is built once and reused in every round, which relies on the browser keeping one
    // nonce across all its requests.
    answer.nonce = browser->nonce();
    // Kept from the last request, because a step without a request still answers to the same port.
    std::uint16_t browserPort = 0;

    using Trip = std::optional<std::chrono::milliseconds>;
    const struct Step {
        const char* what;
        bool request;
        int answers;
        std::chrono::microseconds after;
        Trip shown;
    } steps[] = {
        {"the first answer to a request, rounded up", true, 1, 39'200us, 40ms},
        {"a smaller one is shown", true, 1, 25ms, 25ms},
        {"a second answer in the same round is no sample", false, 1, 5ms, 25ms},
        {"larger ones leave the smallest", true, 1, 60ms, 25ms},
        {"larger ones leave the smallest", true, 1, 70ms, 25ms},
        {"four samples kept", true, 1, 80ms, 25ms},
        {"the smallest falls out of the last four", true, 1, 90ms, 60ms},
        {"one round unanswered: its answer may be on its way", true, 0, 0ms, 60ms},
        {"two rounds unanswered: no stale number", true, 0, 0ms, std::nullopt},
        {"answering again starts afresh", true, 1, 95ms, 95ms},
    };
    DiscoveryTime at = start;
    for (const Step& step : steps) {
        SCOPED_TRACE(step.what);
        // Steps are one simulated second apart, well beyond every `after`, so each answer belongs
        // to its own round.
        at += 1s;
        if (step.request) {
            ASSERT_EQ(browser->sendRequest(at), 1);
            const auto request = host.receive(bound);
            ASSERT_TRUE(request);
            browserPort = request->second;
        }
        for (int i = 0; i < step.answers; ++i)
            host.sendTo(browserPort, encodeDiscoveryAnswer(answer));
        const DiscoveryTime read =
            at + std::chrono::duration_cast<DiscoveryTime::duration>(step.after);
        if (step.answers > 0) {
            const auto deadline = std::chrono::steady_clock::now() + bound;
            // With arrivalStamps off, lastHeard equals the clock passed to poll. Reaching `read`
            // shows this step's answer has been taken.
            while ((browser->games().empty() || browser->games()[0].lastHeard != read) &&
                   std::chrono::steady_clock::now() < deadline) {
                std::this_thread::sleep_for(2ms);
                browser->poll(read);
            }
            std::this_thread::sleep_for(20ms); // a duplicate read too
            browser->poll(read);
        }
        ASSERT_EQ(browser->games().size(), 1u);
        EXPECT_EQ(browser->games()[0].roundTrip, step.shown);
    }
}

// On the real clock: an answer read long after it came counts from when the kernel took it in,
// not from the poll (whose wait is the game's loop's, not the link's).
TEST(DiscoveryOnLoopback, TheRoundTripEndsWhenTheAnswerCameNotWhenItWasRead) {
    constexpr auto readLate = 400ms;
    // Runs the same late read with the kernel's arrival stamps and without them, to compare where
    // the round trip ends.
    for (const bool stamps : {true, false}) {
        SCOPED_TRACE(stamps ? "with the kernel's stamps" : "without");
        std::string error;
        RawSocket host;
        DiscoveryBrowser::Options options = loopbackBrowser(host.port());
        options.arrivalStamps = stamps;
        const auto browser = DiscoveryBrowser::open(options, error);
        ASSERT_TRUE(browser) << error;
        ASSERT_EQ(browser->sendRequest(std::chrono::steady_clock::now()), 1);
        const auto request = host.receive(bound);
        ASSERT_TRUE(request);
        DiscoveryAnswer answer = sampleAnswer();
        answer.nonce = browser->nonce();
        host.sendTo(request->second, encodeDiscoveryAnswer(answer));
        std::this_thread::sleep_for(readLate);
        browser->poll(std::chrono::steady_clock::now());
        ASSERT_EQ(browser->games().size(), 1u);
        ASSERT_TRUE(browser->games()[0].roundTrip);
        // With stamps, the 400 ms sleep must not count, so the result stays under 200 ms. Without
        // them, the round trip runs until the poll and is at least 400 ms.
        if (stamps)
            EXPECT_LT(*browser->games()[0].roundTrip, readLate / 2) << "a loaded machine's margin";
        else
            EXPECT_GE(*browser->games()[0].roundTrip, readLate);
    }
}

TEST(DiscoveryOnLoopback, FindGamesBrowsesForABoundedTime) {
    std::string error;
    const auto responder = DiscoveryResponder::open(sampleAdvert(), loopbackResponder(), error);
    ASSERT_TRUE(responder) << error;
    // Atomic because the host thread reads it while this thread sets it.
    std::atomic<bool> stop = false;
    std::thread host([&] {
        // The responder is polled on its own thread for up to 5000 passes of 2 ms each, about ten
        // seconds. This covers findGames, which browses from this thread meanwhile.
        for (int i = 0; i < 5000 && !stop; ++i) {
            responder->poll(std::chrono::steady_clock::now());
            std::this_thread::sleep_for(2ms);
        }
    });
    const auto begun = std::chrono::steady_clock::now();
    const auto games = findGames(loopbackBrowser(responder->port()), 1200ms, error);
    const auto took = std::chrono::steady_clock::now() - begun;
    stop = true;
    host.join();
    ASSERT_TRUE(games) << error;
    ASSERT_EQ(games->size(), 1u);
    EXPECT_EQ(games->front().hostName, "test-host");
    EXPECT_LT(took, 8s); // generous: the browse itself lasts 1.2 s
}

TEST(DiscoveryOnLoopback, RefusesBadAddressesAndATakenPort) {
    std::string error;
    DiscoveryResponder::Options options = loopbackResponder();
    // A host name is refused as a bind address, and the reason is written to `error`.
    options.bindAddress = "localhost";
    EXPECT_FALSE(DiscoveryResponder::open(sampleAdvert(), options, error));
    EXPECT_FALSE(error.empty());
    HostAdvert noPort = sampleAdvert();
    noPort.gamePort = 0;
    EXPECT_FALSE(DiscoveryResponder::open(noPort, loopbackResponder(), error));
    DiscoveryBrowser::Options browser;
    // 256 is out of range for an octet, so the browser refuses this destination.
    browser.destinations = {"255.255.255.256"};
    EXPECT_FALSE(DiscoveryBrowser::open(browser, error));
}

TEST(LocalAddresses, LeaveOutLoopbackAndLinkLocal) {
    for (const LocalAddress& a : localAddresses()) {
        // 127 in the top byte is loopback, and 0xA9FE in the top two bytes is 169.254, the
        // link-local range.
        EXPECT_NE(a.addressBits >> 24, 127u) << a.address;
        EXPECT_NE(a.addressBits >> 16, 0xA9FEu) << a.address;
        // The text address and the 32-bit form must describe the same address.
        EXPECT_EQ(parseDottedAddress(a.address), a.addressBits);
        EXPECT_FALSE(a.interfaceName.empty());
    }
    const std::string name = thisMachineName();
    EXPECT_FALSE(name.empty());
    // The machine's name must already fit in an answer without being cut.
    EXPECT_LE(name.size(), maxDiscoveryText);
}

} // namespace
