// The page rules: cutting texts out of the page, the question's bytes, their
// display form, the link test, the host setting and the check's steps on a
// fetched page.
#include "update/check_steps.h"
#include "update/host.h"
#include "update/page.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace quorvane::update {
namespace {

using namespace std::string_literals;

// One row of a cut table: a label for the failure trace, the page to search and the text the cut
// must return, which is empty when nothing is cut.
struct CutCase {
    const char* what;
    std::string page;
    std::string expected;
};

// Runs cutText with one marker pair over every row; SCOPED_TRACE puts the row's label and page
// into any failure message, so the failing row can be found among the others.
void expectCuts(std::string_view open, std::string_view close, const std::vector<CutCase>& cases) {
    for (const CutCase& c : cases) {
        SCOPED_TRACE(std::string(c.what) + " | page: " + c.page);
        EXPECT_EQ(cutText(c.page, open, close), c.expected);
    }
}

TEST(CutText, VersionMarkers) {
    // The rows pin down the search. cutText takes the first opening marker and the first closing
    // marker anywhere in the page, and returns empty text when the closing marker does not come
    // after the opening one. Without any opening marker the cut starts at index len(open) - 1,
    // counting from 0: for "[tv]" that is index 3. So "abcdefgh[tvk]" gives "defgh", "abcd[tvk]"
    // gives "d", and a closing marker at index 3 or earlier gives nothing.
    expectCuts("[tv]", "[tvk]",
               {
                   {"between the markers", "[tv]v.1.2[tvk]", "v.1.2"},
                   {"inside a page", "<html><b>[tv]v.1.2[tvk]</b></html>", "v.1.2"},
                   {"bytes kept as they are", "[tv]\x00\xFF\r\n[tvk]"s, "\x00\xFF\r\n"s},
                   {"empty page", "", ""},
                   {"neither marker", "<html>nothing here</html>", ""},
                   {"opening marker only", "abc[tv]v.1.2", ""},
                   {"opening marker at the very end", "abc[tv]", ""},
                   {"closing before opening", "[tvk]v.1.2[tv]", ""},
                   {"closing before opening, with more after", "x[tvk]y[tv]v.1.2[tvk]", ""},
                   {"markers next to each other", "[tv][tvk]", ""},
                   {"closing only: from the fourth byte on", "abcdefgh[tvk]", "defgh"},
                   {"closing only, at byte 5", "abcd[tvk]", "d"},
                   {"closing only, at byte 4", "abc[tvk]", ""},
                   {"closing only, at byte 3", "ab[tvk]xyz", ""},
                   {"closing only, at byte 1", "[tvk]v.1.2", ""},
                   {"first of two pairs", "[tv]v.1.2[tvk][tv]v.1.3[tvk]", "v.1.2"},
                   {"second opening inside", "[tv]a[tv]b[tvk]", "a[tv]b"},
                   {"first closing ends it", "[tv]a[tvk]b[tvk]", "a"},
                   {"markers are case-sensitive", "[TV]v.1.2[TVK]", ""},
                   {"the link's markers do not count", "[silk]v.1.2[ksilk]", ""},
               });
}

TEST(CutText, LinkMarkers) {
    // The same rules hold with the longer link markers: "[silk]" has six bytes, so without it the
    // cut starts at index 5, and "abcdefgh[ksilk]" gives "fgh".
    expectCuts(
        "[silk]", "[ksilk]",
        {
            {"between the markers", "[silk]https://x.example/get[ksilk]", "https://x.example/get"},
            {"empty page", "", ""},
            {"neither marker", "nothing", ""},
            {"opening marker only", "[silk]https://x.example/", ""},
            {"closing before opening", "[ksilk]https://x.example/[silk]", ""},
            {"markers next to each other", "[silk][ksilk]", ""},
            {"closing only: from the sixth byte on", "abcdefgh[ksilk]", "fgh"},
            {"closing only, at byte 7", "abcdef[ksilk]", "f"},
            {"closing only, at byte 6", "abcde[ksilk]", ""},
            {"closing only, at byte 2", "a[ksilk]bcdefgh", ""},
            {"first of two pairs", "[silk]http://a/[ksilk][silk]http://b/[ksilk]", "http://a/"},
            {"first closing ends it", "[silk]http://a/[ksilk]x[ksilk]", "http://a/"},
            {"markers are case-sensitive", "[SILK]http://a/[KSILK]", ""},
        });
}

// versionText and linkText each look only for their own pair, so a link pair placed before the
// version pair does not disturb the version cut.
TEST(CutText, PageWithBothPairs) {
    const std::string page = "[silk]https://d.example/v2[ksilk] and [tv]v.1.2[tvk]";
    EXPECT_EQ(versionText(page), "v.1.2");
    EXPECT_EQ(linkText(page), "https://d.example/v2");
}

// Only the exact bytes "v.1.1" count as the running version: nothing is trimmed or case-folded,
// and a trailing CR, a trailing NUL or an extra digit makes a different version.
TEST(Version, ComparedByteForByte) {
    EXPECT_TRUE(isOwnVersion("v.1.1"));
    // The s suffix keeps the NUL inside "v.1.1\0", so that row is six bytes long rather than a
    // copy of "v.1.1".
    for (const std::string& other : {""s, "v.1.2"s, " v.1.1"s, "v.1.1 "s, "V.1.1"s, "v.1.1\r"s,
                                     "v.1.1\0"s, "v.1.10"s, "v.1."s}) {
        SCOPED_TRACE(other);
        EXPECT_FALSE(isOwnVersion(other));
    }
}

// The Windows-1251 bytes of the two texts, spelled out here on their own.
const std::string head = "\xD2\xE5\xEA\xF3\xF9\xE0\xFF \xE0\xEA\xF2\xF3\xE0\xEB\xFC\xED\xE0\xFF "
                         "\xE2\xE5\xF0\xF1\xE8\xFF ";
const std::string tail = "\xCF\xE5\xF0\xE5\xE9\xF2\xE8 \xEA \xF1\xF2\xF0\xE0\xED\xE8\xF6\xE5 "
                         "\xE7\xE0\xE3\xF0\xF3\xE7\xEA\xE8 \xED\xEE\xE2\xEE\xE9 "
                         "\xE2\xE5\xF0\xF1\xE8\xE8?";

// The question is head, then the version as given, a full stop and a lone carriage return, then
// tail; an empty version still gets its full stop.
TEST(Message, ExactBytes) {
    EXPECT_EQ(buildMessage("v.1.2"), head + "v.1.2.\r" + tail);
    EXPECT_EQ(buildMessage(""), head + ".\r" + tail);
    // The version goes in unchanged, whatever it holds.
    EXPECT_EQ(buildMessage(" V.1.1\xC0\r"), head + " V.1.1\xC0\r.\r" + tail);
}

// For display the conversion turns the question's carriage return into a newline.
TEST(Message, DisplayForm) {
    EXPECT_EQ(cp1251ToUtf8(buildMessage("v.1.2")),
              "Текущая актуальная версия v.1.2.\nПерейти к странице загрузки новой версии?");
    EXPECT_EQ(cp1251ToUtf8(buildMessage("")),
              "Текущая актуальная версия .\nПерейти к странице загрузки новой версии?");
}

// Each row checks one rule. Windows-1251 letters and signs map to their UTF-8 forms, and each
// carriage return becomes a newline on its own, so CR LF gives two newlines. Byte 0x98 and NUL
// both become U+FFFD.
TEST(Cp1251ToUtf8, Table) {
    const struct {
        std::string in;
        std::string out;
    } cases[] = {
        {"plain ASCII 09", "plain ASCII 09"},
        {"\xC0\xDF\xE0\xFF", "АЯая"},
        {"\xA8\xB8", "Ёё"},
        {"\x80\x88\x96\xB9\xA0", "Ђ€–№\u00A0"},
        {"\xA5\xB4\xAA\xBA\xAF\xBF", "ҐґЄєЇї"},
        {"a\rb", "a\nb"},
        {"a\nb\tc", "a\nb\tc"},
        {"a\r\nb", "a\n\nb"},
        {"\x98", "\uFFFD"},
        {"a\0b"s, "a\uFFFDb"},
        {"", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.in);
        EXPECT_EQ(cp1251ToUtf8(c.in), c.out);
    }
}

// A strict UTF-8 check: shortest forms, no surrogates, nothing past U+10FFFF.
bool isValidUtf8(std::string_view s) {
    for (std::size_t i = 0; i < s.size();) {
        const auto b = static_cast<unsigned char>(s[i]);
        // The lead byte sets how many continuation bytes follow: 0xxxxxxx none, 110xxxxx one,
        // 1110xxxx two and 11110xxx three; a stray continuation byte or any byte from 0xF8 up is
        // rejected.
        int extra = b < 0x80 ? 0 : (b >> 5) == 6 ? 1 : (b >> 4) == 14 ? 2 : (b >> 3) == 30 ? 3 : -1;
        // The sequence's last byte sits at i + extra, so that index must be below the size; a
        // sequence cut off at the end fails here.
        if (extra < 0 || i + static_cast<std::size_t>(extra) >= s.size()) {
            return false;
        }
        // 0x3F >> extra keeps only the lead byte's payload bits: 0x1F, 0x0F or 0x07 for one, two
        // or three continuation bytes.
        std::uint32_t cp = extra == 0 ? b : b & (0x3F >> extra);
        for (int k = 1; k <= extra; ++k) {
            const auto c = static_cast<unsigned char>(s[i + k]);
            if ((c >> 6) != 2) {
                return false;
            }
            cp = (cp << 6) | (c & 0x3F);
        }
        // The smallest code point each length may carry; anything below it is an overlong form.
        // For example, C1 85 decodes to 0x45, which is under 0x80, so it fails.
        static constexpr std::uint32_t minimum[] = {0, 0x80, 0x800, 0x10000};
        if (cp < minimum[extra] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) {
            return false;
        }
        i += static_cast<std::size_t>(extra) + 1;
    }
    return true;
}

// Feeds all 256 byte values through the conversion at once, so no byte value may produce broken
// UTF-8, a NUL or a carriage return.
TEST(Cp1251ToUtf8, EveryByteGivesValidTextWithoutNul) {
    std::string all;
    for (int b = 0; b < 256; ++b) {
        all += static_cast<char>(b);
    }
    const std::string out = cp1251ToUtf8(all);
    EXPECT_TRUE(isValidUtf8(out));
    EXPECT_EQ(out.find('\0'), std::string::npos);
    EXPECT_EQ(out.find('\r'), std::string::npos);
    // 0x80..0xFF are one character each: 126 Cyrillic/punctuation signs of
    // two or three bytes, never a lone byte.
    EXPECT_EQ(cp1251ToUtf8(all.substr(0xC0)).size(), 64u * 2);
}

TEST(IsWebLink, Table) {
    const struct {
        std::string link;
        bool web;
    } cases[] = {
        {"http://d.example/", true},
        {"https://d.example/v2.zip", true},
        {"HTTP://D.EXAMPLE/", true},
        {"HtTpS://d.example/", true},
        {"", false},
        {"file:///etc/passwd", false},
        {"/usr/bin/xterm", false},
        {"C:\\Windows\\notepad.exe", false},
        {"ftp://d.example/", false},
        {"javascript:alert(1)", false},
        {"mailto:x@d.example", false},
        {"http:/d.example", false},
        {"https:d.example", false},
        {"http:\\\\d.example", false},
        {" http://d.example", false},
        {"httpx://d.example", false},
        {"https//d.example", false},
        {"\xC8ttp://d.example", false},
        {"http://example.org/quorvane/download.html", true},
        {"https://example.org", true},
        {"HTTP://EXAMPLE.ORG/", true},
        // A host must follow the scheme.
        {"http://", false},
        {"https://", false},
        {"http:///etc/passwd", false},
        {"HTTPS:///x", false},
        {"ftp://example.org/x", false},
        // No space anywhere: the opener takes the address as one word.
        {"http://example.org/a b", false},
        {"http://d.example/ ", false},
        {"http:// d.example/", false},
        {"http://example.org/\n--help", false},
        // Letters of any script, as UTF-8, the browser's reading.
        {"https://\xD0\xBF\xD1\x80\xD0\xB8\xD0\xBC\xD0\xB5\xD1\x80.example/", true},
        {"https://d.example/\xC3\xBC\xE2\x82\xAC\xF0\x9F\x8E\xAE", true},
        {"https://d.example/\xC2\xA1", true}, // U+00A1, just past the C1 controls
        // Control characters: C0, DEL, C1 (U+0080 to U+009F).
        {"https://d.example/\n", false},
        {"https://d.example/\t", false},
        {std::string("https://d.example/\0", 19), false},
        {"https://d.example/\x7F", false},
        {"https://d.example/\xC2\x80", false},
        {"https://d.example/\xC2\x85", false},
        {"https://d.example/\xC2\x9B[2J", false},
        {"https://d.example/\xC2\x9F", false},
        // Format characters: bidirectional overrides and isolates, marks, invisibles.
        {"https://d.example/\xE2\x80\xAA", false}, // U+202A
        {"https://d.example/\xE2\x80\xAE"
         "exe.pdf",
         false},                                       // U+202E
        {"https://d.example/\xE2\x81\xA6", false},     // U+2066
        {"https://d.example/\xE2\x81\xA9", false},     // U+2069
        {"https://d.example/\xE2\x80\x8E", false},     // U+200E
        {"https://d.example/\xE2\x80\x8F", false},     // U+200F
        {"https://d.example/\xD8\x9C", false},         // U+061C
        {"https://d.example/\xE2\x80\x8B", false},     // U+200B
        {"https://d.example/\xC2\xAD", false},         // U+00AD
        {"https://d.example/\xEF\xBB\xBF", false},     // U+FEFF
        {"https://d.example/\xF3\xA0\x80\x81", false}, // U+E0001
        // Not UTF-8: a lone byte, overlong forms of 'E' and of U+0085, a surrogate, a cut
        // sequence.
        {"https://d.example/\x85", false},
        {"https://d.example/\xC1\x85", false},
        {"https://d.example/\xE0\x82\x85", false},
        {"https://d.example/\xED\xA0\x80", false},
        {"https://d.example/\xE2\x80", false},
    };
    // Each link is also wrapped as a page that holds only the link pair, and linkToOpen must
    // return a link exactly when isWebLink accepts it.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.link);
        EXPECT_EQ(isWebLink(c.link), c.web);
        // The link the check would hand to the browser after Yes.
        EXPECT_EQ(linkToOpen("[silk]" + c.link + "[ksilk]").has_value(), c.web);
    }
}

