// Build tool: turns the UTF-8 table of the program's own texts into a header of GBK byte
// literals, so the core holds its texts in GBK without a converter at run time.
//
// usage: gbk_texts INPUT.tsv OUTPUT.h

#include <cstdio>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>

#include "platform/gbk_codec.h"

namespace {

std::string Unescape(const std::string& text) {
    std::string out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\\' && i + 1 < text.size() && (text[i + 1] == 'r' || text[i + 1] == 'n')) {
            out += text[i + 1] == 'r' ? '\r' : '\n';
            ++i;
        } else {
            out += text[i];
        }
    }
    return out;
}

std::string CLiteral(const std::string& bytes) {
    std::string out = "\"";
    char hex[8];
    for (unsigned char c : bytes) {
        std::snprintf(hex, sizeof hex, "\\x%02X", c);
        out += hex;
    }
    return out + "\"";
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::cerr << "usage: gbk_texts INPUT.tsv OUTPUT.h\n";
        return 2;
    }
    std::ifstream in(argv[1]);
    if (!in) {
        std::cerr << "gbk_texts: cannot read " << argv[1] << "\n";
        return 1;
    }
    std::ostringstream out;
    out << "#pragma once\n// Generated from system_texts.tsv by tools/gbk_texts.cpp. Do not edit.\n\n"
           "#include <string_view>\n\nnamespace plakaru::texts {\n\n";
    std::string line;
    int lineNumber = 0;
    while (std::getline(in, line)) {
        ++lineNumber;
        if (line.empty() || line[0] == '#') continue;
        const auto tab = line.find('\t');
        if (tab == std::string::npos) {
            std::cerr << argv[1] << ":" << lineNumber << ": expected NAME<TAB>TEXT\n";
            return 1;
        }
        const std::string name = line.substr(0, tab);
        const std::string utf8 = Unescape(line.substr(tab + 1));
        const std::string gbk = plakaru::platform::Utf8ToGbk(utf8);
        out << "// " << line.substr(tab + 1) << "\n"
            << "inline constexpr std::string_view " << name << "{" << CLiteral(gbk) << ", " << gbk.size()
            << "};\n";
    }
    out << "\n}  // namespace plakaru::texts\n";
    std::ofstream file(argv[2], std::ios::binary);
    file << out.str();
    return file ? 0 : 1;
}
