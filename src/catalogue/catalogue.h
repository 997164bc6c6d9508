#pragma once
// The template catalogue: fetched from the program's own web site into the hidden report list
// `超级列表框1` (its only store), the combo box `组合框1` and the count label.

#include <vector>

#include "platform/context.h"
#include "platform/form.h"

namespace plakaru::catalogue {

// The catalogue's only store, and the combo box the user chooses from. Combo item k (k >= 1)
// belongs to list row k - 1: choosing and saving read the chosen template back by that row.
inline constexpr platform::ControlRef kCatalogueList{kMainWindow, "超级列表框1"};
inline constexpr platform::ControlRef kTemplateCombo{kMainWindow, "组合框1"};

// Column indices of `kCatalogueList`.
inline constexpr int kColumnId = 0;
inline constexpr int kColumnTitle = 1;
inline constexpr int kColumnAddress = 2;

// One line of the catalogue page: the title before "---", the address between "---" and "----".
struct CatalogueEntry {
    Text title;  // without the 【】 the list shows around it
    Text address;
};

// The catalogue page's lines, in order, split at every CR LF.
std::vector<CatalogueEntry> ReadCatalogue(const Text& page);

// Where the catalogue page is on the program's own web site.
Text CatalogueAddress(const Settings& settings);

// Appends one row and one combo item per catalogue line, and shows the number of rows.
// Nothing is cleared first: a second load appends the catalogue again.
void LoadCatalogue(Context& ctx);

}  // namespace plakaru::catalogue
