// The two messages of finding games on the local network (discovery.h sends and hears them),
// with their one encoder and one decoder each. Plain bytes, no network: the decoders take
// nothing on trust and are fuzzed.
//
// Both start with the magic "QVDS", the discovery version and the type; numbers are
// little-endian.
//   request (joiner -> broadcast)  a random nonce, then zeros up to exactly 96 bytes: the
//            request is larger than any answer, so a forged sender cannot make a host send
//            more than it was sent
//   answer  (host -> the request's sender)  the request's nonce echoed (answers to someone
//            else's request, or to an older one, are not ours), the game's UDP port, the
//            game's packet protocol, the host's name and the game's version (each 1 to 32 bytes
//            of printable ASCII)
// A decoder refuses the whole message unless its size is exact, the magic, version and type
// are these, the nonce is not zero, every padding byte is zero and every text is in range.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace quorvane::net {

constexpr std::uint8_t discoveryVersion = 1;
constexpr std::size_t discoveryRequestSize = 96;
constexpr std::size_t maxDiscoveryText = 32;
constexpr std::size_t minDiscoveryAnswerSize = 21;                        // texts of 1 byte
constexpr std::size_t maxDiscoveryAnswerSize = 19 + 2 * maxDiscoveryText; // 83

enum class DiscoveryType : std::uint8_t { request = 1, answer = 2 };

struct DiscoveryRequest {
    std::uint64_t nonce = 0; // never 0
    bool operator==(const DiscoveryRequest&) const = default;
};

struct DiscoveryAnswer {
    std::uint64_t nonce = 0;    // the request's
    std::uint16_t gamePort = 0; // where the host's game listens (1 to 65535)
    std::uint8_t protocol = 0;  // the game's packet protocol (protocol.h)
    std::string hostName;       // printable ASCII, 1 to 32 bytes
    std::string gameVersion;    // printable ASCII, 1 to 32 bytes
    bool operator==(const DiscoveryAnswer&) const = default;
};

// A message out of range (nonce 0, port 0, a text empty, too long or not printable) throws
// std::invalid_argument: it is the caller's fault.
std::vector<std::uint8_t> encodeDiscoveryRequest(const DiscoveryRequest& request);
std::vector<std::uint8_t> encodeDiscoveryAnswer(const DiscoveryAnswer& answer);

std::optional<DiscoveryRequest> decodeDiscoveryRequest(std::span<const std::uint8_t> bytes);
std::optional<DiscoveryAnswer> decodeDiscoveryAnswer(std::span<const std::uint8_t> bytes);

// A name as an answer may carry it: its first 32 characters, each one that is not printable
// ASCII (a UTF-8 sequence counts as one) as '?', "?" for an empty name.
std::string advertisedText(std::string_view text);

} // namespace quorvane::net
