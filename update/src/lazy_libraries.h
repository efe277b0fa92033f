// libcurl and ICU, loaded when the update check first needs them rather than when the game
// starts: the game's window comes up without waiting for the two libraries and the thirty
// more they bring (TLS, Kerberos, LDAP, compression, ICU's data). The fetch loads libcurl on
// its worker thread; the link check loads ICU on first use.
#pragma once

#include <curl/curl.h>
#include <unicode/umachine.h>

#include <cstdint>
#include <optional>

namespace quorvane::update::lazy {

// The libcurl functions the fetch uses.
struct Curl {
    decltype(&::curl_easy_init) easy_init;
    decltype(&::curl_easy_cleanup) easy_cleanup;
    decltype(&::curl_easy_setopt) easy_setopt;
    decltype(&::curl_easy_getinfo) easy_getinfo;
    decltype(&::curl_slist_append) slist_append;
    decltype(&::curl_slist_free_all) slist_free_all;
    decltype(&::curl_multi_init) multi_init;
    decltype(&::curl_multi_cleanup) multi_cleanup;
    decltype(&::curl_multi_wakeup) multi_wakeup;
    decltype(&::curl_multi_add_handle) multi_add_handle;
    decltype(&::curl_multi_remove_handle) multi_remove_handle;
    decltype(&::curl_multi_perform) multi_perform;
    decltype(&::curl_multi_info_read) multi_info_read;
    decltype(&::curl_multi_poll) multi_poll;
};

// libcurl, loaded and initialised once (curl_global_init); nullptr when it cannot be loaded.
// Safe to call from any thread.
const Curl* curl();

// ICU's general category of a code point (u_charType), from ICU loaded once; nothing when ICU
// cannot be loaded. Safe to call from any thread.
std::optional<std::int8_t> charType(UChar32 c);

} // namespace quorvane::update::lazy
