// The connection's quality: round trips and loss measured with probes over the simulated link,
// the input delay chosen from them and carried to the joiner by the welcome, and probes that
// answer nothing refused.
#include "net/connection_quality.h"
#include "net/handshake.h"
#include "net/protocol.h"
#include "tests/support/sim_link.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace quorvane::net {
namespace {

using namespace std::chrono_literals;

// Two meters joined by two simulated links on simulated time: the pinging side pings every
// `interval`, the other echoes; both hear every probe as it arrives (1 ms steps).
struct ProbedLink {
    ProbedLink(const LinkProfile& profile, std::uint64_t seed)
        : there(profile, seed), back(profile, seed + 1), pinger(start), echoer(start) {}

    void run(Clock::duration length, Clock::duration interval) {
        const Time end = now + length;
        Time nextPing = now;
        for (; now < end; now += 1ms) {
            if (now >= nextPing) {
                there.send(encode(pinger.ping(now)), now);
                nextPing += interval;
            }
            for (const auto& bytes : there.arrived(now))
                if (const std::optional<Message> m = decode(bytes))
                    if (const std::optional<Probe> echo = echoer.heard(std::get<Probe>(*m), now))
                        back.send(encode(*echo), now);
            for (const auto& bytes : back.arrived(now))
                if (const std::optional<Message> m = decode(bytes))
                    pinger.heard(std::get<Probe>(*m), now);
            pinger.expire(now);
        }
    }

    Time start{};
    Time now = start;
    SimLink there, back;
    QualityMeter pinger, echoer;
};

TEST(ConnectionQualityTest, RoundTripsAndLossOverTheSimulatedLinkAreWithinBounds) {
    struct Case {
        std::chrono::milliseconds delay, jitter; // one way
        double loss;                             // one way
    };
    const Case cases[] = {
        {0ms, 0ms, 0},   {5ms, 0ms, 0},     {40ms, 0ms, 0},    {150ms, 0ms, 0},
        {40ms, 30ms, 0}, {25ms, 10ms, 0.2}, {80ms, 0ms, 0.05},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.delay.count()) + " ms, jitter " +
                     std::to_string(c.jitter.count()) + ", loss " + std::to_string(c.loss));
        ProbedLink link(LinkProfile{c.delay, c.jitter, c.loss, 0, 0}, 17);
        link.run(20s, 100ms);
        const ConnectionQuality q = link.pinger.quality();
        ASSERT_TRUE(q.measured());
        // The median lies between the least a round trip takes and the most (1 ms steps).
        EXPECT_GE(q.roundTrip, 2 * c.delay);
        EXPECT_LE(q.roundTrip, 2 * c.delay + 2 * c.jitter + 3ms);
        EXPECT_LE(q.jitter, c.jitter + 2ms);
        if (c.jitter >= 10ms) {
            EXPECT_GT(q.jitter, 0ms);
        }
        // Lost either way: 1 - (1 - loss)^2 expected, over the last 32 pings.
        const double expected = 1 - (1 - c.loss) * (1 - c.loss);
        if (c.loss == 0)
            EXPECT_EQ(q.loss, 0);
        else
            EXPECT_NEAR(q.loss, expected, 0.25);
        EXPECT_EQ(link.pinger.refused(), 0);
        EXPECT_EQ(link.echoer.refused(), 0);
    }
}

TEST(ConnectionQualityTest, TheDelayFollowsTheRoundTripAsDocumented) {
    struct Case {
        int roundTripMs, jitterMs, samples, delay;
    };
    const Case cases[] = {
        {0, 0, 1, 1},    {48, 0, 5, 1},  {50, 0, 5, 1},  {51, 0, 5, 2},  {100, 0, 5, 2},
        {100, 20, 5, 3}, {200, 0, 5, 4}, {300, 0, 5, 5}, {530, 0, 5, 8}, {600, 0, 5, 8},
        {5000, 0, 5, 8}, {0, 0, 0, 8}, // nothing measured: the longest
    };
    for (const Case& c : cases) {
        ConnectionQuality q;
        q.roundTrip = std::chrono::milliseconds(c.roundTripMs);
        q.jitter = std::chrono::milliseconds(c.jitterMs);
        q.samples = c.samples;
        EXPECT_EQ(chooseInputDelay(q), c.delay) << c.roundTripMs << " ms, jitter " << c.jitterMs;
    }
}

