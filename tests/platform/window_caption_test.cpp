// The caption's X properties: _NET_WM_NAME always valid UTF-8, WM_NAME Latin-1 or compound
// text, whatever the caption holds.
#include "platform/window_caption.h"

#include <gtest/gtest.h>

#include <string>

namespace quorvane::app {
namespace {

// Each case gives a raw caption and the three fields that xCaption is expected to return for it.
// The loop checks all three fields and tags any failure with the case's label.
TEST(WindowCaption, EveryCaptionInBothProperties) {
    struct Case {
        const char* what;
        std::string text;
        std::string utf8;
        std::string name;
        // Expected true exactly where the expected name holds an escaped segment, that is, a
        // character outside Latin-1 or a U+FFFD. The ASCII, Latin-1, control-character and empty
        // cases expect false.
        bool compound;
    };
    // Some texts are split into adjacent literals so that the letter after a \x escape, such as b
    // or c, is not read as another hex digit of that escape.
    const Case cases[] = {
        {"plain ASCII", "Quorvane v.1.1", "Quorvane v.1.1", "Quorvane v.1.1", false},
        {"the times sign is Latin-1", "replay x (4\u00D7)", "replay x (4\u00D7)",
         "replay x (4\xD7)", false},
        {"the dash is not: a UTF-8 segment", "Quorvane v.1.1 \u2014 replay a",
         "Quorvane v.1.1 \u2014 replay a", "Quorvane v.1.1 \x1B%G\u2014\x1B%@ replay a", true},
        {"Latin-1 between segments stays Latin-1", "\u2014\u00E9\u2014\u2014",
         "\u2014\u00E9\u2014\u2014", "\x1B%G\u2014\x1B%@\xE9\x1B%G\u2014\u2014\x1B%@", true},
        {"four-byte characters", "a\U0001F600", "a\U0001F600", "a\x1B%G\U0001F600\x1B%@", true},
        {"controls become spaces",
         "a\tb\x7F"
         "c\u0085d\x1B",
         "a b c d ", "a b c d ", false},
        {"a stray byte becomes U+FFFD",
         "a\xFF"
         "b\x80",
         "a\uFFFDb\uFFFD", "a\x1B%G\uFFFD\x1B%@b\x1B%G\uFFFD\x1B%@", true},
        {"a sequence cut short", "ab\xE2\x80", "ab\uFFFD\uFFFD", "ab\x1B%G\uFFFD\uFFFD\x1B%@",
         true},
        {"overlong and surrogate forms", "\xC0\xAF\xED\xA0\x80", "\uFFFD\uFFFD\uFFFD\uFFFD\uFFFD",
         "\x1B%G\uFFFD\uFFFD\uFFFD\uFFFD\uFFFD\x1B%@", true},
        {"nothing", "", "", "", false},
    };
    for (const Case& c : cases) {
        // The utf8 field is the cleaned text: controls become spaces and each bad byte becomes
        // U+FFFD. The name field is that same text with the non-Latin-1 runs wrapped in escapes.
        const XCaption caption = xCaption(c.text);
        EXPECT_EQ(caption.utf8, c.utf8) << c.what;
        EXPECT_EQ(caption.name, c.name) << c.what;
        EXPECT_EQ(caption.compoundText, c.compound) << c.what;
    }
}

} // namespace
} // namespace quorvane::app
