/*
 * Writes and reads a record as the letters of its true fields, in the fixed order of one table.
 */
#include "game/input_record.h"

#include <array>
#include <utility>

namespace quorvane {

namespace {

// This order is both the order recordText writes letters in and the only order parseRecord
// accepts.
constexpr std::array<std::pair<char, bool PlayerCommand::*>, 6> letters{{
    {'U', &PlayerCommand::up},
    {'D', &PlayerCommand::down},
    {'L', &PlayerCommand::left},
    {'R', &PlayerCommand::right},
    {'B', &PlayerCommand::bomb},
    {'V', &PlayerCommand::verticalFirst},
}};

} // namespace

std::string recordText(const PlayerCommand& record) {
    std::string text;
    for (const auto& [letter, field] : letters)
        if (record.*field)
            text += letter;
    // An all-false record gives "-" rather than an empty string, which parseRecord rejects.
    return text.empty() ? "-" : text;
}

std::optional<PlayerCommand> parseRecord(std::string_view text) {
    if (text == "-")
        return PlayerCommand{};
    if (text.empty())
        return std::nullopt;
    PlayerCommand record;
    std::size_t next = 0; // the first letter still allowed
    for (const char ch : text) {
        // next only moves forward, so for "RU" R is found at index 3, the search for U then starts
        // at 4 and runs off the end; "UU" fails the same way.
        while (next < letters.size() && letters[next].first != ch)
            ++next;
        if (next == letters.size())
            return std::nullopt; // not a letter of the record, repeated, or out of order
        record.*letters[next].second = true;
        ++next;
    }
    return record;
}

} // namespace quorvane
