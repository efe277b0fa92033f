// A slow name lookup: the test binary puts its own getaddrinfo in front of the
// system's, which takes 2 s to fail for one made-up name and hands every
// other name on. The check must neither wait past its connect bound nor hold
// up quitting while such a lookup runs.
#include "update/update_check.h"

#include <gtest/gtest.h>

#include <dlfcn.h>
#include <netdb.h>

#include <atomic>
#include <string_view>
#include <thread>

namespace {

constexpr std::string_view slowName = "slow-lookup.quorvane.test";
std::atomic<int> slowLookups{0};

} // namespace

extern "C" int getaddrinfo(const char* node, const char* service, const addrinfo* hints,
                           addrinfo** result) noexcept {
    if (node != nullptr && std::string_view(node) == slowName) {
        ++slowLookups;
        std::this_thread::sleep_for(std::chrono::seconds(2));
        return EAI_NONAME;
    }
    using Real = int (*)(const char*, const char*, const addrinfo*, addrinfo**);
    static const auto real = reinterpret_cast<Real>(dlsym(RTLD_NEXT, "getaddrinfo"));
    return real(node, service, hints, result);
}

namespace quorvane::update {
namespace {

using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

bool waitForLookup(int before) {
    for (int i = 0; i < 400 && slowLookups.load() == before; ++i) {
        std::this_thread::sleep_for(5ms);
    }
    return slowLookups.load() > before;
}

TEST(SlowLookup, StopDoesNotWaitForIt) {
    const int before = slowLookups.load();
    UpdateCheck check;
    check.start(std::string(slowName));
    ASSERT_TRUE(waitForLookup(before));
    const auto begin = Clock::now();
    check.stop();
    EXPECT_LT(Clock::now() - begin, 500ms);
    EXPECT_EQ(check.failure(), FetchFailure::cancelled);
}

TEST(SlowLookup, ConnectBoundCoversIt) {
    FetchBounds bounds;
    bounds.connect = 300ms;
    const int before = slowLookups.load();
    UpdateCheck check(bounds);
    const auto begin = Clock::now();
    check.start(std::string(slowName));
    ASSERT_TRUE(check.wait(5s));
    EXPECT_LT(Clock::now() - begin, 1500ms);
    EXPECT_GT(slowLookups.load(), before);
    EXPECT_EQ(check.failure(), FetchFailure::timeout);
    EXPECT_FALSE(check.needsQuestion());
}

} // namespace
} // namespace quorvane::update
