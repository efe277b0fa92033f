// The update check against a real HTTP server on 127.0.0.1, run the way the
// window runs it: in the background, with the question and the browser
// replaced by the test.
#include "tests/update/local_http_server.h"

#include "update/check_steps.h"
#include "update/fetch.h"
#include "update/host.h"
#include "update/page.h"
#include "update/update_check.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <cstdlib>
#include <future>
#include <map>
#include <set>
#include <sstream>

namespace quorvane::update {
namespace {

using testing::answer;
using testing::LocalHttpServer;
using testing::okPage;
using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

// Short bounds so that a test of a silent server takes well under a second.
FetchBounds quickBounds() {
    FetchBounds b;
    b.connect = 2000ms;
    b.total = 3000ms;
    return b;
}

// The total bound (400 ms) is shorter than the connect bound (2 s), so a server that accepts the
// connection but stays silent hits the total bound first. The tests using this expect a timeout
// well within 3 s.
FetchBounds hangBounds() {
    FetchBounds b;
    b.connect = 2000ms;
    b.total = 400ms;
    return b;
}

// question() rebuilds the display text that runCheck gets from cp1251ToUtf8. The ".\n" here stands
// where the raw message bytes carry ".\r", so the tests expect the display form to turn that
// single carriage return into a line feed.
const std::string questionHead = "Текущая актуальная версия ";
const std::string questionTail = "Перейти к странице загрузки новой версии?";

std::string question(std::string_view version) {
    return questionHead + std::string(version) + ".\n" + questionTail;
}

// Collects what one runCheck saw. failure is overwritten on every run; asked, messages and opened
// stay empty unless the check produced a question.
struct Outcome {
    FetchFailure failure = FetchFailure::other;
    bool notified = false;
    std::vector<std::string> asked;    // display text of each question
    std::vector<std::string> messages; // the same, as Windows-1251 bytes
    std::vector<std::string> opened;
};

// One check as the window runs it: start, wait for the news, ask, answer.
Outcome runCheck(const std::optional<std::string>& host, bool yes,
                 FetchBounds bounds = quickBounds()) {
    // The notify callback fulfils a promise, and std::promise::set_value throws on a second call,
    // so these tests also rely on the news arriving at most once per check.
    Outcome out;
    std::promise<void> notified;
    std::future<void> news = notified.get_future();
    UpdateCheck check(bounds);
    check.start(host, [&] { notified.set_value(); });
    // The wait leaves 5 s of slack over the total bound; with quickBounds that is 3 s + 5 s = 8 s.
    EXPECT_TRUE(check.wait(bounds.total + 5s));
    // The news comes after the state has changed, as the window would see it.
    out.notified = host && news.wait_for(5s) == std::future_status::ready;
    out.failure = check.failure();
    // takeQuestion is true once when the page's version is not ours; the second call must be false
    // so the window cannot show the question twice.
    if (check.takeQuestion()) {
        EXPECT_EQ(check.state(), UpdateCheck::State::asking);
        out.asked.push_back(cp1251ToUtf8(check.message()));
        out.messages.push_back(check.message());
        EXPECT_FALSE(check.takeQuestion()) << "the question is asked only once";
        // answer returns the link to open, or an empty string for No or for a page link that is
        // not a web address.
        if (std::string link = check.answer(yes); !link.empty()) {
            out.opened.push_back(link);
        }
        EXPECT_EQ(check.answer(true), "") << "a second answer opens nothing";
    }
    // Every path, whether question, no question or fetch failure, must leave the check in done
    // after this sequence.
    EXPECT_EQ(check.state(), UpdateCheck::State::done);
    return out;
}

// Builds a response with any status line. Content-Length always comes from body, e.g. status("404
// Not Found", "", newerPage) declares newerPage's length.
std::string status(std::string_view line, std::string_view headers = {},
                   std::string_view body = {}) {
    std::string r = "HTTP/1.1 ";
    r += line;
    r += "\r\nContent-Length: " + std::to_string(body.size()) + "\r\n";
    r += headers;
    r += "\r\n";
    r += body;
    return r;
}

// The version v.1.2 differs from our own (the "our own version" row with v.1.1 asks nothing), and
// the link is https, so Yes opens it.
const std::string newerPage =
    "<html><body>[tv]v.1.2[tvk]<a>[silk]https://downloads.example/quorvane-1.2.zip[ksilk]</a>"
    "</body></html>";

TEST(UpdateCheckServer, Answers) {
    // 9000 filler bytes push the line past the 8192-byte maxHeaderLine that quickBounds inherits
    // from the defaults. 8000 bytes plus the 10-byte "X-Filler: " prefix is 8010, which still
    // fits.
    const std::string bigHeader = "X-Filler: " + std::string(9000, 'a') + "\r\n";
    const std::string fineHeader = "X-Filler: " + std::string(8000, 'a') + "\r\n";
    // (1 << 20) | 1 is 1048577 bytes, exactly one byte over the 1 MiB maxBody.
    const std::string overCap(std::size_t{1} << 20 | 1, 'x');
    // The marker text "[tv]v.1.1[tvk]" is 14 bytes, so 2^20 − 14 spaces make the body exactly
    // 1048576 bytes. It is accepted, and since the version is ours no question is asked.
    const std::string atCap = "[tv]v.1.1[tvk]" + std::string((std::size_t{1} << 20) - 14, ' ');
    // Each row gives the server's exact bytes, the answer to give if asked, and the expected
    // failure, questions and opened links. Notable rows: without markers the question is still
    // asked with an empty version, but Yes opens nothing. With duplicate markers the first of each
    // kind wins. A chunked page is joined across chunks before the markers are sought. Links that
    // are not http or https are never opened.
    const struct {
        const char* what;
        std::string response;
        bool yes;
        FetchFailure failure;
        std::vector<std::string> asked;
        std::vector<std::string> opened;
    } cases[] = {
        {"our own version",
         okPage("[tv]v.1.1[tvk][silk]https://d.example/[ksilk]"),
         true,
         FetchFailure::none,
         {},
         {}},
        {"newer, Yes",
         okPage(newerPage, "Set-Cookie: id=42; Path=/\r\n"),
         true,
         FetchFailure::none,
         {question("v.1.2")},
         {"https://downloads.example/quorvane-1.2.zip"}},
        {"newer, No", okPage(newerPage), false, FetchFailure::none, {question("v.1.2")}, {}},
        {"space in the version",
         okPage("[tv] v.1.1[tvk]"),
         false,
         FetchFailure::none,
         {question(" v.1.1")},
         {}},
        {"capital V", okPage("[tv]V.1.1[tvk]"), false, FetchFailure::none, {question("V.1.1")}, {}},
        {"no markers, Yes",
         okPage("<html>Welcome</html>"),
         true,
         FetchFailure::none,
         {question("")},
         {}},
        {"empty 200, Yes", okPage(""), true, FetchFailure::none, {question("")}, {}},
        {"file path as link",
         okPage("[tv]v.2[tvk][silk]file:///etc/passwd[ksilk]"),
         true,
         FetchFailure::none,
         {question("v.2")},
         {}},
        {"program as link",
         okPage("[tv]v.2[tvk][silk]/usr/bin/xterm[ksilk]"),
         true,
         FetchFailure::none,
         {question("v.2")},
         {}},
        {"other scheme as link",
         okPage("[tv]v.2[tvk][silk]ftp://d.example/q.zip[ksilk]"),
         true,
         FetchFailure::none,
         {question("v.2")},
         {}},
        {"two markers of a kind",
         okPage("[tv]v.1.2[tvk][tv]v.1.1[tvk][silk]http://a.example/[ksilk][silk]http://b/[ksilk]"),
         true,
         FetchFailure::none,
         {question("v.1.2")},
         {"http://a.example/"}},
        {"chunked page",
         "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n"
         "5\r\n[tv]v\r\n9\r\n.9[tvk]xx\r\n0\r\n\r\n",
         false,
         FetchFailure::none,
         {question("v.9")},
         {}},
        {"Cyrillic in the version",
         okPage("[tv]\xE2.2[tvk]"),
         false,
         FetchFailure::none,
         {question("в.2")},
         {}},
        {"page of exactly 1 MiB", okPage(atCap), true, FetchFailure::none, {}, {}},
        {"404", status("404 Not Found", "", newerPage), true, FetchFailure::status, {}, {}},
        {"500",
         status("500 Internal Server Error", "", newerPage),
         true,
         FetchFailure::status,
         {},
         {}},
        {"301",
         status("301 Moved Permanently", "Location: /elsewhere\r\n", newerPage),
         true,
         FetchFailure::status,
         {},
         {}},
        {"302 without body",
         status("302 Found", "Location: http://127.0.0.1:1/x\r\n"),
         true,
         FetchFailure::status,
         {},
         {}},
        {"304", "HTTP/1.1 304 Not Modified\r\n\r\n", true, FetchFailure::status, {}, {}},
        {"not HTTP at all", "[tv]v.1.2[tvk] garbage\r\n\r\n", true, FetchFailure::other, {}, {}},
        {"header line too long",
         okPage(newerPage, bigHeader),
         true,
         FetchFailure::headerTooLong,
         {},
         {}},
        {"long header line within the limit",
         okPage(newerPage, fineHeader),
         false,
         FetchFailure::none,
         {question("v.1.2")},
         {}},
        {"body over the cap, declared", okPage(overCap), true, FetchFailure::bodyTooLarge, {}, {}},
        {"body over the cap, undeclared",
         "HTTP/1.1 200 OK\r\nConnection: close\r\n\r\n" + newerPage + overCap,
         true,
         FetchFailure::bodyTooLarge,
         {},
         {}},
    };
    // Each row gets a fresh server on a new ephemeral port, and SCOPED_TRACE labels failures with
    // the row's name.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        LocalHttpServer server(answer(c.response));
        const Outcome out = runCheck(server.host(), c.yes);
        EXPECT_EQ(out.failure, c.failure);
        EXPECT_EQ(out.asked, c.asked);
        EXPECT_EQ(out.opened, c.opened);
        // The news is expected even when the fetch fails, because only a missing host suppresses
        // it.
        EXPECT_TRUE(out.notified);
    }
}

// The raw question must be byte-for-byte buildMessage, with no line feed and exactly one carriage
// return, the one separating version and tail.
TEST(UpdateCheckServer, QuestionBytesAreTheGamesOwn) {
    LocalHttpServer server(answer(okPage(newerPage)));
    const Outcome out = runCheck(server.host(), false);
    ASSERT_EQ(out.messages.size(), 1u);
    EXPECT_EQ(out.messages[0], buildMessage("v.1.2"));
    EXPECT_EQ(out.messages[0].find('\n'), std::string::npos);
    EXPECT_EQ(std::count(out.messages[0].begin(), out.messages[0].end(), '\r'), 1);
}

// Splits a CRLF request head. pop_back drops each trailing CR, and the loop ends at the bare "\r"
// blank line. Names are lowercased; names keeps duplicates, while the map keeps the last value.
// For a line without a colon, colon + 1 wraps npos to 0, so both name and value are the whole
// line.
std::map<std::string, std::string> headerFields(const std::string& head, std::string& requestLine,
                                                std::vector<std::string>& names) {
    std::map<std::string, std::string> fields;
    std::istringstream in(head);
    std::string line;
    std::getline(in, requestLine);
    requestLine.pop_back(); // CR
    while (std::getline(in, line) && line != "\r") {
        line.pop_back();
        const std::size_t colon = line.find(':');
        std::string name = line.substr(0, colon);
        std::transform(name.begin(), name.end(), name.begin(),
                       [](unsigned char ch) { return static_cast<char>(std::tolower(ch)); });
        std::string value = line.substr(colon + 1);
        // Only leading spaces are stripped; trailing spaces stay part of the value.
        value.erase(0, value.find_first_not_of(' '));
        names.push_back(name);
        fields[name] = value;
    }
    return fields;
}

// The sorted name list must equal exactly four entries, so any extra or repeated header fails the
// test, not just a wrong value.
TEST(UpdateCheckServer, SendsExactlyTheRequestSettings) {
    LocalHttpServer server(answer(okPage("[tv]v.1.1[tvk]")));
    runCheck(server.host(), true);
    const std::vector<std::string> requests = server.requests();
    ASSERT_EQ(requests.size(), 1u) << "one request, no retry";
    std::string requestLine;
    std::vector<std::string> names;
    const auto fields = headerFields(requests[0], requestLine, names);
    EXPECT_EQ(requestLine, "GET /QuorvaneUpdate/index.html HTTP/1.1");
    EXPECT_EQ(fields.at("host"), server.host());
    EXPECT_EQ(fields.at("accept"), "text/html, */*");
    EXPECT_EQ(fields.at("content-type"), "text/html");
    EXPECT_EQ(fields.at("user-agent"), "Mozilla/3.0 (compatible; Indy Library)");
    // Nothing else: no Content-Length, Range, credentials, cookies or encodings.
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"accept", "content-type", "host", "user-agent"}));
}