TEST(ConnectionQualityTest, TheJoinerTakesTheHostsChoiceForEveryRoundTrip) {
    // The host measures as it does before its welcome, chooses, and the welcome carries the
    // choice: the joiner's handshake answer has the same delay, whatever the link.
    struct Case {
        std::chrono::milliseconds delay;
        int chosen;
    };
    const Case cases[] = {{0ms, 1},   {10ms, 1},  {30ms, 2}, {70ms, 3},
                          {100ms, 4}, {150ms, 5}, {300ms, 8}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.delay.count()) + " ms each way");
        ProbedLink link(LinkProfile{c.delay, 0ms, 0, 0, 0}, 5);
        link.run(2 * c.delay + 200ms, 30ms);
        const int chosen = chooseInputDelay(link.pinger.quality());
        EXPECT_EQ(chosen, c.chosen);
        SimLink welcomeLink(LinkProfile{c.delay, 0ms, 0.3, 0, 0}, 9);
        welcomeLink.sendReliable(encode(Welcome{"v.test", 77, static_cast<std::uint8_t>(chosen)}),
                                 link.now, 100ms);
        std::optional<HandshakeAnswer> answer;
        for (Time t = link.now; !answer && t < link.now + 10s; t += 1ms)
            for (const auto& bytes : welcomeLink.arrived(t))
                answer = joinerHears(bytes, "v.test");
        ASSERT_TRUE(answer);
        EXPECT_EQ(answer->step, HandshakeAnswer::Step::start);
        EXPECT_EQ(answer->inputDelay, chosen);
    }
}

TEST(ConnectionQualityTest, EchoesThatAnswerNoPingAreRefused) {
    const Time t0{};
    QualityMeter meter(t0);
    const Probe first = meter.ping(t0);
    const Probe second = meter.ping(t0 + 10ms);
    EXPECT_FALSE(first.echo);
    EXPECT_NE(first.sequence, second.sequence);
    const Probe hostile[] = {
        {true, static_cast<std::uint16_t>(second.sequence + 1), second.stamp}, // never sent
        {true, static_cast<std::uint16_t>(first.sequence + 64), first.stamp},  // its slot, not it
        {true, first.sequence, first.stamp + 1},                               // stamp changed
    };
    for (const Probe& p : hostile)
        EXPECT_FALSE(meter.heard(p, t0 + 20ms));
    EXPECT_EQ(meter.refused(), 3);
    EXPECT_FALSE(meter.quality().measured());

    // The real echo counts once; again, it is refused.
    meter.heard(Probe{true, first.sequence, first.stamp}, t0 + 40ms);
    meter.heard(Probe{true, first.sequence, first.stamp}, t0 + 41ms);
    EXPECT_EQ(meter.refused(), 4);
    EXPECT_EQ(meter.quality().samples, 1);
    EXPECT_EQ(meter.quality().roundTrip, 40ms);
    // An echo after the ping was given up: refused, and the ping stays lost.
    meter.heard(Probe{true, second.sequence, second.stamp}, t0 + 10ms + QualityMeter::lossTimeout);
    EXPECT_EQ(meter.refused(), 5);
    EXPECT_DOUBLE_EQ(meter.quality().loss, 0.5);
}

TEST(ConnectionQualityTest, PingsAreEchoedWithinTheRate) {
    const Time t0{};
    QualityMeter meter(t0);
    int echoed = 0;
    for (int i = 0; i < 200; ++i) {
        const std::optional<Probe> echo =
            meter.heard(Probe{false, static_cast<std::uint16_t>(i), 1234}, t0 + 1ms);
        if (echo) {
            ++echoed;
            EXPECT_TRUE(echo->echo);
            EXPECT_EQ(echo->sequence, i);
            EXPECT_EQ(echo->stamp, 1234u);
        }
    }
    EXPECT_EQ(echoed, QualityMeter::echoesPerSecond);
    EXPECT_EQ(meter.refused(), 200 - QualityMeter::echoesPerSecond);
    // A second later the rate allows again.
    EXPECT_TRUE(meter.heard(Probe{false, 1, 1}, t0 + 1001ms));
}

} // namespace
} // namespace quorvane::net
