#include "make/picture_index.h"

#include <algorithm>
#include <set>
#include <sstream>

namespace plakaru::make {

namespace {

constexpr char kHeader[] = "file\ttemplate\tline1\tline2\tline3\tline4";

std::string Cell(std::string text) {
    std::replace_if(
        text.begin(), text.end(), [](char c) { return c == '\t' || c == '\n' || c == '\r'; }, ' ');
    return text;
}

std::string Row(const IndexRow& row) {
    std::string line = Cell(row.file) + '\t' + Cell(row.title);
    for (const std::string& text : row.lines) line += '\t' + Cell(text);
    return line;
}

}  // namespace

std::string IndexText(const std::string& earlier, const std::vector<IndexRow>& made) {
    std::set<std::string> remade;
    for (const IndexRow& row : made) remade.insert(Cell(row.file));
    std::string text = std::string(kHeader) + '\n';
    std::istringstream lines(earlier);
    for (std::string line; std::getline(lines, line);) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (line.empty() || line == kHeader) continue;
        if (remade.contains(line.substr(0, line.find('\t')))) continue;
        text += line + '\n';
    }
    for (const IndexRow& row : made) text += Row(row) + '\n';
    return text;
}

}  // namespace plakaru::make
