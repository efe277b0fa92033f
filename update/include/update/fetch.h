// The one GET of the update page, over plain HTTP with libcurl.
//
// The request sends exactly: Accept "text/html, */*", Content-Type "text/html"
// and User-Agent "Mozilla/3.0 (compatible; Indy Library)" (besides Host); no
// Content-Length, no Range, no credentials. It goes straight to the server:
// no proxy, whatever the environment says. Cookies are taken in memory for the
// one request and written nowhere. Only the http scheme is allowed, redirects
// are not followed, and only a 2xx answer is read as the page. Every failure
// (no connection, no answer in time, a status other than 2xx, a malformed
// answer, a header line or a body over its limit, a cancel) comes back as one
// failed result.
#pragma once

#include <atomic>
#include <chrono>
#include <cstddef>
#include <memory>
#include <string>

namespace quorvane::update {

// The limits of one request.
struct FetchBounds {
    std::chrono::milliseconds connect{5000};    // name lookup and TCP connect
    std::chrono::milliseconds total{10000};     // the whole request
    std::size_t maxBody = std::size_t{1} << 20; // 1 MiB of page
    std::size_t maxHeaderLine = 8192;           // one header line, with its CRLF
};

// Why a request failed; the check treats all alike, the reason is for tests.
enum class FetchFailure {
    none,          // the page arrived
    cancelled,     // cancel() was called
    connect,       // no connection (lookup failed, refused, broken)
    timeout,       // a bound in time was reached
    status,        // the answer's status is not 2xx (redirects included)
    bodyTooLarge,  // more than maxBody bytes of page
    headerTooLong, // a header line over maxHeaderLine
    other,         // a malformed answer or any other failure
};

struct FetchResult {
    FetchFailure failure = FetchFailure::other;
    long status = 0;  // the HTTP status, when one arrived
    std::string body; // the page, only when failure == none

    bool ok() const { return failure == FetchFailure::none; }
};

// The request settings sent, as they go on the wire.
inline constexpr const char* acceptHeader = "Accept: text/html, */*";
inline constexpr const char* contentTypeHeader = "Content-Type: text/html";
inline constexpr const char* userAgent = "Mozilla/3.0 (compatible; Indy Library)";

// One page fetch. get() blocks the calling thread; cancel() may be called from
// any other thread and makes a running get() return at once with
// FetchFailure::cancelled (a get() started after cancel() returns that too).
class PageFetch {
  public:
    explicit PageFetch(FetchBounds bounds = {});
    ~PageFetch();
    PageFetch(const PageFetch&) = delete;
    PageFetch& operator=(const PageFetch&) = delete;

    FetchResult get(const std::string& url);
    void cancel();

  private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

} // namespace quorvane::update
