#include "settings/settings.h"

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
constexpr std::size_t shownValueBytes = 40;
constexpr std::size_t shownReasonBytes = 200;

std::string shownName(std::string_view name) {
    return shownText(name, shownNameBytes);
}

std::uint32_t lineOf(const toml::key& key) {
    return key.source().begin.line;
}

// The value as the file writes it, for the messages.
std::string shown(const toml::node& node) {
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
    const toml::key& key;
    std::string name;
    const toml::node& node;
};

using Reader = std::function<void(const Entry&, Settings&, Problems&)>;

void keepDefault(const Entry& e, Problems& problems, const std::string& wanted) {
    problems.add(lineOf(e.key), shownName(e.name) + " must be " + wanted + ", not " +
                                    shown(e.node) + "; the default is kept");
}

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
            s.keys[player][control] = std::move(names);
            return;
        }
        keepDefault(e, problems, "a key's name or a list of key names");
    };
}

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
    return [=](const Entry& e, Settings& s, Problems& problems) {
        const auto word = e.node.value_exact<std::string>();
        if (const std::optional<T> value = word ? named(*word) : std::nullopt) {
            set(s, *value);
            return;
        }
        keepDefault(e, problems, wanted);
    };
}

std::optional<WindowFit> windowFitNamed(std::string_view name) {
    if (name == "sharp")
        return WindowFit::sharp;
    if (name == "whole")
        return WindowFit::whole;
    return std::nullopt;
}

// A table of the file and what it may hold: plain entries, and tables within it.
struct Schema {
    std::vector<std::pair<std::string_view, Reader>> entries;
    std::vector<std::pair<std::string_view, Schema>> tables;
};

Schema playerKeys(int player) {
    Schema keys;
    for (int c = 0; c < controlCount; ++c)
        keys.entries.emplace_back(controlNames[c], keyNames(player, c));
    return keys;
}

const Schema& fileSchema() {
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
            {"online",
             {{{"input_delay",
                wholeNumber(0, maxInputDelay, [](Settings& s, int v) { s.inputDelay = v; })}},
              {}}},
        }};
    return schema;
}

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

constexpr std::pair<std::string_view, ComputerLevel> computerLevels[] = {
    {"easy", ComputerLevel::easy},
    {"normal", ComputerLevel::normal},
    {"hard", ComputerLevel::hard}};

} // namespace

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

std::string tomlValue(int value) {
    return std::to_string(value);
}

std::string tomlValue(bool value) {
    return value ? "true" : "false";
}

std::string tomlValue(ComputerLevel level) {
    return '"' + std::string(computerLevelName(level)) + '"';
}

namespace {

// The byte offset of a position (1-based line, 1-based column in code points) in the text;
// nothing when the text has no such position.
std::optional<std::size_t> offsetOf(std::string_view text, toml::source_position at) {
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
    const auto start = offsetOf(text, {line, 1});
    if (!start)
        return false;
    std::string_view rest = text.substr(*start);
    rest = rest.substr(0, rest.find('\n'));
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

// True when the new text reads as the old one with only table.key changed to value.
bool onlyThatChanged(const toml::table& before, std::string_view after, std::string_view table,
                     std::string_view key, std::string_view value) {
    try {
        toml::table expected = before;
        toml::table got = toml::parse(after);
        const toml::table wanted = toml::parse(std::string(key) + " = " + std::string(value));
        if (!expected.contains(table))
            expected.insert(table, toml::table{});
        toml::table* place = expected[table].as_table();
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
    const toml::table wanted = toml::parse(std::string(key) + " = " + std::string(value));
    if (const toml::node* now = root[table][key].node()) {
        toml::table current;
        current.insert(key, *now);
        if (current == wanted)
            return std::string(text); // already so
    }
    std::string edited(text);
    const toml::node* place = root.get(table);
    const toml::table* section = place ? place->as_table() : nullptr;
    if (const toml::node* old = section ? section->get(key) : nullptr;
        old && old->is_value() && old->source().begin.line == old->source().end.line) {
        // The value where it stands.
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
    if (edited != text && onlyThatChanged(root, edited, table, key, value))
        return edited;
    // Anything the text edits above cannot place (an inline table, dotted keys, a value over
    // several lines): the whole document written anew, without its comments.
    toml::table whole = root;
    if (!whole.contains(table))
        whole.insert(table, toml::table{});
    toml::table* target = whole[table].as_table();
    if (!target)
        return std::nullopt;
    target->insert_or_assign(key, *wanted.get(key));
    std::ostringstream out;
    out << whole << '\n';
    return out.str();
}

} // namespace quorvane::settings