// An unset setting gives the default host, and an empty one gives no host, which turns the check
// off. A well-formed host comes back unchanged, keeping its port and letter case.
TEST(HostSetting, UnsetEmptyAndValid) {
    EXPECT_EQ(hostFromSetting(nullptr), std::string(defaultUpdateHost));
    EXPECT_EQ(hostFromSetting(""), std::nullopt);
    for (const char* host :
         {"example.org", "updates.example.org", "UPDATES.Example.ORG", "localhost", "127.0.0.1",
          "127.0.0.1:8080", "my-host:1", "a:65535", "[::1]", "[::1]:8080", "[2001:db8::1]",
          "[::ffff:127.0.0.1]:80", "xn--d1acufc.example"}) {
        SCOPED_TRACE(host);
        EXPECT_EQ(hostFromSetting(host), std::string(host));
    }
}

// isValidHost refuses every row, and hostFromSetting turns each one into no host. The rows cover
// paths, queries, credentials, schemes, ports outside 1 to 65535, bad labels, spaces, line breaks,
// percent escapes, broken IPv6 brackets and zone ids. They also include a 64-byte label and a name
// of four 63-byte labels with three dots, 255 bytes in all.
TEST(HostSetting, MalformedTurnsTheCheckOff) {
    const std::string longLabel(64, 'a');
    const std::string longName = std::string(63, 'a') + "." + std::string(63, 'b') + "." +
                                 std::string(63, 'c') + "." + std::string(63, 'd');
    for (const std::string& host : {"host/evil"s,    "host/QuorvaneUpdate/../x"s,
                                    "host?x=1"s,     "host#frag"s,
                                    "user@host"s,    "user:pw@host"s,
                                    "http://host"s,  "host:"s,
                                    ":80"s,          "host:0"s,
                                    "host:65536"s,   "host:99999"s,
                                    "host:80a"s,     "host:+80"s,
                                    "host:80:81"s,   "-bad.example"s,
                                    "bad-.example"s, "a..b"s,
                                    "host."s,        ".host"s,
                                    " host"s,        "host "s,
                                    "ho st"s,        "host\r\nX-Evil: 1"s,
                                    "ho_st"s,        "h\xC3\xA9llo"s,
                                    "host%2f"s,      "[::1"s,
                                    "::1"s,          "[::1]x"s,
                                    "[::1]:"s,       "[fe80::1%eth0]"s,
                                    "[g::1]"s,       "[]"s,
                                    "[:]"s,          longLabel,
                                    longName,        "host\0evil"s}) {
        SCOPED_TRACE(host);
        EXPECT_FALSE(isValidHost(host));
        // A NUL ends the C string, so that case reads as its prefix, which is valid.
        if (host.find('\0') == std::string::npos) {
            EXPECT_EQ(hostFromSetting(host.c_str()), std::nullopt);
        }
    }
}

