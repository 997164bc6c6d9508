#pragma once

#include "platform/context.h"

namespace plakaru::picture {

// Click handler of 按钮3: writes the picture held by 图片框1 into the program's folder as
// 【title】.gif, named after the chosen template, and tells the user how that went. A file of
// that name holding another picture is kept: the picture goes to 【title】(2).gif, (3), …, and
// the box names the file; the same picture saved again changes nothing. A box that holds no
// GIF, JPEG or PNG writes nothing and says why no picture came, or what to do first. A failed
// write names the folder and the system's reason, and points to 另存为…. Pressed while a make or
// a read is under way, it waits for the picture they bring (SaveWhenWorkEnds).
void SavePicture(Context& ctx);

// Called at the end of every make and read of the main picture, after it has counted itself
// off: once none is under way any more, a 保存 pressed meanwhile saves what they brought.
void SaveWhenWorkEnds(Context& ctx);

// True when the bytes are a picture that can be saved: a GIF, a JPEG or a PNG.
bool HoldsPicture(const Bytes& bytes);

// "另存为…" in 图片框1's menu: offers the picture under the chosen template's title with the
// extension of its real format in the platform's save dialog, writes the bytes unchanged where
// the user chose, replacing a file there atomically, and tells the user how that went in the
// box 保存 uses. A cancelled dialog, or a box without bytes, does nothing.
void SavePictureAs(Context& ctx);

}  // namespace plakaru::picture
