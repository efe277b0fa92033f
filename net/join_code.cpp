/*
 * Turns an IPv4 address and port into a base-32 join code with a GF(32) check digit and back, and
 * sorts a joiner's text into code or address. makeJoinCode packs the value into digits, most
 * significant first, appends the digit that makes weightedSum zero and groups by four.
 * readJoinCode folds look-alikes through digitValue, checks the count, the sum and the spare bits,
 * and rebuilds the endpoint with dottedAddress. usable is applied both ways.
 */
#include "net/join_code.h"

#include <array>

namespace quorvane::net {

namespace {

constexpr std::string_view alphabet = "0123456789ABCDEFGHJKMNPQRSTVWXYZ";
static_assert(alphabet.size() == 32);

// GF(32) with the primitive polynomial x^5 + x^2 + 1; x (2) generates every non-zero element.
std::uint8_t gfMultiply(std::uint8_t a, std::uint8_t b) {
    std::uint8_t product = 0;
    // Shift-and-add over b's five bits, with a doubled each step and reduced by 0x25 when it
    // reaches bit 5; 16 × 2 makes a 32, reduced to 5, so x^5 = x^2 + 1. Both operands must be 0 to
    // 31.
    for (int bit = 0; bit < 5; ++bit) {
        if (b & 1)
            product ^= a;
        b >>= 1;
        a = static_cast<std::uint8_t>(a << 1);
        if (a & 0x20)
            a ^= 0x25;
    }
    return product;
}

std::uint8_t gfPowerOfX(unsigned exponent) {
    std::uint8_t value = 1;
    // The non-zero elements form a group of 31, so x^31 = 1; exponents 0 and 31 both give 1.
    for (unsigned i = 0; i < exponent % 31; ++i)
        value = gfMultiply(value, 2);
    return value;
}

// The weighted sum of the digits, the i-th weighed by x^i.
std::uint8_t weightedSum(const std::uint8_t* digits, std::size_t count) {
    std::uint8_t sum = 0;
    std::uint8_t weight = 1;
    for (std::size_t i = 0; i < count; ++i) {
        // XOR is the field's addition; the weights run 1, 2, 4, 8, 16, 5, 10 for x^0 to x^6.
        sum ^= gfMultiply(weight, digits[i]);
        weight = gfMultiply(weight, 2);
    }
    return sum;
}

// -1: to be skipped; -2: no digit of the code; else the digit's value.
int digitValue(char c) {
    if (c == ' ' || c == '\t' || c == '-')
        return -1;
    // Folding to upper case comes first, so o, i and l are read as 0, 1 and 1 too; U and any byte
    // outside the alphabet give -2.
    if (c >= 'a' && c <= 'z')
        c = static_cast<char>(c - 'a' + 'A');
    if (c == 'O')
        c = '0';
    else if (c == 'I' || c == 'L')
        c = '1';
    const std::size_t at = alphabet.find(c);
    return at == std::string_view::npos ? -2 : static_cast<int>(at);
}

bool usable(std::uint32_t address, std::uint16_t port) {
    // Refuses port 0 and first bytes 0 and 224 to 255, which take in multicast and
    // 255.255.255.255.
    const std::uint32_t first = address >> 24;
    return port != 0 && first != 0 && first < 224;
}

} // namespace

std::string dottedAddress(std::uint32_t address) {
    std::string out;
    for (int shift = 24; shift >= 0; shift -= 8) {
        out += std::to_string(address >> shift & 0xFF);
        if (shift)
            out += '.';
    }
    return out;
}

std::optional<std::uint32_t> parseDottedAddress(std::string_view text) {
    if (text.size() > 15) // "255.255.255.255"
        return std::nullopt;
    std::uint32_t address = 0;
    int parts = 0;
    std::size_t at = 0;
    while (parts < 4) {
        std::size_t end = at;
        unsigned value = 0;
        // Up to four digits are read, enough to see a fourth and refuse it while value stays
        // small.
        while (end < text.size() && end - at < 4 && text[end] >= '0' && text[end] <= '9')
            value = value * 10 + static_cast<unsigned>(text[end++] - '0');
        const std::size_t length = end - at;
        // No empty part, no more than three digits, no leading zero (read as octal elsewhere).
        if (length == 0 || length > 3 || value > 255 || (length > 1 && text[at] == '0'))
            return std::nullopt;
        address = address << 8 | value;
        ++parts;
        at = end;
        if (parts < 4) {
            if (at >= text.size() || text[at] != '.')
                return std::nullopt;
            ++at;
        }
    }
    // Anything after the fourth part, such as a trailing dot, is refused.
    if (at != text.size())
        return std::nullopt;
    return address;
}

std::optional<std::string> makeJoinCode(std::uint32_t address, std::uint16_t port) {
    if (!usable(address, port))
        return std::nullopt;
    const bool shortForm = port == defaultPort;
    const std::size_t count = shortForm ? shortJoinCodeDigits : longJoinCodeDigits;
    // Short: 32 bits in 7 digits (35 bits); long: 48 bits in 10 digits (50 bits); the spare top
    // bits stay zero.
    std::uint64_t value = shortForm ? address : (std::uint64_t{address} << 16 | port);
    std::array<std::uint8_t, longJoinCodeDigits> digits{};
    for (std::size_t i = count - 1; i-- > 0;) {
        digits[i] = static_cast<std::uint8_t>(value & 31);
        value >>= 5;
    }
    // The check digit c at position n-1: sum + x^(n-1) c = 0, so c = sum x^(31-(n-1)).
    digits[count - 1] = gfMultiply(weightedSum(digits.data(), count - 1),
                                   gfPowerOfX(static_cast<unsigned>(31 - (count - 1))));
    std::string code;
    for (std::size_t i = 0; i < count; ++i) {
        if (i > 0 && i % 4 == 0)
            code += '-';
        code += alphabet[digits[i]];
    }
    return code;
}

std::optional<std::string> makeJoinCode(const Endpoint& endpoint) {
    const std::optional<std::uint32_t> address = parseDottedAddress(endpoint.host);
    if (!address)
        return std::nullopt;
    return makeJoinCode(*address, endpoint.port);
}

JoinCodeReading readJoinCode(std::string_view text) {
    JoinCodeReading reading;
    // Measured on the raw text, blanks and dashes included, so a long paste is refused before it
    // is scanned.
    if (text.size() > maxJoinCodeText) {
        reading.error = JoinCodeError::tooLong;
        return reading;
    }
    std::array<std::uint8_t, longJoinCodeDigits> digits{};
    std::size_t count = 0;
    for (char c : text) {
        const int value = digitValue(c);
        if (value == -1)
            continue;
        // The first character outside the code refuses at once, whatever the count would have
        // been.
        if (value == -2) {
            reading.error = JoinCodeError::unknownCharacter;
            return reading;
        }
        // Digits past eleven are counted but not stored, so the count alone gives tooLong.
        if (count < digits.size())
            digits[count] = static_cast<std::uint8_t>(value);
        ++count;
    }
    if (count == 0)
        reading.error = JoinCodeError::empty;
    else if (count < shortJoinCodeDigits)
        reading.error = JoinCodeError::tooShort;
    else if (count > longJoinCodeDigits)
        reading.error = JoinCodeError::tooLong;
    else if (count != shortJoinCodeDigits && count != longJoinCodeDigits)
        reading.error = JoinCodeError::wrongLength;
    if (reading.error != JoinCodeError::none)
        return reading;

    std::uint64_t value = 0;
    for (std::size_t i = 0; i + 1 < count; ++i)
        value = value << 5 | digits[i];
    const bool shortForm = count == shortJoinCodeDigits;
    // The spare high bits must be zero, like the sum: either way a code we never made.
    const std::uint64_t limit = shortForm ? std::uint64_t{1} << 32 : std::uint64_t{1} << 48;
    // The sum includes the check digit, so a correct code sums to zero; in the short form a value
    // of 2^32 or more means a first digit of 4 to 7.
    if (weightedSum(digits.data(), count) != 0 || value >= limit) {
        reading.error = JoinCodeError::checkFailed;
        return reading;
    }
    const auto address = static_cast<std::uint32_t>(shortForm ? value : value >> 16);
    // The short form carries no port: it is always the default one.
    const auto port = static_cast<std::uint16_t>(shortForm ? defaultPort : value & 0xFFFF);
    if (!usable(address, port)) {
        reading.error = JoinCodeError::unusableAddress;
        return reading;
    }
    reading.endpoint = Endpoint{dottedAddress(address), port};
    return reading;
}

JoinTarget parseJoinTarget(std::string_view text) {
    JoinTarget target;
    // Spaces around what was typed or pasted are never meant.
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t'))
        text.remove_prefix(1);
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t'))
        text.remove_suffix(1);
    // '[' counts too, so "[::1]" goes to parseEndpoint for its IPv6 refusal; "ab cd" holds a space
    // and is read as a code, refused as too short.
    const bool addressLike = text.find_first_of(".:[") != std::string_view::npos;
    const bool codeLike = !addressLike && !text.empty() &&
                          ((text.front() >= '0' && text.front() <= '9') ||
                           text.find_first_of(" \t") != std::string_view::npos);
    if (codeLike) {
        target.fromCode = true;
        JoinCodeReading reading = readJoinCode(text);
        target.endpoint = std::move(reading.endpoint);
        target.codeError = reading.error;
        return target;
    }
    target.endpoint = parseEndpoint(text, true, target.addressError);
    // parseEndpoint leaves error untouched on success; clearing keeps addressError empty whenever
    // an endpoint is set.
    if (target.endpoint)
        target.addressError.clear();
    return target;
}

std::string_view joinCodeErrorText(JoinCodeError error) {
    switch (error) {
    case JoinCodeError::none:
        return "";
    case JoinCodeError::empty:
        return "The join code is empty.";
    case JoinCodeError::tooShort:
        return "The join code is too short: it has 8 or 11 characters.";
    case JoinCodeError::tooLong:
        return "The join code is too long: it has 8 or 11 characters.";
    case JoinCodeError::wrongLength:
        return "The join code has a character too many or too few: it has 8 or 11 characters.";
    case JoinCodeError::unknownCharacter:
        return "The join code holds a character that is not in any code.";
    case JoinCodeError::checkFailed:
        return "The join code is mistyped: a character is wrong, or two are swapped.";
    case JoinCodeError::unusableAddress:
        return "The join code names an address that cannot be joined.";
    }
    // Reached only for a value outside the enumerators.
    return "";
}

} // namespace quorvane::net
