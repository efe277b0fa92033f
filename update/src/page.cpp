/*
 * Reads the version and the link out of a fetched page, builds the Windows-1251 question the game
 * shows, and converts it to UTF-8 for the window. It also decides whether a link may go to the
 * browser. cutText takes the text between two markers. buildMessage and cp1251ToUtf8 agree that
 * '\r' separates the question's two lines. isWebLink classifies each character through ICU, loaded
 * on demand.
 */
#include "update/page.h"

#include "update/src/lazy_libraries.h"

#include <unicode/uchar.h>
#include <unicode/utf8.h>

#include <optional>

#include <array>
#include <cstdint>
#include <limits>

namespace quorvane::update {

// "Текущая актуальная версия " and "Перейти к странице загрузки новой версии?"
// in Windows-1251.
const std::string_view messageHead =
    "\xD2\xE5\xEA\xF3\xF9\xE0\xFF \xE0\xEA\xF2\xF3\xE0\xEB\xFC\xED\xE0\xFF "
    "\xE2\xE5\xF0\xF1\xE8\xFF ";
const std::string_view messageTail =
    "\xCF\xE5\xF0\xE5\xE9\xF2\xE8 \xEA \xF1\xF2\xF0\xE0\xED\xE8\xF6\xE5 "
    "\xE7\xE0\xE3\xF0\xF3\xE7\xEA\xE8 \xED\xEE\xE2\xEE\xE9 \xE2\xE5\xF0\xF1\xE8\xE8?";

namespace {

// 1-based position of the first occurrence of the marker, 0 when absent.
std::size_t position(std::string_view page, std::string_view marker) {
    // The +1 keeps 0 free to mean absent: a marker at index 0 gives 1.
    const std::size_t at = page.find(marker);
    return at == std::string_view::npos ? 0 : at + 1;
}

// Code points of the bytes 0x80 to 0xFF; 0x98 has none.
constexpr std::array<std::uint16_t, 128> upperHalf = {
    0x0402, 0x0403, 0x201A, 0x0453, 0x201E, 0x2026, 0x2020, 0x2021, //
    0x20AC, 0x2030, 0x0409, 0x2039, 0x040A, 0x040C, 0x040B, 0x040F, //
    0x0452, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014, //
    0xFFFD, 0x2122, 0x0459, 0x203A, 0x045A, 0x045C, 0x045B, 0x045F, //
    0x00A0, 0x040E, 0x045E, 0x0408, 0x00A4, 0x0490, 0x00A6, 0x00A7, //
    0x0401, 0x00A9, 0x0404, 0x00AB, 0x00AC, 0x00AD, 0x00AE, 0x0407, //
    0x00B0, 0x00B1, 0x0406, 0x0456, 0x0491, 0x00B5, 0x00B6, 0x00B7, //
    0x0451, 0x2116, 0x0454, 0x00BB, 0x0458, 0x0405, 0x0455, 0x0457, //
    0x0410, 0x0411, 0x0412, 0x0413, 0x0414, 0x0415, 0x0416, 0x0417, //
    0x0418, 0x0419, 0x041A, 0x041B, 0x041C, 0x041D, 0x041E, 0x041F, //
    0x0420, 0x0421, 0x0422, 0x0423, 0x0424, 0x0425, 0x0426, 0x0427, //
    0x0428, 0x0429, 0x042A, 0x042B, 0x042C, 0x042D, 0x042E, 0x042F, //
    0x0430, 0x0431, 0x0432, 0x0433, 0x0434, 0x0435, 0x0436, 0x0437, //
    0x0438, 0x0439, 0x043A, 0x043B, 0x043C, 0x043D, 0x043E, 0x043F, //
    0x0440, 0x0441, 0x0442, 0x0443, 0x0444, 0x0445, 0x0446, 0x0447, //
    0x0448, 0x0449, 0x044A, 0x044B, 0x044C, 0x044D, 0x044E, 0x044F, //
};

void appendUtf8(std::string& out, std::uint32_t cp) {
    // Only the one- to three-byte forms are written; every code point passed in is below 0x10000,
    // coming from the table or U+FFFD.
    if (cp < 0x80) {
        out += static_cast<char>(cp);
    } else if (cp < 0x800) {
        out += static_cast<char>(0xC0 | (cp >> 6));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
        out += static_cast<char>(0xE0 | (cp >> 12));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    }
}

bool startsWithNoCase(std::string_view text, std::string_view prefix) {
    if (text.size() < prefix.size()) {
        return false;
    }
    for (std::size_t i = 0; i < prefix.size(); ++i) {
        char c = text[i];
        if (c >= 'A' && c <= 'Z') {
            c = static_cast<char>(c - 'A' + 'a');
        }
        if (c != prefix[i]) {
            return false;
        }
    }
    return true;
}

} // namespace

std::string cutText(std::string_view page, std::string_view openMarker,
                    std::string_view closeMarker) {
    // With page "ab[7]" and markers "[" and "]": p = 3, q = 5, start = 4, count = 1, and substr(3,
    // 1) gives "7"; a closing marker at or before start gives empty text.
    const std::size_t p = position(page, openMarker);
    const std::size_t q = position(page, closeMarker);
    const std::size_t start = p + openMarker.size();
    // count = q - start, below 1 when the closing marker does not lie after start.
    if (q <= start || start > page.size()) {
        return {};
    }
    const std::size_t count = q - start;
    return std::string(page.substr(start - 1, count));
}

std::string versionText(std::string_view page) {
    return cutText(page, versionOpen, versionClose);
}

std::string linkText(std::string_view page) {
    return cutText(page, linkOpen, linkClose);
}

bool isOwnVersion(std::string_view version) {
    // Exact byte comparison with no trimming, so a version with surrounding spaces counts as
    // another version.
    return version == ownVersion;
}

std::string buildMessage(std::string_view version) {
    std::string message;
    // The 2 is for the '.' and the '\r' placed between the version and the tail.
    message.reserve(messageHead.size() + version.size() + 2 + messageTail.size());
    message += messageHead;
    message += version;
    message += '.';
    // '\r' separates the question's two lines; cp1251ToUtf8 turns it into '\n' for the window.
    message += '\r';
    message += messageTail;
    return message;
}

std::string cp1251ToUtf8(std::string_view bytes) {
    std::string out;
    out.reserve(bytes.size() * 2);
    for (const char ch : bytes) {
        const auto b = static_cast<unsigned char>(ch);
        // Bytes below 0x80 pass through unchanged, except '\r', which becomes the line break, and
        // NUL, which becomes U+FFFD; the upper half goes through the table.
        if (b == '\r') {
            out += '\n';
        } else if (b == 0) {
            appendUtf8(out, 0xFFFD);
        } else if (b < 0x80) {
            out += ch;
        } else {
            appendUtf8(out, upperHalf[b - 0x80]);
        }
    }
    return out;
}

bool isWebLink(std::string_view link) {
    std::size_t host = 0;
    if (startsWithNoCase(link, "http://")) {
        host = 7;
    } else if (startsWithNoCase(link, "https://")) {
        host = 8;
    } else {
        return false;
    }
    if (link.size() == host || link[host] == '/') {
        return false; // no host after the scheme
    }
    // U8_NEXT works with int32 indices, so longer text is refused before the cast.
    if (link.size() > static_cast<std::size_t>(std::numeric_limits<std::int32_t>::max())) {
        return false;
    }
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(link.data());
    const auto length = static_cast<std::int32_t>(link.size());
    for (std::int32_t i = 0; i < length;) {
        UChar32 c = 0;
        U8_NEXT(bytes, i, length, c);
        if (c < 0) {
            return false; // not UTF-8: nothing to tell what the browser would make of it
        }
        if (c == ' ') {
            return false;
        }
        // Without ICU nothing tells what the character is: the link is not opened.
        const std::optional<std::int8_t> type = lazy::charType(c);
        // U_MASK turns the category into one bit, so control (Cc) and format (Cf) characters
        // refuse the link.
        if (!type || (U_MASK(*type) & (U_GC_CC_MASK | U_GC_CF_MASK)) != 0) {
            return false;
        }
    }
    return true;
}

} // namespace quorvane::update
