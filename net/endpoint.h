// Where online play listens or connects, as the command line gives it: `--host` takes
// [ADDRESS][:PORT], `--join` takes HOST[:PORT]. Plain text work, no network library: the
// command line is checked before anything else starts.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace quorvane::net {

constexpr std::uint16_t defaultPort = 41414;

struct Endpoint {
    std::string host; // an IPv4 address or a host name; empty: every interface (host only)
    std::uint16_t port = defaultPort;
    bool operator==(const Endpoint&) const = default;
};

// "ADDRESS", "ADDRESS:PORT", ":PORT", "PORT" or "" (the default port on every interface).
// Nothing, with the reason in `error`, for a port out of 1 to 65535, an empty host where one
// is needed, or an IPv6 address ("[::1]:41414", "::1").
std::optional<Endpoint> parseEndpoint(std::string_view text, bool hostNeeded, std::string& error);

// A text from outside (the command line, the other machine) fit to quote in a message: its
// first 64 bytes, anything but printable ASCII as '?'.
std::string printable(std::string_view text);

} // namespace quorvane::net