// Sets an environment variable for one test and puts the old value back.
class ScopedEnv {
  public:
    ScopedEnv(const char* name, const char* value) : name_(name) {
        if (const char* old = std::getenv(name)) {
            old_ = old;
        }
        ::setenv(name, value, 1);
    }
    ~ScopedEnv() {
        if (old_) {
            ::setenv(name_, old_->c_str(), 1);
        } else {
            ::unsetenv(name_);
        }
    }

  private:
    const char* name_;
    std::optional<std::string> old_;
};

// The proxy would answer v.6.6.6, so going through it would change the question, and it would also
// record a request. An empty no_proxy exempts nothing.
TEST(UpdateCheckServer, EnvironmentProxiesAreIgnored) {
    // A "proxy" that would take the request if it were used.
    LocalHttpServer proxy(answer(okPage("[tv]v.6.6.6[tvk]")));
    LocalHttpServer server(answer(okPage(newerPage)));
    const std::string proxyUrl = "http://" + proxy.host();
    ScopedEnv a("http_proxy", proxyUrl.c_str());
    ScopedEnv b("HTTP_PROXY", proxyUrl.c_str());
    ScopedEnv c("ALL_PROXY", proxyUrl.c_str());
    ScopedEnv d("all_proxy", proxyUrl.c_str());
    ScopedEnv e("no_proxy", "");
    const Outcome out = runCheck(server.host(), false);
    EXPECT_EQ(out.asked, std::vector<std::string>{question("v.1.2")});
    EXPECT_TRUE(proxy.requests().empty());
}

