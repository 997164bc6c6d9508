#pragma once
// The template catalogue: fetched from the program's own web site into the hidden report list
// `超级列表框1` (its only store), the combo box `组合框1` and the count label.

#include "platform/context.h"

namespace plakaru::catalogue {

// Column indices of the report list `超级列表框1`.
inline constexpr int kColumnId = 0;
inline constexpr int kColumnTitle = 1;
inline constexpr int kColumnAddress = 2;

// Appends one row and one combo item per catalogue line, and shows the number of rows.
// Nothing is cleared first: a second load appends the catalogue again.
void LoadCatalogue(Context& ctx);

}  // namespace plakaru::catalogue
