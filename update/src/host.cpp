/*
 * Checks the update host setting and turns it into the request's address. isValidHost splits off
 * an optional port, either after a bracketed IPv6 literal or after a name, and checks each part
 * with the helpers below. hostFromSetting falls back to the default host when the variable is
 * unset. updateUrl then builds a plain http address from the host.
 */
#include "update/host.h"

#include <cstdlib>

namespace quorvane::update {

namespace {

bool isDigit(char c) {
    return c >= '0' && c <= '9';
}
bool isAlpha(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}
bool isHexDigit(char c) {
    return isDigit(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

// Dot-separated labels of letters, digits and hyphens, 1 to 63 characters each,
// none beginning or ending with a hyphen; at most 253 characters in all. IPv4
// addresses are of this form too.
bool isHostName(std::string_view name) {
    if (name.empty() || name.size() > 253) {
        return false;
    }
    std::size_t labelStart = 0;
    while (true) {
        // Each pass takes the text up to the next dot; "a..b" or a trailing dot gives an empty
        // label and fails, and the label with no dot after it ends the loop.
        std::size_t dot = name.find('.', labelStart);
        const std::string_view label =
            name.substr(labelStart, dot == std::string_view::npos ? name.npos : dot - labelStart);
        if (label.empty() || label.size() > 63 || label.front() == '-' || label.back() == '-') {
            return false;
        }
        for (const char c : label) {
            if (!isAlpha(c) && !isDigit(c) && c != '-') {
                return false;
            }
        }
        if (dot == std::string_view::npos) {
            return true;
        }
        labelStart = dot + 1;
    }
}

// The inside of "[...]": hex digits, colons and the dots of an embedded IPv4
// address, with at least two colons. Zone indexes ("%eth0") are not taken.
bool isIpv6Literal(std::string_view text) {
    // "::" is the shortest text accepted; 45 characters covers the longest IPv6 text with an
    // embedded IPv4 tail.
    if (text.size() < 2 || text.size() > 45) {
        return false;
    }
    int colons = 0;
    for (const char c : text) {
        if (c == ':') {
            ++colons;
        } else if (!isHexDigit(c) && c != '.') {
            return false;
        }
    }
    return colons >= 2;
}

bool isPort(std::string_view port) {
    // Five digits at most keep value below 100000, so the sum cannot overflow; "0" and "65536"
    // still fail the range check.
    if (port.empty() || port.size() > 5) {
        return false;
    }
    unsigned value = 0;
    for (const char c : port) {
        if (!isDigit(c)) {
            return false;
        }
        value = value * 10 + static_cast<unsigned>(c - '0');
    }
    return value >= 1 && value <= 65535;
}

} // namespace

bool isValidHost(std::string_view host) {
    std::string_view port;
    bool hasPort = false;
    std::string_view name = host;
    // For "[::1]:8080", name is "::1" and port is "8080"; anything after "]" other than a colon
    // refuses the host.
    if (!host.empty() && host.front() == '[') {
        const std::size_t close = host.find(']');
        if (close == std::string_view::npos) {
            return false;
        }
        name = host.substr(1, close - 1);
        const std::string_view rest = host.substr(close + 1);
        if (!rest.empty()) {
            if (rest.front() != ':') {
                return false;
            }
            hasPort = true;
            port = rest.substr(1);
        }
        if (!isIpv6Literal(name)) {
            return false;
        }
    } else {
        // The split is at the first colon, so "a:b:c" leaves the port "b:c", which isPort refuses.
        const std::size_t colon = host.find(':');
        if (colon != std::string_view::npos) {
            hasPort = true;
            port = host.substr(colon + 1);
            name = host.substr(0, colon);
        }
        if (!isHostName(name)) {
            return false;
        }
    }
    return !hasPort || isPort(port);
}

std::optional<std::string> hostFromSetting(const char* value) {
    // An unset variable gives the default host; a set but empty or malformed one gives nothing,
    // which start() takes as the check being off.
    if (value == nullptr) {
        return std::string(defaultUpdateHost);
    }
    const std::string_view host(value);
    if (host.empty() || !isValidHost(host)) {
        return std::nullopt;
    }
    return std::string(host);
}

std::optional<std::string> hostFromEnvironment() {
    return hostFromSetting(std::getenv(hostVariable));
}

std::string updateUrl(std::string_view host) {
    std::string url = "http://";
    url += host;
    url += updatePath;
    return url;
}

} // namespace quorvane::update