// Only the first block may reach the server: the empty setting turns the check off, and the bent
// one yields no host, which the final request count of 1 confirms.
TEST(UpdateCheckServer, HostSettingFromTheEnvironment) {
    LocalHttpServer server(answer(okPage(newerPage)));
    {
        // hostVariable names the variable that hostFromEnvironment reads.
        ScopedEnv env(hostVariable, server.host().c_str());
        EXPECT_EQ(runCheck(hostFromEnvironment(), false).asked.size(), 1u);
    }
    {
        ScopedEnv env(hostVariable, "");
        const Outcome out = runCheck(hostFromEnvironment(), true);
        EXPECT_TRUE(out.asked.empty());
        EXPECT_FALSE(out.notified);
    }
    {
        // The path cannot be bent through the setting: the check is off.
        const std::string bent = server.host() + "/elsewhere?";
        ScopedEnv env(hostVariable, bent.c_str());
        EXPECT_EQ(hostFromEnvironment(), std::nullopt);
    }
    EXPECT_EQ(server.requests().size(), 1u);
}

// Binding with sin_port 0 lets the kernel choose a port, and getsockname reads it back. The socket
// is closed only after the check so the port stays reserved and refusing throughout.
TEST(UpdateCheckServer, RefusedConnection) {
    // A port that is bound but does not listen refuses every connection.
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    ASSERT_GE(fd, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    ASSERT_EQ(::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    ASSERT_EQ(::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length), 0);
    const Outcome out = runCheck("127.0.0.1:" + std::to_string(ntohs(address.sin_port)), true);
    ::close(fd);
    EXPECT_EQ(out.failure, FetchFailure::connect);
    EXPECT_TRUE(out.asked.empty());
}

// The request head is still recorded once, which shows the timeout came from the silent response
// and not from a failed connect.
TEST(UpdateCheckServer, SilentServerEndsWithinTheBound) {
    LocalHttpServer server([](LocalHttpServer::Connection& c) { c.hold(); });
    const auto begin = Clock::now();
    const Outcome out = runCheck(server.host(), true, hangBounds());
    EXPECT_LT(Clock::now() - begin, 3s);
    EXPECT_EQ(out.failure, FetchFailure::timeout);
    EXPECT_TRUE(out.asked.empty());
    EXPECT_EQ(server.requests().size(), 1u);
}

// The version marker arrives in the first bytes, yet no question is expected, so a body cut off by
// the total bound is not used.
TEST(UpdateCheckServer, EndlessBodyEndsWithinTheBound) {
    LocalHttpServer server([](LocalHttpServer::Connection& c) {
        if (!c.send("HTTP/1.1 200 OK\r\nContent-Type: text/html\r\n\r\n[tv]v.1.2[tvk]")) {
            return;
        }
        while (c.send("<p>more</p>")) {
            std::this_thread::sleep_for(10ms);
        }
    });
    const auto begin = Clock::now();
    const Outcome out = runCheck(server.host(), true, hangBounds());
    EXPECT_LT(Clock::now() - begin, 3s);
    EXPECT_EQ(out.failure, FetchFailure::timeout);
    EXPECT_TRUE(out.asked.empty());
}

// Each header line is short, far under 8192 bytes, yet the expected failure is headerTooLong
// rather than a timeout within quickBounds' 3 s.
TEST(UpdateCheckServer, EndlessHeadersAreAFailure) {
    LocalHttpServer server([](LocalHttpServer::Connection& c) {
        if (!c.send("HTTP/1.1 200 OK\r\n")) {
            return;
        }
        for (int i = 0; i < 100000 && c.send("X-More: " + std::to_string(i) + "\r\n"); ++i) {
        }
    });
    const Outcome out = runCheck(server.host(), true);
    EXPECT_EQ(out.failure, FetchFailure::headerTooLong);
    EXPECT_TRUE(out.asked.empty());
}

// The built-in bounds, which the game's check uses (it takes UpdateCheck's default).
TEST(UpdateCheckBounds, BuiltInValues) {
    const FetchBounds bounds;
    EXPECT_EQ(bounds.connect, 5000ms);
    EXPECT_EQ(bounds.total, 10000ms);
    EXPECT_EQ(bounds.maxBody, std::size_t{1} << 20);
    EXPECT_EQ(bounds.maxHeaderLine, 8192u);
}

// A connection that is never accepted ends with the connect bound, well before the total
// one. The listener's queue is filled first, so the system drops the check's connection
// attempt and it never completes.
TEST(UpdateCheckServer, ConnectBoundEndsAnUnansweredConnection) {
    // The server never accepts and has a zero backlog. The two non-blocking connects fill its
    // queue, their results ignored, and the 100 ms sleep lets them settle before the check tries.
    LocalHttpServer server({}, /*accept=*/false, /*backlog=*/0);
    std::vector<int> fillers;
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = htons(static_cast<std::uint16_t>(server.port()));
    for (int i = 0; i < 2; ++i) {
        const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
        ::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address);
        fillers.push_back(fd);
    }
    std::this_thread::sleep_for(100ms);
    // The connect bound of 500 ms is far below the total of 20 s, so the elapsed time shows which
    // bound ended the attempt.
    FetchBounds bounds;
    bounds.connect = 500ms;
    bounds.total = 20s;
    const auto begin = Clock::now();
    const Outcome out = runCheck(server.host(), true, bounds);
    const auto took = Clock::now() - begin;
    for (const int fd : fillers) {
        ::close(fd);
    }
    EXPECT_EQ(out.failure, FetchFailure::timeout);
    // 400 ms rather than 500 ms leaves room for timer slack; the 10 s ceiling stays well under the
    // 20 s total bound.
    EXPECT_GE(took, 400ms);
    EXPECT_LT(took, 10s);
    EXPECT_TRUE(out.asked.empty());
}

