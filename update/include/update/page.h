// The update page: taking the version and the download link out of it, the
// question built from the version, and the few tests the check makes on them.
// Everything here works on plain bytes and needs nothing but the standard
// library and ICU's character properties, so it can be checked and fuzzed on
// its own.
#pragma once

#include "generated/version.h"

#include <string>
#include <string_view>

namespace quorvane::update {

// The game's own version, compared byte for byte with the page's.
inline constexpr std::string_view ownVersion = quorvane::version;

// The two marker pairs of the page.
inline constexpr std::string_view versionOpen = "[tv]";
inline constexpr std::string_view versionClose = "[tvk]";
inline constexpr std::string_view linkOpen = "[silk]";
inline constexpr std::string_view linkClose = "[ksilk]";

// Cuts a text out of the page with one marker pair. Positions count from 1,
// 0 standing for a marker the page does not hold; the first occurrence of
// each marker counts. With p and q the positions of the opening and closing
// marker and n the opening marker's length, the text is the (q - p - n)
// bytes from position p + n on: empty when that count is below 1 or that
// position lies past the end, cut short at the end of the page. So a page
// holding only the closing marker gives what lies between byte n and it.
std::string cutText(std::string_view page, std::string_view openMarker,
                    std::string_view closeMarker);

// The version text and the link of a page, cut with their markers.
std::string versionText(std::string_view page);
std::string linkText(std::string_view page);

// True when the page's version is the game's own, byte for byte.
bool isOwnVersion(std::string_view version);

// The question for a version that differs from ours, as the exact bytes the
// game holds it in (Windows-1251): the first text, the version unchanged, a
// full stop, one carriage return, the second text.
std::string buildMessage(std::string_view version);

// The first and second text of the question, in Windows-1251.
extern const std::string_view messageHead;
extern const std::string_view messageTail;

// Windows-1251 bytes as UTF-8 text for display. A carriage return becomes a
// line break ("\n"); a NUL byte and the one unassigned byte (0x98) become
// U+FFFD, so the result is always valid UTF-8 without embedded NULs.
std::string cp1251ToUtf8(std::string_view bytes);

// True when the link is a web address: it begins with "http://" or
// "https://", the scheme's letters in either case, followed by a host (not by
// the end or a '/'), and is well-formed UTF-8 (as the browser reads it)
// without a space or any control or format character (the Unicode categories
// Cc and Cf: C0 and C1 controls, bidirectional overrides and isolates, the
// marks U+200E, U+200F and U+061C, zero-width characters and the like), which
// could hide from the user what the browser opens or be read by the opener as
// something else. Only such a link is handed to the browser, so a page can
// never make the game open a local file or another kind of address.
bool isWebLink(std::string_view link);

} // namespace quorvane::update
