/*
 * Looks up an embedded asset by name in the table written at build time. Names are compared with
 * only the ASCII letters A to Z folded to lower case, and the first entry that matches gives its
 * bytes; no match gives an empty span.
 */
#include "assets/assets.h"

#include "assets/embedded.h"

namespace quorvane::assets {

namespace {

char lower(char c) {
    return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

bool sameName(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) {
        return false;
    }
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (lower(a[i]) != lower(b[i])) {
            return false;
        }
    }
    return true;
}

} // namespace

std::span<const unsigned char> find(std::string_view name) {
    // Only the first entryCount entries are searched, which leaves out the table's null final
    // entry.
    for (std::size_t i = 0; i < detail::entryCount; ++i) {
        const detail::Entry& e = detail::entries[i];
        if (sameName(name, e.name)) {
            return {e.data, e.size};
        }
    }
    return {};
}

} // namespace quorvane::assets
