#pragma once

#include <optional>

#include "platform/context.h"

namespace plakaru::picture {

// The catalogue row of the template chosen in 组合框1 (item k belongs to row k - 1). Empty when
// the placeholder or nothing is chosen, or the item has no row in the list.
std::optional<int> ChosenTemplateRow(const platform::Form& form);

// Selection handler of 组合框1: points the browser at the chosen template's page and records
// the address that the polling compares against.
void ChooseTemplate(Context& ctx);

}  // namespace plakaru::picture
