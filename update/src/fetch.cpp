#include "update/fetch.h"

#include "update/src/lazy_libraries.h"

#include <curl/curl.h>

#include <mutex>

namespace quorvane::update {

namespace {

// Everything the header block may hold in all, besides the per-line limit:
// a server that streams header lines without end is stopped here rather than
// by the clock alone.
constexpr std::size_t maxHeaderBlock = 64 * 1024;

// How long one wait for the sockets may last before the loop looks at the
// cancel flag again; cancel() also wakes the wait at once.
constexpr int pollMillis = 100;

struct Transfer {
    Transfer(const lazy::Curl& a, const FetchBounds& b, const std::atomic<bool>& c)
        : api(a), bounds(b), cancelled(c) {}

    const lazy::Curl& api;
    const FetchBounds& bounds;
    const std::atomic<bool>& cancelled;
    CURL* easy = nullptr;
    std::string body;
    std::size_t headerBytes = 0;
    FetchFailure failure = FetchFailure::none; // set by the callbacks
};

bool isSuccess(long status) {
    return status >= 200 && status <= 299;
}

size_t onHeader(char* /*data*/, size_t size, size_t count, void* user) {
    auto* t = static_cast<Transfer*>(user);
    const size_t length = size * count;
    t->headerBytes += length;
    if (length > t->bounds.maxHeaderLine || t->headerBytes > maxHeaderBlock) {
        t->failure = FetchFailure::headerTooLong;
        return 0;
    }
    return length;
}

size_t onBody(char* data, size_t size, size_t count, void* user) {
    auto* t = static_cast<Transfer*>(user);
    const size_t length = size * count;
    if (length == 0) {
        return 0;
    }
    long status = 0;
    t->api.easy_getinfo(t->easy, CURLINFO_RESPONSE_CODE, &status);
    if (!isSuccess(status)) {
        // An error or redirect page is never read.
        t->failure = FetchFailure::status;
        return 0;
    }
    if (length > t->bounds.maxBody - t->body.size()) {
        t->failure = FetchFailure::bodyTooLarge;
        return 0;
    }
    t->body.append(data, length);
    return length;
}

int onProgress(void* user, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
    auto* t = static_cast<Transfer*>(user);
    return t->cancelled.load() ? 1 : 0;
}

FetchFailure failureOf(CURLcode code) {
    switch (code) {
    case CURLE_OK:
        return FetchFailure::none;
    case CURLE_COULDNT_RESOLVE_HOST:
    case CURLE_COULDNT_CONNECT:
        return FetchFailure::connect;
    case CURLE_OPERATION_TIMEDOUT:
        return FetchFailure::timeout;
    case CURLE_FILESIZE_EXCEEDED:
        return FetchFailure::bodyTooLarge;
    case CURLE_ABORTED_BY_CALLBACK:
        return FetchFailure::cancelled;
    default:
        return FetchFailure::other;
    }
}

struct EasyHandle {
    explicit EasyHandle(const lazy::Curl& a) : api(a), easy(a.easy_init()) {}
    ~EasyHandle() {
        api.slist_free_all(headers);
        api.easy_cleanup(easy);
    }
    EasyHandle(const EasyHandle&) = delete;
    EasyHandle& operator=(const EasyHandle&) = delete;

