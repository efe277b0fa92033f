// The game's pictures and sounds, compiled into the program as byte arrays.
#pragma once

#include <span>
#include <string_view>

namespace quorvane::assets {

// The bytes of an embedded asset found by its name without regard to case
// ("MENU", "menuramka", "kubokMaska", "icon", "clockfont", "sound1", ...), the name being the
// file name without its extension.
std::span<const unsigned char> find(std::string_view name); // empty span when there is none

} // namespace quorvane::assets
