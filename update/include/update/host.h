// Where the update page lives. The server's host is the one setting of the
// game: the environment variable QUORVANE_UPDATE_HOST, a host name, an IPv4
// address or a bracketed IPv6 address, each with an optional ":port".
//   unset           -> defaultUpdateHost
//   set but empty   -> the check is off
//   anything else   -> that host, if it is well formed; otherwise the check is off
// Only well-formed hosts are let through, so the setting can never change the
// page's path or slip anything else into the address.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace quorvane::update {

// The name of the environment variable that holds the host.
inline constexpr const char* hostVariable = "QUORVANE_UPDATE_HOST";

// The host asked when the variable is unset: a name under a domain kept for
// examples, so that until a real server is named the check fails quietly.
inline constexpr std::string_view defaultUpdateHost = "updates.quorvane.example";

// The page's path on the server.
inline constexpr std::string_view updatePath = "/QuorvaneUpdate/index.html";

// True when the text is a host name, an IPv4 address or a bracketed IPv6
// address, optionally followed by ":port" (1 to 65535).
bool isValidHost(std::string_view host);

// The host to ask, from the variable's value (nullptr when it is unset), or
// nothing when the check is off.
std::optional<std::string> hostFromSetting(const char* value);

// The same, read from the process environment.
std::optional<std::string> hostFromEnvironment();

// "http://HOST/QuorvaneUpdate/index.html".
std::string updateUrl(std::string_view host);

} // namespace quorvane::update