    const lazy::Curl& api;
    CURL* easy;
    curl_slist* headers = nullptr;
};

// Every setting of the request. Returns false if libcurl refuses one of them,
// which is then a failed request like any other.
bool configure(EasyHandle& h, Transfer& t, const std::string& url) {
    CURL* e = h.easy;
    const auto set = h.api.easy_setopt;
    h.headers = h.api.slist_append(h.headers, acceptHeader);
    h.headers = h.api.slist_append(h.headers, contentTypeHeader);
    if (h.headers == nullptr) {
        return false;
    }
    const long connectMs = static_cast<long>(t.bounds.connect.count());
    const long totalMs = static_cast<long>(t.bounds.total.count());
    const CURLcode codes[] = {
        set(e, CURLOPT_URL, url.c_str()),
        set(e, CURLOPT_PROTOCOLS_STR, "http"),
        set(e, CURLOPT_REDIR_PROTOCOLS_STR, "http"),
        set(e, CURLOPT_FOLLOWLOCATION, 0L),
        set(e, CURLOPT_HTTP_VERSION, static_cast<long>(CURL_HTTP_VERSION_1_1)),
        set(e, CURLOPT_HTTPGET, 1L),
        set(e, CURLOPT_HTTPHEADER, h.headers),
        set(e, CURLOPT_USERAGENT, userAgent),
        // Straight to the server: an empty proxy and "*" for no-proxy keep the
        // environment's proxy variables out of it.
        set(e, CURLOPT_PROXY, ""),
        set(e, CURLOPT_NOPROXY, "*"),
        // The cookie engine on, with nothing read and nothing written.
        set(e, CURLOPT_COOKIEFILE, ""),
        set(e, CURLOPT_NOSIGNAL, 1L),
        // A name lookup still running when the request ends (cancelled or out
        // of time) is left to finish on its own instead of being waited for.
        set(e, CURLOPT_QUICK_EXIT, 1L),
        set(e, CURLOPT_CONNECTTIMEOUT_MS, connectMs),
        set(e, CURLOPT_TIMEOUT_MS, totalMs),
        set(e, CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(t.bounds.maxBody)),
        set(e, CURLOPT_FORBID_REUSE, 1L),
        set(e, CURLOPT_HEADERFUNCTION, onHeader),
        set(e, CURLOPT_HEADERDATA, &t),
        set(e, CURLOPT_WRITEFUNCTION, onBody),
        set(e, CURLOPT_WRITEDATA, &t),
        set(e, CURLOPT_NOPROGRESS, 0L),
        set(e, CURLOPT_XFERINFOFUNCTION, onProgress),
        set(e, CURLOPT_XFERINFODATA, &t),
    };
    for (const CURLcode c : codes) {
        if (c != CURLE_OK) {
            return false;
        }
    }
    return true;
}

} // namespace

struct PageFetch::Impl {
    FetchBounds bounds;
    std::mutex mutex; // the multi handle is made by the first get() while cancel() may run
    const lazy::Curl* api = nullptr;
    CURLM* multi = nullptr;
    std::atomic<bool> cancelled{false};
};

PageFetch::PageFetch(FetchBounds bounds) : impl_(std::make_unique<Impl>()) {
    // libcurl is loaded by the first request, on the thread that makes it.
    impl_->bounds = bounds;
}

PageFetch::~PageFetch() {
    if (impl_->multi != nullptr) {
        impl_->api->multi_cleanup(impl_->multi);
    }
}

void PageFetch::cancel() {
    impl_->cancelled.store(true);
    std::lock_guard lock(impl_->mutex);
    if (impl_->multi != nullptr) {
        impl_->api->multi_wakeup(impl_->multi);
    }
}

FetchResult PageFetch::get(const std::string& url) {
    FetchResult result;
    if (impl_->cancelled.load()) {
        result.failure = FetchFailure::cancelled;
        return result;
    }
    {
        std::lock_guard lock(impl_->mutex);
        if (impl_->multi == nullptr) {
            impl_->api = lazy::curl();
            if (impl_->api == nullptr) {
                return result; // no libcurl: a failed request like any other
            }
            impl_->multi = impl_->api->multi_init();
        }
    }
    const lazy::Curl& api = *impl_->api;
    EasyHandle handle(api);
    if (impl_->multi == nullptr || handle.easy == nullptr) {
        return result;
    }
    Transfer transfer(api, impl_->bounds, impl_->cancelled);
    transfer.easy = handle.easy;
    if (!configure(handle, transfer, url) ||
        api.multi_add_handle(impl_->multi, handle.easy) != CURLM_OK) {
        return result;
    }

    CURLcode code = CURLE_OK;
    bool finished = false;
    bool broken = false;
    while (!finished) {
        if (impl_->cancelled.load()) {
            break;
        }
        int running = 0;
        if (api.multi_perform(impl_->multi, &running) != CURLM_OK) {
            broken = true;
            break;
        }
        int queued = 0;
        while (CURLMsg* msg = api.multi_info_read(impl_->multi, &queued)) {
            if (msg->msg == CURLMSG_DONE && msg->easy_handle == handle.easy) {
                code = msg->data.result;
                finished = true;
            }
        }
        if (!finished && running == 0) {
            broken = true; // nothing runs and nothing was reported
            break;
        }
        if (!finished &&
            api.multi_poll(impl_->multi, nullptr, 0, pollMillis, nullptr) != CURLM_OK) {
            broken = true;
            break;
        }
    }
    api.easy_getinfo(handle.easy, CURLINFO_RESPONSE_CODE, &result.status);
    api.multi_remove_handle(impl_->multi, handle.easy);

    if (impl_->cancelled.load()) {
        result.failure = FetchFailure::cancelled;
    } else if (broken) {
        result.failure = FetchFailure::other;
    } else if (transfer.failure != FetchFailure::none) {
        result.failure = transfer.failure;
    } else if (code != CURLE_OK) {
        result.failure = failureOf(code);
    } else if (!isSuccess(result.status)) {
        result.failure = FetchFailure::status;
    } else {
        result.failure = FetchFailure::none;
        result.body = std::move(transfer.body);
    }
    return result;
}

} // namespace quorvane::update
