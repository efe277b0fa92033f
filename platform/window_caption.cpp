#include "platform/window_caption.h"

#include <cstddef>
#include <cstdint>

namespace quorvane::app {

namespace {

constexpr char32_t replacement = 0xFFFD;

// The character at text[at], and how many bytes it takes: U+FFFD and 1 for a byte that
// starts no valid sequence (a stray continuation byte, a sequence cut short, an overlong
// form, a surrogate, anything past U+10FFFF).
char32_t decodeAt(std::string_view text, std::size_t at, std::size_t& length) {
    const auto byte = [&](std::size_t i) { return static_cast<std::uint8_t>(text[at + i]); };
    const std::uint8_t lead = byte(0);
    length = 1;
    if (lead < 0x80)
        return lead;
    std::size_t size = 0;
    char32_t value = 0;
    char32_t least = 0;
    if (lead >= 0xC2 && lead <= 0xDF) {
        size = 2;
        value = lead & 0x1F;
        least = 0x80;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        size = 3;
        value = lead & 0x0F;
        least = 0x800;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        size = 4;
        value = lead & 0x07;
        least = 0x10000;
    } else {
        return replacement;
    }
    if (text.size() - at < size)
        return replacement;
    for (std::size_t i = 1; i < size; ++i) {
        if ((byte(i) & 0xC0) != 0x80)
            return replacement;
        value = (value << 6) | (byte(i) & 0x3F);
    }
    if (value < least || value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF))
        return replacement;
    length = size;
    return value;
}

void appendUtf8(std::string& out, char32_t c) {
    if (c < 0x80) {
        out += static_cast<char>(c);
    } else if (c < 0x800) {
        out += static_cast<char>(0xC0 | (c >> 6));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        out += static_cast<char>(0xE0 | (c >> 12));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (c >> 18));
        out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    }
}

bool isControl(char32_t c) {
    return c < 0x20 || (c >= 0x7F && c < 0xA0);
}

// Compound text's extended segments for UTF-8: ESC % G opens one, ESC % @ closes it.
constexpr std::string_view utf8SegmentStart = "\x1B%G";
constexpr std::string_view utf8SegmentEnd = "\x1B%@";

} // namespace

XCaption xCaption(std::string_view text) {
    XCaption caption;
    caption.utf8.reserve(text.size());
    // WM_NAME is built as compound text all along; without any segment it is plain Latin-1,
    // the same bytes typed STRING.
    bool inSegment = false;
    for (std::size_t at = 0; at < text.size();) {
        std::size_t length = 1;
        char32_t c = decodeAt(text, at, length);
        at += length;
        if (isControl(c))
            c = U' ';
        appendUtf8(caption.utf8, c);
        if (c <= 0xFF) {
            if (inSegment) {
                caption.name += utf8SegmentEnd;
                inSegment = false;
            }
            caption.name += static_cast<char>(c);
        } else {
            if (!inSegment) {
                caption.name += utf8SegmentStart;
                inSegment = true;
                caption.compoundText = true;
            }
            appendUtf8(caption.name, c);
        }
    }
    if (inSegment)
        caption.name += utf8SegmentEnd;
    return caption;
}

} // namespace quorvane::app
