/*
 * Reads a settings text into Settings by walking the parsed TOML against a fixed schema,
 * collecting each problem as a "name:line: text" message. It also writes values back as TOML text
 * and edits one value inside an existing settings text. parseSettings parses with toml++ and hands
 * the root to readTable, which recurses through fileSchema; each Reader either sets one Settings
 * field or records a problem through keepDefault and leaves the field untouched. Recent games are
 * checked with readRecentGame and merged with withRecentGame, which compares the endpoints
 * net::parseJoinTarget gives. withValue tries a text edit first, checks it with onlyThatChanged,
 * and otherwise writes the whole document anew.
 */
#include "settings/settings.h"

#include "net/join_code.h"
#include "text/shown_text.h"

#include <toml++/toml.h>

#include <algorithm>
#include <functional>
#include <sstream>
#include <utility>

namespace quorvane::settings {

namespace {

// The problems found, each with the line it is about.
class Problems {
  public:
    // Only the view is kept, so the text it names must outlive this object; parseSettings passes
    // its own argument, which does.
    explicit Problems(std::string_view name) : name_(name) {}

    void add(std::uint32_t line, std::string text) {
        std::string where(name_);
        if (line > 0) {
            where += ':';
            where += std::to_string(line);
        }
        where += ": ";
        where += text;
        found_.emplace_back(line, std::move(where));
    }

    // The smallest line any problem is about; 0 when none is.
    std::uint32_t firstLine() const {
        std::uint32_t first = 0;
        for (const auto& [line, text] : found_)
            if (line > 0 && (first == 0 || line < first))
                first = line;
        return first;
    }

    std::vector<std::string> lines() {
        std::stable_sort(found_.begin(), found_.end(),
                         [](const auto& a, const auto& b) { return a.first < b.first; });
        std::vector<std::string> out;
        for (auto& [line, text] : found_)
            out.push_back(std::move(text));
        return out;
    }

