#pragma once

#include "platform/context.h"

namespace plakaru::picture {

// Click handler of 按钮3: writes the picture held by 图片框1 into the program's folder as
// 【title】.gif, named after the chosen template, and tells the user how that went. A file of
// that name holding another picture is kept: the picture goes to 【title】(2).gif, (3), …, and
// the box names the file; the same picture saved again changes nothing. An empty picture box
// writes nothing and says what to do first.
void SavePicture(Context& ctx);

// "另存为…" in 图片框1's menu: offers the picture under the chosen template's title with the
// extension of its real format in the platform's save dialog, writes the bytes unchanged where
// the user chose, replacing a file there atomically, and tells the user how that went in the
// box 保存 uses. A cancelled dialog, or a box without bytes, does nothing.
void SavePictureAs(Context& ctx);

}  // namespace plakaru::picture
