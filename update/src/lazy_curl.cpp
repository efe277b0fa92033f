/*
 * Loads libcurl on first demand and fills the table of its functions. curl() runs loadCurl once
 * per process. loadCurl opens the library and looks up every function the fetch uses; libcurl is
 * initialised globally only when all of them were found.
 */
#include "update/src/lazy_libraries.h"

#include <dlfcn.h>
#include <mutex>

namespace quorvane::update::lazy {

namespace {

// libcurl by its soname: the ABI the headers were built against.
constexpr const char* curlLibrary = "libcurl.so.4";

template <typename F> bool find(void* library, const char* name, F& function) {
    function = reinterpret_cast<F>(::dlsym(library, name));
    return function != nullptr;
}

const Curl* loadCurl() {
    // Never closed: libcurl stays for the rest of the run once the check has used it.
    void* library = ::dlopen(curlLibrary, RTLD_NOW | RTLD_LOCAL);
    // RTLD_NOW resolves every symbol at load, so a broken library fails here rather than at a
    // later call; RTLD_LOCAL keeps its symbols out of other lookups.
    if (!library)
        return nullptr;
    static Curl api{};
    decltype(&::curl_global_init) globalInit = nullptr;
    // The && chain stops at the first missing symbol; the table may then be partly filled, but
    // nullptr is returned and the table is never handed out.
    const bool all = find(library, "curl_global_init", globalInit) &&
                     find(library, "curl_easy_init", api.easy_init) &&
                     find(library, "curl_easy_cleanup", api.easy_cleanup) &&
                     find(library, "curl_easy_setopt", api.easy_setopt) &&
                     find(library, "curl_easy_getinfo", api.easy_getinfo) &&
                     find(library, "curl_slist_append", api.slist_append) &&
                     find(library, "curl_slist_free_all", api.slist_free_all) &&
                     find(library, "curl_multi_init", api.multi_init) &&
                     find(library, "curl_multi_cleanup", api.multi_cleanup) &&
                     find(library, "curl_multi_wakeup", api.multi_wakeup) &&
                     find(library, "curl_multi_add_handle", api.multi_add_handle) &&
                     find(library, "curl_multi_remove_handle", api.multi_remove_handle) &&
                     find(library, "curl_multi_perform", api.multi_perform) &&
                     find(library, "curl_multi_info_read", api.multi_info_read) &&
                     find(library, "curl_multi_poll", api.multi_poll);
    if (!all || globalInit(CURL_GLOBAL_DEFAULT) != CURLE_OK)
        return nullptr;
    return &api;
}

} // namespace

const Curl* curl() {
    static std::once_flag once;
    static const Curl* api = nullptr;
    // call_once makes concurrent first callers wait for one load; a failed load is not retried, so
    // every later call returns nullptr.
    std::call_once(once, [] { api = loadCurl(); });
    return api;
}

} // namespace quorvane::update::lazy
