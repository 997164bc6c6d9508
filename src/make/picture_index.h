#pragma once
// The index plakaru-make writes beside a batch's pictures, index.tsv: one row per picture with
// its file name, its template's title and its four lines (UTF-8, tab-separated, a header row
// first), so the words of every picture travel with it, as alt text where it is posted.

#include <array>
#include <string>
#include <vector>

namespace plakaru::make {

inline constexpr char kIndexFileName[] = "index.tsv";

struct IndexRow {
    std::string file;   // the picture's file name in the folder (UTF-8)
    std::string title;  // the template's title (UTF-8)
    std::array<std::string, 4> lines;
};

// The index's text: the header, then the rows of `earlier` (the index found in the folder)
// whose file no row of `made` names, then `made`. A tab or line break inside a cell becomes a
// blank, so every row stays one line of six cells.
std::string IndexText(const std::string& earlier, const std::vector<IndexRow>& made);

}  // namespace plakaru::make
