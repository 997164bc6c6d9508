#pragma once
// What a picture leaves the program with, by drag and by "复制图片": its file (see
// handed_files.h) as a file list, the frame shown as an image, and a GIF's own bytes under
// "image/gif", so a target that understands it gets the animation.

#include <QImage>

#include "text/text.h"

class QMimeData;

namespace plakaru::platform::qt {

struct HandedPicture {
    Bytes bytes;    // exactly the picture's
    QImage frame;   // the frame shown now
    Text fileName;  // GBK, extension included; empty: no file goes with it
};

// Where the data goes: a drag carries the file as a file list; the clipboard also says it is a
// copy, in the form the GNOME file manager and the programs that follow it paste files from.
enum class HandedTo { Drag, Clipboard };

// The data for one handing-on; owned by the caller (Qt's drag or clipboard takes it). The file
// is written into our cache now; when it cannot be, the image goes without it.
QMimeData* HandedPictureData(const HandedPicture& picture, HandedTo to);

}  // namespace plakaru::platform::qt
