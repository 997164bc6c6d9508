// Build tool: packs a skin source (text) into skin data (the .SHE format of skin_format.h).
//
//   skin_pack <source> <output>
//
// The source holds one "key = value" per line; blank lines and lines starting with '#' are
// skipped. The skin must be a complete, valid scheme (skin_scheme.h), so a mistake in the
// source fails the build instead of the program's start.

#include <fstream>
#include <iostream>
#include <sstream>
#include <string>

#include "skin/skin_format.h"
#include "skin/skin_scheme.h"

namespace {

using plakaru::skin::Entries;

std::string Trim(const std::string& text) {
    const auto first = text.find_first_not_of(" \t\r");
    if (first == std::string::npos) return {};
    return text.substr(first, text.find_last_not_of(" \t\r") - first + 1);
}

bool ParseSource(std::istream& in, Entries& entries) {
    std::string line;
    for (int number = 1; std::getline(in, line); ++number) {
        line = Trim(line);
        if (line.empty() || line[0] == '#') continue;
        const auto equals = line.find('=');
        if (equals == std::string::npos) {
            std::cerr << "skin_pack: line " << number << " has no '='\n";
            return false;
        }
        entries.push_back({Trim(line.substr(0, equals)), Trim(line.substr(equals + 1))});
    }
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::cerr << "usage: skin_pack <source> <output>\n";
        return 2;
    }
    std::ifstream source(argv[1]);
    Entries entries;
    if (!source || !ParseSource(source, entries)) {
        std::cerr << "skin_pack: cannot read " << argv[1] << '\n';
        return 1;
    }
    if (!plakaru::skin::ReadScheme(entries)) {
        std::cerr << "skin_pack: " << argv[1] << " is not a complete, valid skin scheme\n";
        return 1;
    }
    const auto encoded = plakaru::skin::Encode(entries);
    std::ofstream output(argv[2], std::ios::binary | std::ios::trunc);
    output << encoded.data;
    if (encoded.error != plakaru::skin::FormatError::None || !output.flush()) {
        std::cerr << "skin_pack: cannot write " << argv[2] << '\n';
        return 1;
    }
    return 0;
}
