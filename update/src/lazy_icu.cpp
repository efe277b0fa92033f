#include "update/src/lazy_libraries.h"

#include <unicode/uchar.h>
#include <unicode/uvernum.h>

#include <dlfcn.h>
#include <mutex>

namespace quorvane::update::lazy {

namespace {

#define QUORVANE_TEXT(x) #x
#define QUORVANE_EXPANDED_TEXT(x) QUORVANE_TEXT(x)

// ICU's library by its soname, the version the headers come from; it names its functions
// with that version (u_charType_72), as the header's renaming macro gives.
constexpr const char* icuLibrary = "libicuuc.so." U_ICU_VERSION_SHORT;
constexpr const char* charTypeSymbol = QUORVANE_EXPANDED_TEXT(u_charType);

using CharType = std::int8_t (*)(UChar32);

CharType loadCharType() {
    void* library = ::dlopen(icuLibrary, RTLD_NOW | RTLD_LOCAL);
    if (!library)
        return nullptr;
    return reinterpret_cast<CharType>(::dlsym(library, charTypeSymbol));
}

} // namespace

std::optional<std::int8_t> charType(UChar32 c) {
    static std::once_flag once;
    static CharType function = nullptr;
    std::call_once(once, [] { function = loadCharType(); });
    if (!function)
        return std::nullopt;
    return function(c);
}

} // namespace quorvane::update::lazy
