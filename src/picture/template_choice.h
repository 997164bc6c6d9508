#pragma once

#include <optional>

#include "platform/context.h"

namespace plakaru::picture {

// The catalogue row of the template chosen in 组合框1 (item k belongs to row k - 1). Empty when
// the placeholder or nothing is chosen, or the item has no row in the list.
std::optional<int> ChosenTemplateRow(const platform::Form& form);

// Selection handler of 组合框1: points the browser at the chosen template's page, records the
// address that the polling compares against, and puts the keyboard focus into 编辑框1.
void ChooseTemplate(Context& ctx);

// The same for a template chosen with the keyboard, which keeps the focus in 组合框1: the user
// goes on through the list with the arrow keys and hears each template's name there.
void ChooseTemplateByKeyboard(Context& ctx);

}  // namespace plakaru::picture
