// The router's replies checked, and the mapper's course (which protocol, what failure, the
// lease renewed, the mapping removed) over stand-in routers: no network here.
#include "net/join_code.h"
#include "net/port_mapping.h"

#include <gtest/gtest.h>

#include <deque>
#include <mutex>

namespace quorvane::net {
namespace {

using namespace std::chrono_literals;

TEST(PortMappingReplies, ReadsOnlyStrictDottedAddresses) {
    struct Case {
        const char* text;
        std::optional<std::uint32_t> address;
    };
    const Case cases[] = {
        {"11.0.0.2", 0x0B000002},
        {"255.255.255.255", 0xFFFFFFFF},
        {"0.0.0.0", 0},
        {"", std::nullopt},
        {"11.0.0", std::nullopt},
        {"11.0.0.2.", std::nullopt},
        {"11.0.0.2.5", std::nullopt},
        {"11.0.0.256", std::nullopt},
        {"11.0.0.02", std::nullopt},
        {" 11.0.0.2", std::nullopt},
        {"11.0.0.2 ", std::nullopt},
        {"11..0.2", std::nullopt},
        {"11.0.0.-2", std::nullopt},
        {"11.0.0.2\n", std::nullopt},
        {"1111.0.0.2", std::nullopt},
        {"0x0B.0.0.2", std::nullopt},
        {"11.0.0.2000000000000", std::nullopt},
    };
    for (const Case& c : cases)
        EXPECT_EQ(parseDottedAddress(c.text), c.address) << '"' << c.text << '"';
    // The view is built with an explicit length of 9, so it carries a NUL in the middle. The
    // parser must judge the whole view and refuse it, not stop at the zero byte and accept "11.0".
    EXPECT_EQ(parseDottedAddress(std::string_view("11.0\0.0.2", 9)), std::nullopt);
    // ipv4Text is checked as the inverse of the parse for one value, with the high byte printed
    // first.
    EXPECT_EQ(ipv4Text(0x0B000002), "11.0.0.2");
}

TEST(PortMappingReplies, TellsPublicAddressesFromTheRest) {
    struct Case {
        const char* text;
        bool isPublic;
    };
    const Case cases[] = {
        {"11.0.0.2", true},         {"8.8.4.4", true},          {"0.1.2.3", false},
        {"9.255.255.255", true},    {"10.0.0.1", false},        {"10.255.255.255", false},
        {"100.63.255.255", true},   {"100.64.0.1", false},      {"100.127.255.255", false},
        {"100.128.0.0", true},      {"127.0.0.1", false},       {"169.254.1.1", false},
        {"172.15.255.255", true},   {"172.16.0.1", false},      {"172.31.255.255", false},
        {"172.32.0.0", true},       {"192.0.0.8", false},       {"192.0.2.1", false},
        {"192.88.99.1", false},     {"192.168.1.1", false},     {"192.169.0.1", true},
        {"198.18.0.1", false},      {"198.19.255.255", false},  {"198.20.0.1", true},
        {"198.51.100.7", false},    {"203.0.113.9", false},     {"223.255.255.255", true},
        {"224.0.0.1", false},       {"239.255.255.250", false}, {"240.0.0.1", false},
        {"255.255.255.255", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(isPublicIpv4(*parseDottedAddress(c.text)), c.isPublic) << c.text;
}

// checkRouterReply is asked about port 41414 with a 3600 s lease. It takes a reply only when the
// address parses strictly and is public, the inside port equals the one asked, the outside port is
// 1 to 65535 (it may differ), and any lease stated is positive. Only a parsed non-public address
// gives noPublicAddress. An empty or unparseable address and every other defect give
// routerRefused.
TEST(PortMappingReplies, TakesOnlyAReplyForOurPortWithAPublicAddress) {
    struct Case {
        const char* what;
        RouterReply reply;
        MappingFailure failure; // none: taken
    };
    // Ports and lease are taken as int64 so that values a router might send, such as -41414 or
    // 65536, reach the checker unchanged.
    const auto reply = [](std::string address, std::int64_t publicPort, std::int64_t privatePort,
                          std::optional<std::int64_t> lease) {
        return RouterReply{std::move(address), publicPort, privatePort, lease};
    };
    const Case cases[] = {
        {"a good reply", reply("11.0.0.2", 41414, 41414, 3600), MappingFailure::none},
        {"another outside port", reply("11.0.0.2", 50000, 41414, 3600), MappingFailure::none},
        {"no lease stated", reply("11.0.0.2", 41414, 41414, std::nullopt), MappingFailure::none},
        {"a private address", reply("192.168.0.1", 41414, 41414, 3600),
         MappingFailure::noPublicAddress},
        {"a shared address", reply("100.64.3.4", 41414, 41414, 3600),
         MappingFailure::noPublicAddress},
        {"no address", reply("", 41414, 41414, 3600), MappingFailure::routerRefused},
        {"an address too long", reply(std::string(5000, '1'), 41414, 41414, 3600),
         MappingFailure::routerRefused},
        {"an address with more after it", reply("11.0.0.2<x>", 41414, 41414, 3600),
         MappingFailure::routerRefused},
        {"another inside port", reply("11.0.0.2", 41414, 41415, 3600),
         MappingFailure::routerRefused},
        {"no outside port", reply("11.0.0.2", 0, 41414, 3600), MappingFailure::routerRefused},
        {"an outside port too high", reply("11.0.0.2", 65536, 41414, 3600),
         MappingFailure::routerRefused},
        {"a negative port", reply("11.0.0.2", -41414, 41414, 3600), MappingFailure::routerRefused},
        {"a lease of nothing", reply("11.0.0.2", 41414, 41414, 0), MappingFailure::routerRefused},
        {"a negative lease", reply("11.0.0.2", 41414, 41414, -5), MappingFailure::routerRefused},
    };
    for (const Case& c : cases) {
        const ReplyVerdict verdict = checkRouterReply(c.reply, 41414, 3600s);
        EXPECT_EQ(verdict.mapping.has_value(), c.failure == MappingFailure::none) << c.what;
        if (c.failure != MappingFailure::none) {
            EXPECT_EQ(verdict.failure, c.failure) << c.what;
            EXPECT_FALSE(verdict.reason.empty()) << c.what;
            // The 5000-character address shows that quoted router text is cut. Without the cut,
            // the reason could grow to the size of whatever the router sent.
            EXPECT_LE(verdict.reason.size(), 200u) << c.what; // outside text quoted, cut
        }
    }
    // A lease shorter than asked (60 s against 3600 s) is kept as granted, and the outside port
    // 50000 is reported as the router gave it.
    const ReplyVerdict other = checkRouterReply(reply("11.0.0.2", 50000, 41414, 60), 41414, 3600s);
    ASSERT_TRUE(other.mapping);
    EXPECT_EQ(other.mapping->publicAddress, "11.0.0.2");
    EXPECT_EQ(other.mapping->publicPort, 50000);
    EXPECT_EQ(other.mapping->lease, 60s);
}

// No stated lease means the lease asked for. A shorter one is kept, and 2^40 seconds is clamped to
// the 3600 s asked. renewalDelay halves the lease, so 3600 s gives 1800 s. It has a floor of one
// second: 1 s would halve to 500 ms and 0 s to 0, and both become 1000 ms so the worker cannot
// spin.
TEST(PortMappingReplies, NeverLeasesLongerThanAskedNorRenewsInABusyLoop) {
    const auto lease = [](std::optional<std::int64_t> granted) {
        // The mapping is dereferenced unchecked because every granted value used here is one the
        // checker accepts.
        return checkRouterReply({"11.0.0.2", 41414, 41414, granted}, 41414, 3600s).mapping->lease;
    };
    EXPECT_EQ(lease(std::nullopt), 3600s);
    EXPECT_EQ(lease(100), 100s);
    EXPECT_EQ(lease(std::int64_t{1} << 40), 3600s);
    EXPECT_EQ(renewalDelay(3600s), 1800s);
    EXPECT_EQ(renewalDelay(1s), 1000ms);
    EXPECT_EQ(renewalDelay(0s), 1000ms);
}

// ---- the mapper over stand-in routers ----------------------------------------------------

// A router whose answers the test scripts; the mapper's worker calls it, the test reads it.
struct ScriptedRouter {
    // The mutex guards every field below, because StandInProtocol runs on the mapper's worker
    // thread while the test reads through the locking accessors.
    std::mutex mutex;
    // Each open pops the front outcome. Once the queue is empty, open hands out a
    // default-constructed Outcome, which the forwarded and refusal helpers never produce.
    std::deque<RouterProtocol::Outcome> opens;  // then: silence
    // Falling back to lastOpen means a router that forwarded once keeps confirming every renewal
    // with the same reply and lease.
    std::deque<RouterProtocol::Outcome> renews; // then: the last open's answer again
    // This records whatever the latest open returned, including the default outcome given once the
    // queue is empty.
    RouterProtocol::Outcome lastOpen;
    int openCalls = 0, renewCalls = 0, removeCalls = 0;
    // Both open and renew overwrite this, so it holds the lease named in the most recent call of
    // either kind.
    std::chrono::seconds leaseAsked{0};

    // These accessors lock the mutex so the test can poll the counters while the worker may still
    // be calling in.
    int removes() {
        std::lock_guard lock(mutex);
        return removeCalls;
    }
    int renewsAsked() {
        std::lock_guard lock(mutex);
        return renewCalls;
    }
    std::chrono::seconds lastLeaseAsked() {
        std::lock_guard lock(mutex);
        return leaseAsked;
    }
};

// Each override takes the shared router's lock and updates its counters. kind_ only decides which
// MappingProtocol the mapper is told it is talking to, and the port arguments are ignored.
class StandInProtocol final : public RouterProtocol {
  public:
    StandInProtocol(MappingProtocol kind, ScriptedRouter& router) : kind_(kind), router_(router) {}
    MappingProtocol protocol() const override { return kind_; }
    Outcome open(std::uint16_t, std::chrono::seconds lease) override {
        std::lock_guard lock(router_.mutex);
        ++router_.openCalls;
        router_.leaseAsked = lease;
        Outcome outcome;
        if (!router_.opens.empty()) {
            outcome = router_.opens.front();
            router_.opens.pop_front();
        }
        router_.lastOpen = outcome;
        return outcome;
    }
    // A scripted renewal answer, such as a refusal, is used once. After that, renewals repeat the
    // last open's outcome.
    Outcome renew(std::uint16_t, std::chrono::seconds lease) override {
        std::lock_guard lock(router_.mutex);
        ++router_.renewCalls;
        router_.leaseAsked = lease;
        if (router_.renews.empty())
            return router_.lastOpen;
        Outcome outcome = router_.renews.front();
        router_.renews.pop_front();
        return outcome;
    }
    // Only counted, so tests can check how many mappings the mapper took back and from which
    // router.
    void remove(std::uint16_t) override {
        std::lock_guard lock(router_.mutex);
        ++router_.removeCalls;
    }

  private:
    MappingProtocol kind_;
    // This is a reference, so the ScriptedRouter must outlive the protocol. Each test declares its
    // TwoRouters before the mapper, which received the protocols as unique_ptrs, so the mapper is
    // destroyed first.
    ScriptedRouter& router_;
};

// Builds an answered outcome whose reply maps outside port 41414 to privatePort. The defaults
// match the port and lease TwoRouters::start asks for, so a test varies only the address unless it
// passes another inside port, as the "nonsense" case does with 9.
RouterProtocol::Outcome forwarded(std::string address, std::int64_t lease = 3600,
                                  std::int64_t privatePort = 41414) {
    RouterProtocol::Outcome outcome;
    outcome.answered = true;
    outcome.reply = RouterReply{std::move(address), 41414, privatePort, lease};
    return outcome;
}

// An answered outcome with no reply, whose detail carries the router's own text.
RouterProtocol::Outcome refusal(std::string why) {
    RouterProtocol::Outcome outcome;
    outcome.answered = true;
    outcome.detail = std::move(why);
    return outcome;
}

// UPnP is pushed before NAT-PMP. The first mapper test shows UPnP is asked first and NAT-PMP is
// used once UPnP stays silent.
struct TwoRouters {
    ScriptedRouter upnp, natpmp;
    std::unique_ptr<PortMapper> start(std::chrono::seconds lease = 3600s) {
        std::vector<std::unique_ptr<RouterProtocol>> protocols;
        protocols.push_back(std::make_unique<StandInProtocol>(MappingProtocol::upnp, upnp));
        protocols.push_back(std::make_unique<StandInProtocol>(MappingProtocol::natpmp, natpmp));
        PortMapperOptions options;
        options.port = 41414;
        options.lease = lease;
        return std::make_unique<PortMapper>(options, std::move(protocols));
    }
};

// An upper bound for each wait, so a mapper that never settles fails the test instead of hanging
// it. It does not pace anything.
constexpr auto generous = 10s;

// UPnP's queue is empty, so it is silent after its single open call, and NAT-PMP forwards with a
// 600 s lease. The status reports the 600 s granted, although NAT-PMP was asked for 3600 s. On
// close, only the router holding the mapping gets a remove. Resetting the mapper after waitClosed
// must not remove it a second time.
TEST(PortMapper, OpensByTheFirstProtocolThatForwardsAndRemovesItOnClose) {
    TwoRouters routers;
    routers.natpmp.opens.push_back(forwarded("11.0.0.2", 600));
    auto mapper = routers.start();
    const MappingStatus open = mapper->waitSettled(generous);
    EXPECT_EQ(open.phase, MappingPhase::open);
    EXPECT_EQ(open.protocol, MappingProtocol::natpmp);
    EXPECT_EQ(open.publicAddress, "11.0.0.2");
    EXPECT_EQ(open.publicPort, 41414);
    EXPECT_EQ(open.lease, 600s);
    EXPECT_EQ(routers.upnp.openCalls, 1);
    EXPECT_EQ(routers.natpmp.leaseAsked, 3600s);

    mapper->close();
    ASSERT_TRUE(mapper->waitClosed(generous));
    EXPECT_EQ(routers.natpmp.removes(), 1);
    EXPECT_EQ(routers.upnp.removes(), 0);
    mapper.reset();
    EXPECT_EQ(routers.natpmp.removes(), 1);
}

TEST(PortMapper, SaysWhyNothingWasForwarded) {
    struct Case {
        const char* what;
        std::optional<RouterProtocol::Outcome> upnp, natpmp; // nothing: silence
        MappingFailure failure;
        // Counts removes made while settling. The same total is checked again after close, so
        // close must not add more.
        int removesTaken; // mappings made but refused by the checks, taken back
    };
    const Case cases[] = {
        {"silence", std::nullopt, std::nullopt, MappingFailure::noRouterAnswered, 0},
        {"a refusal", refusal("718"), std::nullopt, MappingFailure::routerRefused, 0},
        {"a private outside address", forwarded("10.1.2.3"), refusal("no"),
         MappingFailure::noPublicAddress, 1},
        {"nonsense", forwarded("11.0.0.2", 3600, 9), std::nullopt, MappingFailure::routerRefused,
         1},
    };
    for (const Case& c : cases) {
        TwoRouters routers;
        if (c.upnp)
            routers.upnp.opens.push_back(*c.upnp);
        if (c.natpmp)
            routers.natpmp.opens.push_back(*c.natpmp);
        auto mapper = routers.start();
        const MappingStatus failed = mapper->waitSettled(generous);
        EXPECT_EQ(failed.phase, MappingPhase::failed) << c.what;
        EXPECT_EQ(failed.failure, c.failure) << c.what;
        EXPECT_TRUE(failed.publicAddress.empty()) << c.what;
        EXPECT_EQ(routers.upnp.removes() + routers.natpmp.removes(), c.removesTaken) << c.what;
        mapper->close();
        ASSERT_TRUE(mapper->waitClosed(generous)) << c.what;
        EXPECT_EQ(routers.upnp.removes() + routers.natpmp.removes(), c.removesTaken) << c.what;
    }
}

// A 100000-byte refusal text must reach the status cut to at most 300 characters.
TEST(PortMapper, KeepsARoutersLongTextShort) {
    TwoRouters routers;
    routers.upnp.opens.push_back(refusal(std::string(100000, 'x')));
    auto mapper = routers.start();
    const MappingStatus failed = mapper->waitSettled(generous);
    EXPECT_EQ(failed.failure, MappingFailure::routerRefused);
    EXPECT_LE(failed.detail.size(), 300u);
}

// The 2 s lease halves to a 1 s renewal delay. Each renewal repeats that 2 s answer, so two
// renewals take about two seconds, well within generous. The poll sleeps 50 ms between status
// reads.
TEST(PortMapper, RenewsTheLeaseBeforeItRunsOut) {
    TwoRouters routers;
    routers.upnp.opens.push_back(forwarded("11.0.0.2", 2)); // renewed after a second
    auto mapper = routers.start(60s);
    ASSERT_EQ(mapper->waitSettled(generous).phase, MappingPhase::open);
    const auto deadline = std::chrono::steady_clock::now() + generous;
    while (mapper->status().renewals < 2 && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(50ms);
    const MappingStatus renewed = mapper->status();
    EXPECT_GE(renewed.renewals, 2);
    EXPECT_EQ(renewed.phase, MappingPhase::open);
    EXPECT_EQ(routers.upnp.lastLeaseAsked(), 60s); // always asked for the whole lease again
    EXPECT_EQ(routers.upnp.removes(), 0);
}

// The first renewal is refused, so the mapper removes the UPnP mapping and opens again. UPnP's
// open queue is now empty, so only NAT-PMP can answer, with 11.0.0.3. The poll waits until the
// status names NAT-PMP.
TEST(PortMapper, AsksAnewWhenARenewalIsRefused) {
    TwoRouters routers;
    routers.upnp.opens.push_back(forwarded("11.0.0.2", 2));
    routers.upnp.renews.push_back(refusal("714 NoSuchEntryInArray"));
    routers.natpmp.opens.push_back(forwarded("11.0.0.3", 600));
    auto mapper = routers.start(60s);
    ASSERT_EQ(mapper->waitSettled(generous).protocol, MappingProtocol::upnp);
    const auto deadline = std::chrono::steady_clock::now() + generous;
    while (mapper->status().protocol != MappingProtocol::natpmp &&
           std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(50ms);
    const MappingStatus reopened = mapper->status();
    EXPECT_EQ(reopened.phase, MappingPhase::open);
    EXPECT_EQ(reopened.protocol, MappingProtocol::natpmp);
    EXPECT_EQ(reopened.publicAddress, "11.0.0.3");
    EXPECT_EQ(routers.upnp.removes(), 1); // the lost one is taken back from the first router
    mapper->close();
    ASSERT_TRUE(mapper->waitClosed(generous));
    EXPECT_EQ(routers.natpmp.removes(), 1);
}

// Both routers are silent, so whether or not the worker tried to open before close, no mapping
// exists. Neither a remove nor a renewal may follow.
TEST(PortMapper, ClosedWithoutAMappingRemovesNothing) {
    TwoRouters routers;
    auto mapper = routers.start();
    mapper->close();
    ASSERT_TRUE(mapper->waitClosed(generous));
    EXPECT_EQ(mapper->status().phase, MappingPhase::closed);
    EXPECT_EQ(routers.upnp.removes() + routers.natpmp.removes(), 0);
    EXPECT_EQ(routers.upnp.renewsAsked(), 0);
}

} // namespace
} // namespace quorvane::net
