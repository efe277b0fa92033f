// The join code: an IPv4 address and a UDP port as a short text a person can read aloud or type.
//
// The digits are base 32 in an alphabet without look-alikes (0-9 and A-Z less I, L, O and U):
//   - the game's default port: the 32-bit address in 7 digits, then 1 check digit
//     (192.168.1.5: "30AG-085P", 8 characters);
//   - any other port: the address and port (address << 16 | port, 48 bits) in 10 digits, then
//     1 check digit (203.0.113.7:5000: "6B01-RGE4-W8P", 11 characters).
// The spare high bits of the first digit are zero, so every code starts with a digit (0-3 for the
// short form, 0-7 for the long one), which tells a code from a machine's name.
//
// The check digit makes the weighted sum of all the digits zero in GF(32) (x^5 + x^2 + 1), the
// weight of the i-th digit being x^i. Weights are distinct and non-zero, so one digit changed,
// and two digits swapped (adjacent or not, the check digit included), always change the sum: a
// typo is refused, never dialled.
//
// Reading is forgiving where nothing can be mistaken: letters in either case, spaces and dashes
// anywhere, O read as 0, I and L as 1. Everything else is strict, and every refusal has its reason.
#pragma once

#include "net/endpoint.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace quorvane::net {

enum class JoinCodeError : std::uint8_t {
    none,
    empty,            // nothing but spaces and dashes
    tooShort,         // fewer than 8 digits
    tooLong,          // more than 11 digits
    wrongLength,      // 9 or 10 digits: neither form
    unknownCharacter, // a character that is no digit of the code (U, punctuation, ...)
    checkFailed,      // a digit mistyped, or two swapped
    unusableAddress,  // a valid code whose address or port cannot be joined (0.x.x.x, broadcast,
                      // multicast, port 0); only a forged code gives one
};

constexpr std::size_t shortJoinCodeDigits = 8;
constexpr std::size_t longJoinCodeDigits = 11;
// A longer text is refused as too long without being read further.
constexpr std::size_t maxJoinCodeText = 64;

// `address` in host byte order (192.168.1.5 is 0xC0A80105). The code grouped for reading:
// "XXXX-XXXX" for the default port, "XXXX-XXXX-XXX" for another. Nothing for an address or
// port a joiner could not use (see JoinCodeError::unusableAddress).
std::optional<std::string> makeJoinCode(std::uint32_t address, std::uint16_t port);
// The same from an endpoint whose host is a dotted IPv4 address ("203.0.113.7"); nothing for a
// name or anything else.
std::optional<std::string> makeJoinCode(const Endpoint& endpoint);

struct JoinCodeReading {
    std::optional<Endpoint> endpoint; // host: the dotted address; set when error is none
    JoinCodeError error = JoinCodeError::none;
};
JoinCodeReading readJoinCode(std::string_view text);

// What a joiner typed: a join code, or an address as `--join` takes it (HOST or HOST:PORT,
// through parseEndpoint). A text is read as a code when it has no '.' or ':' and starts with a
// digit or holds a space; so "localhost" and "my-pc" are names, "41414" is a (refused) code, and
// a machine named like a code is reached as "name:41414".
struct JoinTarget {
    std::optional<Endpoint> endpoint;
    bool fromCode = false;                         // the text was read as a join code
    JoinCodeError codeError = JoinCodeError::none; // the code's refusal (fromCode)
    std::string addressError; // parseEndpoint's refusal, in English (not fromCode)
};
JoinTarget parseJoinTarget(std::string_view text);

// The refusal's reason in English, for the command line and logs (the screens have their own
// words).
std::string_view joinCodeErrorText(JoinCodeError error);

// Dotted text of an address in host byte order, and back: the one strict reader of a dotted
// IPv4 address (four decimal parts 0-255, no leading zeros, nothing around them).
std::string dottedAddress(std::uint32_t address);
std::optional<std::uint32_t> parseDottedAddress(std::string_view text);

} // namespace quorvane::net