TEST(HostSetting, Url) {
    EXPECT_EQ(updateUrl("updates.quorvane.example"),
              "http://updates.quorvane.example/QuorvaneUpdate/index.html");
    EXPECT_EQ(updateUrl("[::1]:8080"), "http://[::1]:8080/QuorvaneUpdate/index.html");
    EXPECT_TRUE(isValidHost(defaultUpdateHost));
}

// The check's steps on a fetched page: the question it asks, and the link it
// would open after Yes.
TEST(CheckSteps, QuestionAndLinkOfAPage) {
    // A page that offers a newer version and a web link, used as one of the rows.
    const std::string newer = "[tv]v.1.2[tvk] [silk]https://d.example/v2[ksilk]";
    const struct {
        const char* what;
        std::string page;
        std::optional<std::string> question;
        std::optional<std::string> link;
    } cases[] = {
        {"our own version", "[tv]v.1.1[tvk][silk]https://d.example/[ksilk]", std::nullopt,
         "https://d.example/"},
        {"newer", newer, head + "v.1.2.\r" + tail, "https://d.example/v2"},
        {"space before the version", "[tv] v.1.1[tvk]", head + " v.1.1.\r" + tail, std::nullopt},
        {"capital V", "[tv]V.1.1[tvk]", head + "V.1.1.\r" + tail, std::nullopt},
        {"no markers", "<html>Not found</html>", head + ".\r" + tail, std::nullopt},
        {"empty page", "", head + ".\r" + tail, std::nullopt},
        {"file link", "[tv]v.2[tvk][silk]file:///etc/passwd[ksilk]", head + "v.2.\r" + tail,
         std::nullopt},
        {"local path", "[tv]v.2[tvk][silk]/usr/bin/xterm[ksilk]", head + "v.2.\r" + tail,
         std::nullopt},
        {"other scheme", "[tv]v.2[tvk][silk]ftp://d.example/[ksilk]", head + "v.2.\r" + tail,
         std::nullopt},
        {"two of a kind",
         "[tv]v.1.2[tvk][tv]v.1.1[tvk][silk]http://a/[ksilk][silk]http://b/[ksilk]",
         head + "v.1.2.\r" + tail, "http://a/"},
        {"first version is ours", "[tv]v.1.1[tvk][tv]v.1.2[tvk]", std::nullopt, std::nullopt},
    };
    // questionFor and linkToOpen look at the same page but independently: a page with our own
    // version still yields its link, and a newer version with a non-web link yields a question but
    // no link. Only the first version pair decides, so a later "v.1.1" does not stop the question,
    // while a first "v.1.1" stops it even if a newer version follows.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(questionFor(c.page), c.question);
        EXPECT_EQ(linkToOpen(c.page), c.link);
    }
}

} // namespace
} // namespace quorvane::update
