// Text from outside (a script's word, a replay's line, a settings file's key) as a message
// shows it: cut, and escaped so that it cannot reach the terminal as control sequences.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace quorvane {

// The text's first maxBytes bytes, an ellipsis marking a cut, every byte outside printable
// ASCII (control bytes, DEL, bytes of UTF-8 sequences) written as \xNN.
inline std::string shownText(std::string_view text, std::size_t maxBytes) {
    static constexpr char hex[] = "0123456789ABCDEF";
    std::string shown;
    for (const char c : text.substr(0, maxBytes)) {
        const auto b = static_cast<unsigned char>(c);
        if (b >= 0x20 && b < 0x7F) {
            shown.push_back(c);
        } else {
            shown += "\\x";
            shown.push_back(hex[b >> 4]);
            shown.push_back(hex[b & 0xF]);
        }
    }
    if (text.size() > maxBytes)
        shown += "\xE2\x80\xA6"; // the ellipsis
    return shown;
}

} // namespace quorvane