// With built-in bounds the request could run for 10 s, so returning within 500 ms shows stop
// interrupts the fetch rather than waiting for it. The callback must not fire after a stop.
TEST(UpdateCheckServer, StopWhileInFlightEndsAtOnce) {
    LocalHttpServer server([](LocalHttpServer::Connection& c) { c.hold(); });
    std::atomic<bool> notified{false};
    UpdateCheck check; // the built-in bounds: 10 s for the whole request
    check.start(server.host(), [&] { notified.store(true); });
    ASSERT_TRUE(server.waitForRequest(5s));
    EXPECT_EQ(check.state(), UpdateCheck::State::fetching);
    const auto begin = Clock::now();
    check.stop();
    EXPECT_LT(Clock::now() - begin, 500ms);
    EXPECT_EQ(check.failure(), FetchFailure::cancelled);
    EXPECT_EQ(check.state(), UpdateCheck::State::done);
    EXPECT_FALSE(check.takeQuestion());
    EXPECT_EQ(check.answer(true), "");
    EXPECT_FALSE(notified.load());
}

// Leaving the scope runs the destructor while the server holds the request; finishing under 5 s
// shows it does not wait out the 10 s bound.
TEST(UpdateCheckServer, DestroyingTheCheckStopsIt) {
    LocalHttpServer server([](LocalHttpServer::Connection& c) { c.hold(); });
    const auto begin = Clock::now();
    {
        UpdateCheck check;
        check.start(server.host());
        ASSERT_TRUE(server.waitForRequest(5s));
    }
    EXPECT_LT(Clock::now() - begin, 5s);
}

