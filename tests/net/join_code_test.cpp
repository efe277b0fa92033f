// The join code: round trips, every single typo and swap refused, the forgiving reading, the
// refusals, and how a typed text is told apart (code or address).
#include "net/join_code.h"

#include <gtest/gtest.h>

#include <cctype>
#include <random>

namespace {

using namespace quorvane::net;

// The code alphabet has 32 symbols in order: the ten numerals and the letters without I, L, O and
// U. The typo loop below tries each of them at every position.
constexpr std::string_view digits = "0123456789ABCDEFGHJKMNPQRSTVWXYZ";

// Drops the group dashes so that every index is a code digit. The string is taken by value, so the
// caller's copy keeps its dashes.
std::string bare(std::string code) {
    std::erase(code, '-');
    return code;
}

// Each of the eight addresses with each of the six ports must make a code that reads back to the
// same endpoint and is made again from that endpoint.
TEST(JoinCode, RoundTripsEdgeAddressesAndPorts) {
    // 0x01000000 and 0xDFFFFFFF bracket the range; the next test refuses first octets 0, 224 and
    // above.
    const std::uint32_t addresses[] = {0x01000000, 0x01020304, 0x7F000001, 0x0A000001,
                                       0xC0A80105, 0xCB007107, 0xDFFFFFFF, 0x64400001};
    // Ports on both sides of defaultPort show that only that exact port gets the short form, with
    // 1 and 65535 as the extremes.
    const std::uint16_t ports[] = {1, 80, defaultPort - 1, defaultPort, defaultPort + 1, 65535};
    for (const std::uint32_t address : addresses)
        for (const std::uint16_t port : ports) {
            SCOPED_TRACE(dottedAddress(address) + ":" + std::to_string(port));
            const std::optional<std::string> code = makeJoinCode(address, port);
            ASSERT_TRUE(code);
            // Grouped by four; the short form for the default port only.
            EXPECT_EQ(code->size(), port == defaultPort ? 9u : 13u) << *code;
            // Nine characters are eight digits and one dash; thirteen are eleven digits and two
            // dashes, the bare lengths the refusal test below also relies on.
            EXPECT_EQ((*code)[4], '-');
            // The leading digit is checked to be a numeral, which fits the forged-code test: no
            // made code starts with 4 (short) or 8 (long) or above.
            EXPECT_TRUE(std::isdigit(static_cast<unsigned char>(code->front()))) << *code;
            const JoinCodeReading reading = readJoinCode(*code);
            ASSERT_EQ(reading.error, JoinCodeError::none) << *code;
            EXPECT_EQ(*reading.endpoint, (Endpoint{dottedAddress(address), port}));
            // Making a code from the Endpoint that was read must give the identical code, so the
            // numeric and the Endpoint overloads agree.
            EXPECT_EQ(makeJoinCode(*reading.endpoint), code);
        }
}

// Refused: address zero, first octet 0, the all-ones address, first octets 224 and 240, and port
// 0; then endpoints whose host is a name, a dotted text with a leading zero, or empty.
TEST(JoinCode, RefusesToMakeACodeNobodyCouldJoin) {
    const std::pair<std::uint32_t, std::uint16_t> cases[] = {
        {0x00000000, defaultPort}, {0x00FFFFFF, 5000}, {0xFFFFFFFF, defaultPort},
        {0xE0000001, 5000},        {0xF0000000, 5000}, {0xC0A80105, 0}};
    for (const auto& [address, port] : cases)
        EXPECT_FALSE(makeJoinCode(address, port)) << dottedAddress(address) << ":" << port;
    EXPECT_FALSE(makeJoinCode(Endpoint{"gamebox", defaultPort}));
    // The leading zero is refused because dotted text is parsed strictly, as the last test shows.
    EXPECT_FALSE(makeJoinCode(Endpoint{"192.168.01.5", defaultPort}));
    EXPECT_FALSE(makeJoinCode(Endpoint{"", defaultPort}));
}

// The check's promise, over many random codes of both forms: one digit changed to any other,
// or any two different digits swapped, is refused as mistyped, never read as another address.
TEST(JoinCode, EverySingleTypoAndSwapIsCaught) {
    // A fixed seed keeps the 600 codes the same on every run, so a failing typo can be reproduced.
    std::mt19937 random(20);
    int refused = 0;
    for (int i = 0; i < 600; ++i) {
        // Adding less than 0xDF000000 to 0x01000000 keeps every address from 0x01000000 to
        // 0xDFFFFFFF, the range the round-trip test brackets, so a code is expected for each.
        const std::uint32_t address = 0x01000000u + random() % (0xDF000000u);
        const std::uint16_t port =
            i % 2 ? defaultPort : static_cast<std::uint16_t>(1 + random() % 65535);
        // Working on the bare code makes every position a digit, so no typo lands on a dash.
        const std::string code = bare(*makeJoinCode(address, port));
        SCOPED_TRACE(code);
        for (std::size_t at = 0; at < code.size(); ++at)
            for (const char other : digits) {
                // Putting the same digit back gives the code itself, not a typo.
                if (other == code[at])
                    continue;
                std::string typo = code;
                typo[at] = other;
                // ASSERT stops at the first miss instead of printing thousands of failures.
                ASSERT_EQ(readJoinCode(typo).error, JoinCodeError::checkFailed) << typo;
                ++refused;
            }
        // Swaps are of any two positions, not only neighbours. Equal digits are skipped because
        // swapping them changes nothing.
        for (std::size_t a = 0; a < code.size(); ++a)
            for (std::size_t b = a + 1; b < code.size(); ++b) {
                if (code[a] == code[b])
                    continue;
                std::string swapped = code;
                std::swap(swapped[a], swapped[b]);
                ASSERT_EQ(readJoinCode(swapped).error, JoinCodeError::checkFailed) << swapped;
            }
    }
    // About 300 short codes give 8 × 31 = 248 typos each, and about 300 long ones give 11 × 31 =
    // 341, near 176,700 in all. The bound shows the loops really ran.
    EXPECT_GT(refused, 100000);
}

TEST(JoinCode, ReadsForgivinglyWhereNothingCanBeMistaken) {
    // A code holding both 0 and 1, to show O and I/L read as them.
    std::mt19937 random(7);
    // Codes are drawn until one holds both a 0 and a 1; port 5000 makes it a long code.
    std::string code;
    while (code.find('0') == std::string::npos || code.find('1') == std::string::npos)
        code = *makeJoinCode(0x01000000u + random() % 0xDF000000u, 5000);
    // The reading of the code as made is the answer every variant below must match.
    const Endpoint expected = *readJoinCode(code).endpoint;
    std::string lower = code;
    for (char& c : lower)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    std::string withO = code, withI = code, withL = code;
    std::replace(withO.begin(), withO.end(), '0', 'O');
    std::replace(withI.begin(), withI.end(), '1', 'I');
    std::replace(withL.begin(), withL.end(), '1', 'l');
    // Every digit is followed by a space and there are no dashes, so spaces anywhere must be
    // skipped.
    std::string spaced;
    for (const char c : bare(code))
        (spaced += c) += ' ';
    // Whitespace at the ends and extra dashes in front or behind are ignored like the group
    // dashes.
    const std::string texts[] = {code,  lower, bare(code), spaced,           "  " + code + "\t",
                                 withO, withI, withL,      "-" + code + "--"};
    for (const std::string& text : texts) {
        const JoinCodeReading reading = readJoinCode(text);
        EXPECT_EQ(reading.error, JoinCodeError::none) << text;
        EXPECT_EQ(reading.endpoint, expected) << text;
    }
}

TEST(JoinCode, RefusesWithTheReason) {
    // good is a bare long code and goodShort a bare short code of the same address; the cases cut
    // and pad them.
    const std::string good = bare(*makeJoinCode(0xC0A80105, 5000));
    const std::string goodShort = bare(*makeJoinCode(0xC0A80105, defaultPort));
    const std::pair<std::string, JoinCodeError> cases[] = {
        {"", JoinCodeError::empty},
        {" - -", JoinCodeError::empty},
        {"1", JoinCodeError::tooShort},
        {goodShort.substr(0, 7), JoinCodeError::tooShort},
        {good + "0", JoinCodeError::tooLong},
        {std::string(40, '0'), JoinCodeError::tooLong},
        {std::string(65, ' '), JoinCodeError::tooLong},
        {goodShort + "0", JoinCodeError::wrongLength},
        {good.substr(0, 10), JoinCodeError::wrongLength},
        {goodShort.substr(0, 7) + "U", JoinCodeError::unknownCharacter},
        {goodShort.substr(0, 7) + "!", JoinCodeError::unknownCharacter},
        {goodShort.substr(0, 7) + "\xC3\xA9", JoinCodeError::unknownCharacter},
        {goodShort.substr(0, 4) + "." + goodShort.substr(4), JoinCodeError::unknownCharacter},
        {std::string("0123\0"
                     "4567",
                     9),
         JoinCodeError::unknownCharacter},
    };
    // Each case must fail for its own reason with no endpoint. The NUL case is built with an
    // explicit length of 9, so the NUL and the digits after it are part of the text.
    for (const auto& [text, error] : cases) {
        const JoinCodeReading reading = readJoinCode(text);
        EXPECT_EQ(reading.error, error) << text;
        EXPECT_FALSE(reading.endpoint) << text;
        // Every refusal reason must have a non-empty message to show.
        EXPECT_FALSE(joinCodeErrorText(error).empty());
    }
}

// Whatever the check digit, a code with the spare bits set never reads, and a code of an
// address nobody could join reads only as refused: with each of the 32 check digits tried,
// exactly one passes the check.
TEST(JoinCode, ForgedCodesAreRefused) {
    // Seven and ten digits that, with a check digit appended, make full short and long codes.
    const std::string unusable[] = {"0000000", "3ZZZZZZ", "3G00000", "0000000000"};
    for (const std::string& start : unusable) {
        int passed = 0;
        for (const char check : digits) {
            const JoinCodeReading reading = readJoinCode(start + check);
            EXPECT_FALSE(reading.endpoint) << start + check;
            // unusableAddress is reported only once the check passes, so the address is judged
            // only for the one check digit that fits.
            if (reading.error == JoinCodeError::unusableAddress)
                ++passed;
            else
                EXPECT_EQ(reading.error, JoinCodeError::checkFailed) << start + check;
        }
        EXPECT_EQ(passed, 1) << start;
    }
    // The spare high bits set: no code of ours starts with 4 (short) or 8 (long) or above.
    for (const std::string start : {"4000000", "Z000000", "8000000000", "Z000000000"})
        for (const char check : digits)
            EXPECT_EQ(readJoinCode(start + check).error, JoinCodeError::checkFailed) << start;
}

// Even text made only of code symbols, such as my-pc, is read as a host name, while digits alone
// are read as a code.
TEST(JoinTarget, TellsCodesFromAddresses) {
    const std::string code = *makeJoinCode(0xCB007107, 5000);
    // The bare code with one space after its first four digits, where the dash stood.
    const std::string spacedCode = bare(code).insert(4, " ");
    struct Case {
        std::string text;
        bool fromCode;
        std::optional<Endpoint> endpoint;
        // Address cases keep codeError at none; only text read as a code carries a refusal reason.
        JoinCodeError codeError = JoinCodeError::none;
    };
    const Case cases[] = {
        {code, true, Endpoint{"203.0.113.7", 5000}},
        {"  " + code + " ", true, Endpoint{"203.0.113.7", 5000}},
        {spacedCode, true, Endpoint{"203.0.113.7", 5000}},
        {"localhost", false, Endpoint{"localhost", defaultPort}},
        {"my-pc", false, Endpoint{"my-pc", defaultPort}},
        {"gamebox:5000", false, Endpoint{"gamebox", 5000}},
        {"192.168.1.5", false, Endpoint{"192.168.1.5", defaultPort}},
        {"192.168.1.5:41500", false, Endpoint{"192.168.1.5", 41500}},
        // Digits alone are a code (too short), never the address inet_aton would make of them.
        {"41414", true, std::nullopt, JoinCodeError::tooShort},
        {bare(code).substr(0, 10) + "Z", true, std::nullopt, JoinCodeError::checkFailed},
        {"", false, std::nullopt},
        {"host:0", false, std::nullopt},
        {"[::1]:41414", false, std::nullopt},
    };
    // Empty text, port 0 and a bracketed IPv6 address yield no endpoint and, not being codes, an
    // address error.
    for (const Case& c : cases) {
        const JoinTarget target = parseJoinTarget(c.text);
        EXPECT_EQ(target.fromCode, c.fromCode) << c.text;
        EXPECT_EQ(target.endpoint, c.endpoint) << c.text;
        EXPECT_EQ(target.codeError, c.codeError) << c.text;
        // An address error text is present exactly when the text was neither a code nor an address
        // that gave an endpoint.
        EXPECT_EQ(target.addressError.empty(), c.fromCode || c.endpoint.has_value()) << c.text;
    }
}

TEST(JoinCode, DottedAddressesAreReadStrictly) {
    EXPECT_EQ(parseDottedAddress("0.0.0.0"), 0u);
    EXPECT_EQ(parseDottedAddress("255.255.255.255"), 0xFFFFFFFFu);
    EXPECT_EQ(parseDottedAddress("192.168.1.5"), 0xC0A80105u);
    for (const std::string_view bad :
         {"", "1.2.3", "1.2.3.4.", "1.2.3.4.5", "256.1.1.1", "01.2.3.4", "1..3.4", "1.2.3.4 ",
          "a.b.c.d", "1.2.3.0x4", "1.2.3.1234"})
        EXPECT_FALSE(parseDottedAddress(bad)) << bad;
    EXPECT_EQ(dottedAddress(0xC0A80105u), "192.168.1.5");
}

} // namespace
