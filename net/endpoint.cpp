/*
 * Reads the command line's endpoint text into an Endpoint and quotes outside text for messages.
 * parseEndpoint refuses a leading '[' or a second colon as IPv6, splits at the colon, checks the
 * port, then requires a host only where asked.
 */
#include "net/endpoint.h"

#include <charconv>

namespace quorvane::net {

std::string printable(std::string_view text) {
    std::string out;
    for (char c : text.substr(0, 64))
        out += (c >= 0x20 && c <= 0x7E) ? c : '?';
    return out;
}

std::optional<Endpoint> parseEndpoint(std::string_view text, bool hostNeeded, std::string& error) {
    Endpoint e;
    std::string_view host = text;
    std::string_view port;
    if (!text.empty() && text.front() == '[') {
        error = "IPv6 addresses are not supported: the network library (ENet 1.3.17) speaks "
                "IPv4 only.";
        return std::nullopt;
    }
    // A text like "::1" puts rfind and find at different colons, which is how IPv6 is told from
    // HOST:PORT.
    const std::size_t colon = text.rfind(':');
    if (colon != std::string_view::npos) {
        if (text.find(':') != colon) {
            error = "IPv6 addresses are not supported: the network library (ENet 1.3.17) "
                    "speaks IPv4 only.";
            return std::nullopt;
        }
        host = text.substr(0, colon);
        port = text.substr(colon + 1);
    } else if (!text.empty() && text.find_first_not_of("0123456789") == std::string_view::npos &&
               !hostNeeded) {
        // A bare number such as "41414" is a port only when no host is needed; with one needed it
        // stays a host name on the default port.
        host = {};
        port = text;
    }
    if (colon != std::string_view::npos || !port.empty()) {
        // "host:" and ":" reach here with an empty port and are refused; from_chars also fails on
        // a sign, on trailing text or on a value past unsigned's range.
        unsigned value = 0;
        const auto [end, ec] = std::from_chars(port.data(), port.data() + port.size(), value);
        if (port.empty() || ec != std::errc{} || end != port.data() + port.size() || value < 1 ||
            value > 65535) {
            // (Built up from a character: GCC 12 warns falsely of `string = "\""`.)
            std::string message(1, '"');
            message += printable(port);
            message += "\" is not a port number from 1 to 65535.";
            error = std::move(message);
            return std::nullopt;
        }
        e.port = static_cast<std::uint16_t>(value);
    }
    if (hostNeeded && host.empty()) {
        error = "The address of the machine to join is missing.";
        return std::nullopt;
    }
    e.host = std::string(host);
    return e;
}

} // namespace quorvane::net