// The second start comes while fetching and the third after done; neither may send a request. The
// 50 ms sleep gives any stray fetch time to reach the server before the count is read.
TEST(UpdateCheckServer, OnlyTheFirstStartCounts) {
    LocalHttpServer server(answer(okPage(newerPage)));
    UpdateCheck check(quickBounds());
    check.start(server.host());
    check.start(server.host());
    ASSERT_TRUE(check.wait(5s));
    check.start(server.host());
    EXPECT_TRUE(check.needsQuestion());
    std::this_thread::sleep_for(50ms);
    EXPECT_EQ(server.requests().size(), 1u);
}

// With no host the check is done at once, so even a zero wait succeeds, and the callback must
// never run.
TEST(UpdateCheckServer, CheckOff) {
    UpdateCheck check;
    check.start(std::nullopt, [] { ADD_FAILURE() << "nothing to tell"; });
    EXPECT_TRUE(check.wait(0ms));
    EXPECT_EQ(check.state(), UpdateCheck::State::done);
    EXPECT_FALSE(check.takeQuestion());
}

// The blocking form: one fetch, then the check's steps on its page.
TEST(PageFetchServer, StepsOnAFetchedPage) {
    // PageFetch is the blocking fetch, and questionFor and linkToOpen apply the check's steps to
    // its body without the background check.
    LocalHttpServer server(answer(okPage(newerPage)));
    PageFetch fetch(quickBounds());
    const FetchResult result = fetch.get(updateUrl(server.host()));
    ASSERT_TRUE(result.ok());
    EXPECT_EQ(result.status, 200);
    EXPECT_EQ(result.body, newerPage);
    EXPECT_EQ(questionFor(result.body), buildMessage("v.1.2"));
    EXPECT_EQ(linkToOpen(result.body), "https://downloads.example/quorvane-1.2.zip");
}

// Port 1 is never contacted for file or ftp addresses. https is refused too, so only plain http is
// fetched.
TEST(PageFetchServer, OnlyPlainHttp) {
    PageFetch fetch(quickBounds());
    for (const char* url :
         {"file:///etc/hostname", "ftp://127.0.0.1:1/x", "https://127.0.0.1:1/"}) {
        SCOPED_TRACE(url);
        const FetchResult result = fetch.get(url);
        EXPECT_FALSE(result.ok());
        EXPECT_TRUE(result.body.empty());
    }
}

// Cancelling before get makes get return cancelled without connecting, so the server records no
// request.
TEST(PageFetchServer, CancelBeforeGet) {
    LocalHttpServer server(answer(okPage(newerPage)));
    PageFetch fetch(quickBounds());
    fetch.cancel();
    EXPECT_EQ(fetch.get(updateUrl(server.host())).failure, FetchFailure::cancelled);
    EXPECT_TRUE(server.requests().empty());
}

} // namespace
} // namespace quorvane::update