  private:
    std::string_view name_;
    std::vector<std::pair<std::uint32_t, std::string>> found_;
};

// Names and text from the file as the messages show them: cut, and escaped so that a file
// cannot flood standard error or reach the terminal with control sequences.
constexpr std::size_t shownNameBytes = 60;
// Caps, in bytes, handed to shownText for a quoted string value and for the parser's own
// description of an error.
constexpr std::size_t shownValueBytes = 40;
constexpr std::size_t shownReasonBytes = 200;

std::string shownName(std::string_view name) {
    return shownText(name, shownNameBytes);
}

// The key's line as toml++ records it; Problems treats 0 as no line.
std::uint32_t lineOf(const toml::key& key) {
    return key.source().begin.line;
}

// The value as the file writes it, for the messages.
std::string shown(const toml::node& node) {
    // visit calls the lambda with the node's concrete type. Tables and lists are only named, so a
    // message stays one short line; strings are quoted and cut; numbers, booleans and dates go
    // through toml++'s stream output.
    std::ostringstream out;
    node.visit([&out](const auto& v) {
        if constexpr (toml::is_table<decltype(v)>)
            out << "a table";
        else if constexpr (toml::is_string<decltype(v)>)
            out << '"' << shownText(v.get(), shownValueBytes) << '"';
        else if constexpr (toml::is_array<decltype(v)>)
            out << "a list";
        else
            out << v;
    });
    return out.str();
}

// One entry of the file: where it is, its dotted name, its value.
struct Entry {
    // Entry holds references into the parsed table, so it is only valid while readTable runs over
    // that table.
    const toml::key& key;
    std::string name;
    const toml::node& node;
};

using Reader = std::function<void(const Entry&, Settings&, Problems&)>;

// Example message: "window.scale must be a whole number from 1 to 8, not 20; the default is kept".
// No Settings field is written, so the default stays.
void keepDefault(const Entry& e, Problems& problems, const std::string& wanted) {
    problems.add(lineOf(e.key), shownName(e.name) + " must be " + wanted + ", not " +
                                    shown(e.node) + "; the default is kept");
}

// value_exact<int64_t> takes only TOML integers, so 3.0 or "3" fails. The range is checked on the
// 64-bit value before narrowing to int, so a huge number is reported instead of wrapping. high ==
// INT32_MAX picks the open-ended wording used for replays.keep.
Reader wholeNumber(int low, int high, std::function<void(Settings&, int)> set) {
    return [=](const Entry& e, Settings& s, Problems& problems) {
        const auto value = e.node.value_exact<std::int64_t>();
        if (!value || *value < low || *value > high) {
            keepDefault(e, problems,
                        high == INT32_MAX ? "a whole number from " + std::to_string(low) + " on"
                                          : "a whole number from " + std::to_string(low) + " to " +
                                                std::to_string(high));
            return;
        }
        set(s, static_cast<int>(*value));
    };
}

// A whole number of ticks, or "auto".
Reader inputDelay() {
    // The word "auto" is tried first. Any other string then fails value_exact<int64_t> and is
    // reported like an out-of-range number.
    return [](const Entry& e, Settings& s, Problems& problems) {
        if (const auto text = e.node.value_exact<std::string>(); text && *text == "auto") {
            s.inputDelay = autoInputDelay;
            return;
        }
        const auto value = e.node.value_exact<std::int64_t>();
        if (!value || *value < 0 || *value > maxInputDelay) {
            keepDefault(e, problems,
                        "\"auto\" or a whole number from 0 to " + std::to_string(maxInputDelay));
            return;
        }
        s.inputDelay = static_cast<int>(*value);
    };
}

// The games last joined: a list of texts, each checked on its own; a bad one is left out and
// the rest kept, up to maxRecentGames.
Reader recentGames() {
    // A value that is not a list is reported once and the default list stays. Inside a list, each
    // item is judged on its own.
    return [](const Entry& e, Settings& s, Problems& problems) {
        const toml::array* list = e.node.as_array();
        if (!list) {
            keepDefault(e, problems, "a list of join codes or addresses");
            return;
        }
        std::vector<std::string> kept;
        int index = 0;
        for (const toml::node& item : *list) {
            // The index counts every item, bad ones too, so "online.recent[2]" names the item's
            // real position in the file.
            const std::string where = shownName(e.name) + "[" + std::to_string(index++) + "]";
            const std::uint32_t line =
                item.source().begin.line > 0 ? item.source().begin.line : lineOf(e.key);
            const auto text = item.value_exact<std::string>();
            if (!text || !readRecentGame(*text)) {
                problems.add(line, where +
                                       " must be a join code or an address (a game found on the "
                                       "network: its name, then the address in brackets), not " +
                                       shown(item) + "; it is left out");
                continue;
            }
            // The cap is checked after validity, so a bad item past the limit is still reported as
            // bad. The break stops both reading and reporting the items after it.
            if (kept.size() >= maxRecentGames) {
                problems.add(line, where + ": only the first " + std::to_string(maxRecentGames) +
                                       " games are kept; the rest are left out");
                break;
            }
            // kept holds valid, mutually distinct entries and has at most four here, so
            // withRecentGame erases at most one entry and never trims. An unchanged size therefore
            // means the new text reaches the same game as an earlier entry. In that case before is
            // restored, so the earlier one keeps its place and the new one is dropped.
            const std::vector<std::string> before = kept;
            kept = withRecentGame(std::move(kept), *text);
            // withRecentGame puts the newest first: read in order, each goes to the back.
            std::rotate(kept.begin(), kept.begin() + 1, kept.end());
            if (kept.size() == before.size()) {
                kept = before;
                problems.add(line,
                             where + " reaches the same game as one before it; it is left out");
            }
        }
        // The checked list replaces the default whole, even when every item was left out.
        s.recentGames = std::move(kept);
    };
}

// Only TOML booleans are taken; "yes" or 1 keep the default.
Reader yesOrNo(std::function<void(Settings&, bool)> set) {
    return [=](const Entry& e, Settings& s, Problems& problems) {
        const auto value = e.node.value_exact<bool>();
        if (!value) {
            keepDefault(e, problems, "true or false");
            return;
        }
        set(s, *value);
    };
}

// One string or a list of strings. A list with any non-string item, an empty list, or any empty
// name rejects the whole entry, and that control's keys stay as before.
Reader keyNames(int player, int control) {
    return [=](const Entry& e, Settings& s, Problems& problems) {
        std::vector<std::string> names;
        bool good = true;
        if (const auto one = e.node.value_exact<std::string>()) {
            names.push_back(*one);
        } else if (const toml::array* list = e.node.as_array()) {
            for (const toml::node& item : *list) {
                const auto name = item.value_exact<std::string>();
                if (!name) {
                    good = false;
                    break;
                }
                names.push_back(*name);
            }
        } else {
            good = false;
        }
        if (good && !names.empty() &&
            std::none_of(names.begin(), names.end(), [](const auto& n) { return n.empty(); })) {
            // player and control come from playerKeys: 0 or 1, and an index into controlNames.
            s.keys[player][control] = std::move(names);
            return;
        }
        keepDefault(e, problems, "a key's name or a list of key names");
    };
}

// Any string is taken, including the empty one, which Settings reads as no pad fixed to that
// player.
Reader padName(int player) {
    return [=](const Entry& e, Settings& s, Problems& problems) {
        const auto name = e.node.value_exact<std::string>();
        if (!name) {
            keepDefault(e, problems, "a pad's name or GUID");
            return;
        }
        s.pads[player] = *name;
    };
}

// A value named by one of a few words: `named` gives the value a word stands for, or nothing;
// `wanted` lists the words for the message.
template <typename T>
Reader oneOf(std::optional<T> (*named)(std::string_view), std::string wanted,
             std::function<void(Settings&, T)> set) {
    // Both a non-string value and an unknown word end in keepDefault, with `wanted` listing the
    // accepted words.
    return [=](const Entry& e, Settings& s, Problems& problems) {
        const auto word = e.node.value_exact<std::string>();
        if (const std::optional<T> value = word ? named(*word) : std::nullopt) {
            set(s, *value);
            return;
        }
        keepDefault(e, problems, wanted);
    };
}

// A table of the file and what it may hold: plain entries, and tables within it.
struct Schema {
    // Entry names are matched before table names in readTable. Each inner table carries its own
    // Schema, so paths nest to any depth.
    std::vector<std::pair<std::string_view, Reader>> entries;
    std::vector<std::pair<std::string_view, Schema>> tables;
};

// One entry per name in controlNames, each reader bound to this player and that control's index.
Schema playerKeys(int player) {
    Schema keys;
    for (int c = 0; c < controlCount; ++c)
        keys.entries.emplace_back(controlNames[c], keyNames(player, c));
    return keys;
}

const Schema& fileSchema() {
    // The static is built once, on the first call. The root has no plain entries, so any top-level
    // key outside these tables is reported as unknown; "keys" holds only tables.
    static const Schema schema{
        {},
        {
            {"game",
             {{{"language", oneOf<Language>(languageOfCode, "\"ru\" or \"en\"",
                                            [](Settings& s, Language v) { s.language = v; })}},
              {}}},
            {"window",
             {{{"scale", wholeNumber(minScale, maxScale, [](Settings& s, int v) { s.scale = v; })},
               {"fullscreen", yesOrNo([](Settings& s, bool v) { s.fullscreen = v; })},
               {"fit", oneOf<WindowFit>(windowFitNamed, "\"sharp\" or \"whole\"",
                                        [](Settings& s, WindowFit v) { s.fit = v; })}},
              {}}},
            {"sound",
             {{{"volume", wholeNumber(0, maxVolume, [](Settings& s, int v) { s.volume = v; })},
               {"mute", yesOrNo([](Settings& s, bool v) { s.mute = v; })}},
              {}}},
            {"update", {{{"check", yesOrNo([](Settings& s, bool v) { s.updateCheck = v; })}}, {}}},
            {"keys", {{}, {{"player1", playerKeys(0)}, {"player2", playerKeys(1)}}}},
            {"pads", {{{"player1", padName(0)}, {"player2", padName(1)}}, {}}},
            {"replays",
             {{{"keep", wholeNumber(0, INT32_MAX, [](Settings& s, int v) { s.replaysKeep = v; })}},
              {}}},
            {"computer",
             {{{"level",
                oneOf<ComputerLevel>(computerLevelNamed, "\"easy\", \"normal\" or \"hard\"",
                                     [](Settings& s, ComputerLevel v) { s.computerLevel = v; })},
               {"player2", yesOrNo([](Settings& s, bool v) { s.computerPlays = v; })}},
              {}}},
            {"online", {{{"input_delay", inputDelay()}, {"recent", recentGames()}}, {}}},
        }};
    return schema;
}

// prefix is the dotted path so far, ending in a dot, so a key up under keys.player1 is reported as
// "keys.player1.up". An unknown key or a table name given a non-table value is reported, and
// reading carries on with the next key.
void readTable(const toml::table& table, const Schema& schema, const std::string& prefix,
               Settings& s, Problems& problems) {
    for (const auto& [key, node] : table) {
        const std::string name = prefix + std::string(key.str());
        const auto entry = std::find_if(schema.entries.begin(), schema.entries.end(),
                                        [&](const auto& e) { return e.first == key.str(); });
        if (entry != schema.entries.end()) {
            entry->second(Entry{key, name, node}, s, problems);
            continue;
        }
        const auto inner = std::find_if(schema.tables.begin(), schema.tables.end(),
                                        [&](const auto& t) { return t.first == key.str(); });
        if (inner == schema.tables.end()) {
            problems.add(lineOf(key), "unknown entry '" + shownName(name) + "', ignored");
            continue;
        }
        if (const toml::table* t = node.as_table())
            readTable(*t, inner->second, name + ".", s, problems);
        else
            problems.add(lineOf(key), std::string("'") + shownName(name) +
                                          "' must be a table, not " + shown(node) +
                                          "; its defaults are kept");
    }
}

} // namespace

// When toml::parse throws, readTable never runs, so every setting keeps its default. parsed =
// false then tells the caller not to write over the file, and one problem carries the parser's
// line and reason.
Loaded parseSettings(std::string_view text, std::string_view name) {
    Loaded loaded;
    Problems problems(name);
    try {
        const toml::table root = toml::parse(text, name);
        readTable(root, fileSchema(), "", loaded.settings, problems);
    } catch (const toml::parse_error& e) {
        loaded.parsed = false;
        problems.add(e.source().begin.line,
                     "this line cannot be read (" + shownText(e.description(), shownReasonBytes) +
                         "): playing with the default settings, and the file is left as it is");
    }
    loaded.firstProblemLine = problems.firstLine();
    loaded.problems = problems.lines();
    return loaded;
}

namespace {

// Both lookups below share this table, so the name written and the name read for each level always
// agree.
constexpr std::pair<std::string_view, ComputerLevel> computerLevels[] = {
    {"easy", ComputerLevel::easy},
    {"normal", ComputerLevel::normal},
    {"hard", ComputerLevel::hard}};

} // namespace

namespace {

// Where an entry's text takes a joiner: nothing when it takes none.
std::optional<net::Endpoint> reachedBy(const RecentGame& game) {
    // Two entries count as the same game when these optional endpoints are equal; nothing means no
    // joiner can take the target.
    return net::parseJoinTarget(game.target).endpoint;
}

} // namespace

// Rejects empty text, text over maxRecentGameText bytes, and any byte below 0x20 or DEL anywhere,
// the name included. Bytes from 0x80 up pass, so a name may be UTF-8.
std::optional<RecentGame> readRecentGame(std::string_view entry) {
    if (entry.empty() || entry.size() > maxRecentGameText ||
        std::any_of(entry.begin(), entry.end(),
                    [](char c) { return static_cast<unsigned char>(c) < 0x20 || c == 0x7F; }))
        return std::nullopt;
    RecentGame game;
    game.target = std::string(entry);
    // "NAME (TARGET)": an address or a code never holds brackets.
    if (const std::size_t open = entry.rfind(" (");
        open != std::string_view::npos && entry.back() == ')' && open > 0) {
        game.name = std::string(entry.substr(0, open));
        game.target = std::string(entry.substr(open + 2, entry.size() - open - 3));
    }
    // Example: "kitchen ()" leaves an empty target and "kitchen ( x)" a target starting with a
    // space; both are rejected.
    if (game.target.empty() || game.target.front() == ' ' || game.target.back() == ' ' ||
        !reachedBy(game))
        return std::nullopt;
    return game;
}

// For a game readRecentGame produced, this rebuilds the text it read.
std::string recentGameEntry(const RecentGame& game) {
    return game.name.empty() ? game.target : game.name + " (" + game.target + ")";
}

// An invalid entry returns the list untouched. Otherwise every old entry is read again and erased
// when it is invalid or reaches the same endpoint. The new entry goes first, and resize drops the
// oldest ones beyond maxRecentGames from the back.
std::vector<std::string> withRecentGame(std::vector<std::string> list, const std::string& entry) {
    const std::optional<RecentGame> added = readRecentGame(entry);
    if (!added)
        return list;
    const std::optional<net::Endpoint> reaches = reachedBy(*added);
    std::erase_if(list, [&](const std::string& old) {
        const std::optional<RecentGame> game = readRecentGame(old);
        return !game || reachedBy(*game) == reaches;
    });
    list.insert(list.begin(), entry);
    if (list.size() > maxRecentGames)
        list.resize(maxRecentGames);
    return list;
}

// A value not in computerLevels, such as one cast from an out-of-range number, is written as
// "normal".
std::string_view computerLevelName(ComputerLevel level) {
    for (const auto& [name, each] : computerLevels)
        if (each == level)
            return name;
    return "normal";
}

std::optional<ComputerLevel> computerLevelNamed(std::string_view name) {
    for (const auto& [each, level] : computerLevels)
        if (each == name)
            return level;
    return std::nullopt;
}

// Anything other than whole is written as "sharp".
std::string_view windowFitName(WindowFit fit) {
    return fit == WindowFit::whole ? "whole" : "sharp";
}

std::optional<WindowFit> windowFitNamed(std::string_view name) {
    if (name == "sharp")
        return WindowFit::sharp;
    if (name == "whole")
        return WindowFit::whole;
    return std::nullopt;
}

std::string tomlValue(int value) {
    return std::to_string(value);
}

// autoInputDelay (-1) is written as the quoted word, which inputDelay() reads back as auto.
std::string inputDelayValue(int ticks) {
    return ticks == autoInputDelay ? "\"auto\"" : tomlValue(ticks);
}

std::string tomlValue(bool value) {
    return value ? "true" : "false";
}

std::string tomlValue(ComputerLevel level) {
    return '"' + std::string(computerLevelName(level)) + '"';
}

// The name goes through the text overload, so it is quoted and escaped like any string.
std::string tomlValue(WindowFit fit) {
    return tomlValue(windowFitName(fit));
}

std::string tomlValue(Language language) {
    return tomlValue(languageCode(language));
}

namespace {

// The length of the well-formed UTF-8 character at the start of the text; 0 when the bytes
// there are not one (a stray continuation byte, a cut sequence, an overlong or surrogate form,
// past U+10FFFF).
std::size_t characterLength(std::string_view text) {
    // Only called with non-empty text, since tomlValue's loop stops at empty. Example results: E0
    // 80 80 decodes to 0, below 0x800, so it is overlong and gives 0; ED A0 80 is the surrogate
    // D800 and gives 0; F4 90 80 80 is 0x110000 and gives 0.
    const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
    const unsigned char lead = byte(0);
    std::size_t length = 0;
    char32_t code = 0;
    if (lead < 0x80)
        return 1;
    // Leads C0 and C1 would only start overlong two-byte forms, so they fall to the last branch
    // along with F5 to FF and bare continuation bytes.
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
        code = lead & 0x1F;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        code = lead & 0x0F;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        code = lead & 0x07;
    } else {
        return 0;
    }
    // A sequence cut off by the end of the text.
    if (text.size() < length)
        return 0;
    for (std::size_t i = 1; i < length; ++i) {
        if ((byte(i) & 0xC0) != 0x80)
            return 0;
        code = (code << 6) | (byte(i) & 0x3F);
    }
    const bool overlong = (length == 3 && code < 0x800) || (length == 4 && code < 0x10000);
    if (overlong || (code >= 0xD800 && code <= 0xDFFF) || code > 0x10FFFF)
        return 0;
    return length;
}

} // namespace

