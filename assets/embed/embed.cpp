// Build-time helper: turns asset files into a C++ source file of byte arrays and a name table
// (see assets/embedded.h). Usage: quorvane_embed OUTPUT.cpp FILE...
// Each asset is named after its file name without the extension; two files whose names differ
// only in case are refused, since the game looks names up without regard to case.
#include <algorithm>
#include <cctype>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace {

std::string lowered(std::string s) {
    std::transform(s.begin(), s.end(), s.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return s;
}

// Bytes as a string literal: printable characters stand for themselves, everything else is a
// three-digit octal escape (never longer, so a following digit cannot join it). String literals
// compile far faster than brace lists of numbers.
void writeLiteral(std::ostream& out, const std::vector<unsigned char>& bytes) {
    const std::size_t perLine = 96;
    std::size_t column = 0;
    out << "    \"";
    for (unsigned char b : bytes) {
        if (b == '"' || b == '\\') {
            out << '\\' << static_cast<char>(b);
            column += 2;
        } else if (b >= 0x20 && b < 0x7f && b != '?') {
            out << static_cast<char>(b);
            column += 1;
        } else {
            char buf[5];
            std::snprintf(buf, sizeof buf, "\\%03o", b);
            out << buf;
            column += 4;
        }
        if (column >= perLine) {
            out << "\"\n    \"";
            column = 0;
        }
    }
    out << "\"";
}

} // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::cerr << "usage: quorvane_embed OUTPUT.cpp FILE...\n";
        return 2;
    }
    std::vector<std::filesystem::path> files(argv + 2, argv + argc);
    std::sort(files.begin(), files.end(), [](const auto& a, const auto& b) {
        return a.filename().string() < b.filename().string();
    });

    std::ostringstream out;
    out << "// Written by quorvane_embed at build time; do not edit.\n"
        << "#include \"assets/embedded.h\"\n\nnamespace quorvane::assets::detail {\n\nnamespace "
           "{\n\n";

    std::set<std::string> seen;
    std::vector<std::pair<std::string, std::size_t>> table;
    for (std::size_t i = 0; i < files.size(); ++i) {
        const std::string name = files[i].stem().string();
        if (!seen.insert(lowered(name)).second) {
            std::cerr << "quorvane_embed: two assets named " << name << " (names ignore case)\n";
            return 1;
        }
        std::ifstream in(files[i], std::ios::binary);
        if (!in) {
            std::cerr << "quorvane_embed: cannot read " << files[i] << "\n";
            return 1;
        }
        std::vector<unsigned char> bytes((std::istreambuf_iterator<char>(in)),
                                         std::istreambuf_iterator<char>());
        out << "// " << files[i].filename().string() << ", " << bytes.size() << " bytes\n"
            << "const unsigned char data" << i << "[] =\n";
        writeLiteral(out, bytes);
        out << ";\n\n";
        table.emplace_back(name, bytes.size());
    }

    out << "} // namespace\n\nconst Entry entries[] = {\n";
    for (std::size_t i = 0; i < table.size(); ++i) {
        out << "    {\"" << table[i].first << "\", data" << i << ", " << table[i].second << "u},\n";
    }
    // A table needs at least one element; the count below leaves this one out.
    out << "    {nullptr, nullptr, 0u},\n};\n\nconst std::size_t entryCount = " << table.size()
        << "u;\n\n} // namespace quorvane::assets::detail\n";

    // Rewrite the output only when it changes, so an unchanged asset set compiles nothing.
    const std::string text = out.str();
    {
        std::ifstream old(argv[1], std::ios::binary);
        if (old) {
            std::string previous((std::istreambuf_iterator<char>(old)),
                                 std::istreambuf_iterator<char>());
            if (previous == text) {
                return 0;
            }
        }
    }
    std::ofstream result(argv[1], std::ios::binary | std::ios::trunc);
    result << text;
    if (!result) {
        std::cerr << "quorvane_embed: cannot write " << argv[1] << "\n";
        return 1;
    }
    return 0;
}
