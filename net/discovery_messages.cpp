/*
 * Encodes and decodes the two discovery datagrams. Both start with a 6-byte header: a 4-byte
 * magic, the version byte and the type byte, followed by a little-endian 64-bit nonce. A request
 * is padded with zeros to a fixed size. An answer follows the nonce with a little-endian port, a
 * protocol byte and two length-prefixed printable texts. Encoders throw std::invalid_argument on
 * values the decoders reject; decoders return nothing for any datagram that does not exactly fit
 * the layout. advertisedText turns any text into a form putText accepts.
 */
#include "net/discovery_messages.h"

#include <algorithm>
#include <array>
#include <stdexcept>

namespace quorvane::net {

namespace {

constexpr std::array<std::uint8_t, 4> magic{'Q', 'V', 'D', 'S'};
constexpr std::size_t headerSize = 6;

// Accepts 1 to maxDiscoveryText characters, each in printable ASCII 0x20–0x7E. Encoding and
// decoding share it, so both sides apply the same rule.
bool printableText(std::string_view text) {
    return !text.empty() && text.size() <= maxDiscoveryText &&
           std::all_of(text.begin(), text.end(), [](char c) { return c >= 0x20 && c <= 0x7E; });
}

void putHeader(std::vector<std::uint8_t>& out, DiscoveryType type) {
    out.insert(out.end(), magic.begin(), magic.end());
    out.push_back(discoveryVersion);
    out.push_back(static_cast<std::uint8_t>(type));
}

// Least significant byte first.
void putU64(std::vector<std::uint8_t>& out, std::uint64_t v) {
    for (int i = 0; i < 8; ++i)
        out.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
}

void putText(std::vector<std::uint8_t>& out, const std::string& text) {
    if (!printableText(text))
        throw std::invalid_argument("discovery text out of range");
    out.push_back(static_cast<std::uint8_t>(text.size()));
    out.insert(out.end(), text.begin(), text.end());
}

// Checks the size first, so the fixed reads of bytes 0 to 5 stay in range.
bool headerIs(std::span<const std::uint8_t> bytes, DiscoveryType type) {
    return bytes.size() >= headerSize && std::equal(magic.begin(), magic.end(), bytes.begin()) &&
           bytes[4] == discoveryVersion && bytes[5] == static_cast<std::uint8_t>(type);
}

// Folds from the highest byte down, so the first byte ends lowest, the inverse of putU64. Callers
// have already checked that the eight bytes are present.
std::uint64_t getU64(std::span<const std::uint8_t> bytes, std::size_t at) {
    std::uint64_t v = 0;
    for (int i = 7; i >= 0; --i)
        v = v << 8 | bytes[at + static_cast<std::size_t>(i)];
    return v;
}

// The text at `at` (a length byte, then the bytes); moves `at` past it. Nothing if it does not
// fit or is out of range.
std::optional<std::string> getText(std::span<const std::uint8_t> bytes, std::size_t& at) {
    if (at >= bytes.size())
        return std::nullopt;
    const std::size_t length = bytes[at];
    // The remaining count minus one cannot underflow, because at < size was checked. For example,
    // size 20 and at 17 leave 2 bytes after the length byte, so a length of 3 is rejected.
    if (length == 0 || length > maxDiscoveryText || bytes.size() - at - 1 < length)
        return std::nullopt;
    std::string text(reinterpret_cast<const char*>(bytes.data() + at + 1), length);
    if (!printableText(text))
        return std::nullopt;
    at += 1 + length;
    return text;
}

} // namespace

std::vector<std::uint8_t> encodeDiscoveryRequest(const DiscoveryRequest& request) {
    if (request.nonce == 0)
        throw std::invalid_argument("discovery nonce 0");
    std::vector<std::uint8_t> out;
    out.reserve(discoveryRequestSize);
    putHeader(out, DiscoveryType::request);
    putU64(out, request.nonce);
    // Pads with zeros to the fixed request size; the decoder rejects any non-zero padding.
    out.resize(discoveryRequestSize, 0);
    return out;
}

std::vector<std::uint8_t> encodeDiscoveryAnswer(const DiscoveryAnswer& answer) {
    if (answer.nonce == 0 || answer.gamePort == 0)
        throw std::invalid_argument("discovery answer out of range");
    std::vector<std::uint8_t> out;
    out.reserve(maxDiscoveryAnswerSize);
    putHeader(out, DiscoveryType::answer);
    putU64(out, answer.nonce);
    // The port goes low byte first.
    out.push_back(static_cast<std::uint8_t>(answer.gamePort));
    out.push_back(static_cast<std::uint8_t>(answer.gamePort >> 8));
    out.push_back(answer.protocol);
    putText(out, answer.hostName);
    putText(out, answer.gameVersion);
    return out;
}

std::optional<DiscoveryRequest> decodeDiscoveryRequest(std::span<const std::uint8_t> bytes) {
    // An exact size is required, so a truncated request or one with trailing bytes is rejected.
    // Nonce 0 is refused, as the encoder refuses it.
    if (bytes.size() != discoveryRequestSize || !headerIs(bytes, DiscoveryType::request))
        return std::nullopt;
    DiscoveryRequest request{getU64(bytes, headerSize)};
    if (request.nonce == 0 ||
        std::any_of(bytes.begin() + headerSize + 8, bytes.end(), [](std::uint8_t b) { return b; }))
        return std::nullopt;
    return request;
}

std::optional<DiscoveryAnswer> decodeDiscoveryAnswer(std::span<const std::uint8_t> bytes) {
    if (bytes.size() < minDiscoveryAnswerSize || bytes.size() > maxDiscoveryAnswerSize ||
        !headerIs(bytes, DiscoveryType::answer))
        return std::nullopt;
    DiscoveryAnswer answer;
    answer.nonce = getU64(bytes, headerSize);
    // Bytes 14 and 15 follow the 6-byte header and the 8-byte nonce, low byte first. The texts
    // start at byte 17.
    answer.gamePort = static_cast<std::uint16_t>(bytes[14] | bytes[15] << 8);
    answer.protocol = bytes[16];
    std::size_t at = 17;
    std::optional<std::string> name = getText(bytes, at);
    if (!name)
        return std::nullopt;
    std::optional<std::string> version = getText(bytes, at);
    // `at` must land exactly on the end, so any bytes after the version text reject the answer.
    if (!version || at != bytes.size() || answer.nonce == 0 || answer.gamePort == 0)
        return std::nullopt;
    answer.hostName = std::move(*name);
    answer.gameVersion = std::move(*version);
    return answer;
}

// Keeps printable ASCII, puts '?' for any other byte and stops at maxDiscoveryText characters. A
// UTF-8 lead byte (0xC0 and up) also consumes its continuation bytes, so a two-byte 'é' becomes
// one '?'.
std::string advertisedText(std::string_view text) {
    std::string out;
    for (std::size_t i = 0; i < text.size() && out.size() < maxDiscoveryText; ++i) {
        const auto c = static_cast<unsigned char>(text[i]);
        if (c >= 0x20 && c <= 0x7E) {
            out += static_cast<char>(c);
        } else {
            out += '?';
            // The rest of a UTF-8 sequence is part of the same character.
            if (c >= 0xC0)
                while (i + 1 < text.size() &&
                       (static_cast<unsigned char>(text[i + 1]) & 0xC0) == 0x80)
                    ++i;
        }
    }
    // Empty input becomes "?", so putText never sees empty text.
    return out.empty() ? std::string("?") : out;
}

} // namespace quorvane::net