std::string tomlValue(std::string_view text) {
    std::string out("\"");
    while (!text.empty()) {
        const char c = text.front();
        const std::size_t length = characterLength(text);
        if (length == 0) {
            out += "\\uFFFD";
            text.remove_prefix(1);
            continue;
        }
        switch (c) {
        case '"':
            out += "\\\"";
            break;
        case '\\':
            out += "\\\\";
            break;
        case '\n':
            out += "\\n";
            break;
        case '\t':
            out += "\\t";
            break;
        case '\r':
            out += "\\r";
            break;
        default:
            if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) {
                static constexpr char hex[] = "0123456789ABCDEF";
                out += "\\u00";
                out += hex[(c >> 4) & 0xF];
                out += hex[c & 0xF];
            } else {
                out.append(text.substr(0, length));
            }
        }
        text.remove_prefix(length);
    }
    out += '"';
    return out;
}

// Without this overload, a string literal would convert to bool, a standard conversion that beats
// the user-defined one to string_view. A null pointer is written as "".
std::string tomlValue(const char* text) {
    return tomlValue(std::string_view(text ? text : ""));
}

// Example: {"Y", "Keypad +"} gives ["Y", "Keypad +"]; an empty vector gives [].
std::string tomlValue(const std::vector<std::string>& texts) {
    std::string out("[");
    for (std::size_t i = 0; i < texts.size(); ++i) {
        if (i > 0)
            out += ", ";
        out += tomlValue(std::string_view(texts[i]));
    }
    out += ']';
    return out;
}

namespace {

// The byte offset of a position (1-based line, 1-based column in code points) in the text;
// nothing when the text has no such position.
std::optional<std::size_t> offsetOf(std::string_view text, toml::source_position at) {
    // The line-feed check comes before each step, so a column one past a line's last character is
    // still found: it lands on that line's line feed.
    std::size_t offset = 0;
    for (std::uint32_t line = 1; line < at.line; ++line) {
        const std::size_t end = text.find('\n', offset);
        if (end == std::string_view::npos)
            return std::nullopt;
        offset = end + 1;
    }
    for (std::uint32_t column = 1; column < at.column; ++column) {
        if (offset >= text.size() || text[offset] == '\n')
            return std::nullopt;
        // Past one code point: its lead byte, then its continuation bytes.
        ++offset;
        while (offset < text.size() && (static_cast<unsigned char>(text[offset]) & 0xC0) == 0x80)
            ++offset;
    }
    return offset;
}

// True when the line of the text is the header of the table: "[name]", maybe with spaces
// and a comment.
bool isHeaderLine(std::string_view text, std::uint32_t line, std::string_view table) {
    // The recorded line must really be a "[table]" header for a new key to go right under it. A
    // "[[" array-of-tables header is refused. The bracketed name, trimmed, must equal the dotted
    // path exactly, so a header written with spaces around its dots does not match and withValue
    // goes by the rewrite.
    const auto start = offsetOf(text, {line, 1});
    if (!start)
        return false;
    std::string_view rest = text.substr(*start);
    rest = rest.substr(0, rest.find('\n'));
    // The end also drops '\r', so lines ending in CR LF still match.
    const auto trim = [](std::string_view s) {
        const auto first = s.find_first_not_of(" \t");
        if (first == std::string_view::npos)
            return std::string_view{};
        const auto last = s.find_last_not_of(" \t\r");
        return s.substr(first, last - first + 1);
    };
    rest = trim(rest);
    if (rest.empty() || rest.front() != '[' || rest.substr(0, 2) == "[[")
        return false;
    const auto close = rest.find(']');
    if (close == std::string_view::npos)
        return false;
    const std::string_view after = trim(rest.substr(close + 1));
    return trim(rest.substr(1, close - 1)) == table && (after.empty() || after.front() == '#');
}

// The end of the line (after its line feed) at the offset.
std::size_t endOfLine(std::string_view text, std::size_t offset) {
    const std::size_t end = text.find('\n', offset);
    return end == std::string_view::npos ? text.size() : end + 1;
}

// The names of a table's path: "keys.player1" is the table player1 within keys.
std::vector<std::string_view> pathParts(std::string_view table) {
    // Example: "keys.player1" gives {"keys", "player1"}; text without a dot gives one part, the
    // whole text.
    std::vector<std::string_view> parts;
    for (std::size_t start = 0;;) {
        const std::size_t dot = table.find('.', start);
        parts.push_back(table.substr(start, dot == std::string_view::npos ? dot : dot - start));
        if (dot == std::string_view::npos)
            return parts;
        start = dot + 1;
    }
}

// The node at a table's path; nothing when a part is missing or one before the last is not a
// table.
const toml::node* nodeAt(const toml::table& root, std::string_view table) {
    const toml::table* inside = &root;
    const toml::node* found = nullptr;
    for (const std::string_view part : pathParts(table)) {
        if (!inside)
            return nullptr;
        found = inside->get(part);
        if (!found)
            return nullptr;
        inside = found->as_table();
    }
    return found;
}

// The table at the path, made where it is missing; nothing when a value that is not a table
// stands in the way.
toml::table* tableMadeAt(toml::table& root, std::string_view table) {
    // Tables made before a non-table value stops the walk stay in root.
    toml::table* inside = &root;
    for (const std::string_view part : pathParts(table)) {
        if (!inside->contains(part))
            inside->insert(part, toml::table{});
        inside = inside->get(part)->as_table();
        if (!inside)
            return nullptr;
    }
    return inside;
}

// True when the new text reads as the old one with only table.key changed to value.
bool onlyThatChanged(const toml::table& before, std::string_view after, std::string_view table,
                     std::string_view key, std::string_view value) {
    // Table equality compares keys and values, not comments or source positions. An edit that put
    // the key under the wrong table, or disturbed anything else, fails here, as does text that no
    // longer parses.
    try {
        toml::table expected = before;
        toml::table got = toml::parse(after);
        const toml::table wanted = toml::parse(std::string(key) + " = " + std::string(value));
        toml::table* place = tableMadeAt(expected, table);
        if (!place)
            return false;
        place->insert_or_assign(key, *wanted.get(key));
        return got == expected;
    } catch (const toml::parse_error&) {
        return false;
    }
}

} // namespace

std::optional<std::string> withValue(std::string_view text, std::string_view table,
                                     std::string_view key, std::string_view value) {
    toml::table root;
    try {
        root = toml::parse(text);
    } catch (const toml::parse_error&) {
        return std::nullopt;
    }
    // value must be TOML value text, as the tomlValue functions give, and key a bare key.
    const toml::table wanted = toml::parse(std::string(key) + " = " + std::string(value));
    const toml::node* place = nodeAt(root, table);
    const toml::table* section = place ? place->as_table() : nullptr;
    // Compared as one-entry tables, so type and value must both match. When they do, the text
    // comes back unchanged.
    if (const toml::node* now = section ? section->get(key) : nullptr) {
        toml::table current;
        current.insert(key, *now);
        if (current == wanted)
            return std::string(text); // already so
    }
    std::string edited(text);
    // An in-place replace happens only for a plain value or a list that sits on one line; a value
    // over several lines goes by the rewrite.
    if (const toml::node* old = section ? section->get(key) : nullptr;
        old && (old->is_value() || old->is_array()) &&
        old->source().begin.line == old->source().end.line) {
        // The value (or a list on one line) where it stands.
        const auto from = offsetOf(text, old->source().begin);
        const auto to = offsetOf(text, old->source().end);
        if (from && to && *from < *to)
            edited.replace(*from, *to - *from, value);
    } else if (!old && section && !section->is_inline() &&
               isHeaderLine(text, section->source().begin.line, table)) {
        // A new line right under the table's header.
        if (const auto header = offsetOf(text, {section->source().begin.line, 1})) {
            const std::size_t at = endOfLine(text, *header);
            std::string line = std::string(key) + " = " + std::string(value) + "\n";
            // Example: "[sound]" with no final line feed and key mute gives "[sound]\nmute =
            // true\n".
            if (at == text.size() && !text.empty() && text.back() != '\n')
                line.insert(line.begin(), '\n');
            edited.insert(at, line);
        }
    } else if (!place) {
        // A new table at the end.
        if (!edited.empty() && edited.back() != '\n')
            edited += '\n';
        if (!edited.empty())
            edited += '\n';
        edited.append("[").append(table).append("]\n");
        edited.append(key).append(" = ").append(value).append("\n");
    }
    // A text edit is kept only when it changed something and reads back as exactly the one
    // assignment.
    if (edited != text && onlyThatChanged(root, edited, table, key, value))
        return edited;
    // Anything the text edits above cannot place (an inline table, dotted keys, a value over
    // several lines): the whole document written anew, without its comments.
    toml::table whole = root;
    toml::table* target = tableMadeAt(whole, table);
    // A non-table value on the path leaves no place for the key.
    if (!target)
        return std::nullopt;
    target->insert_or_assign(key, *wanted.get(key));
    std::ostringstream out;
    // toml++'s stream output writes the whole table as TOML, so every comment and the original
    // spacing are lost.
    out << whole << '\n';
    return out.str();
}

} // namespace quorvane::settings
