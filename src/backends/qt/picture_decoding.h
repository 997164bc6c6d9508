#pragma once
// Which decoder may read a picture's bytes, and whether its declared size may be decoded at
// all: the rules every Qt control that shows a picture from outside follows.

#include <QByteArray>
#include <QImage>

#include "text/text.h"

namespace plakaru::platform::qt {

// Qt's name for the decoder of the picture the bytes' signature names ("gif", "jpeg", "png");
// empty for any other bytes, which no decoder sees.
QByteArray DecoderFor(const Bytes& bytes);

// True when the bytes declare a size a control may decode, read before any decoder runs.
bool SafeToDecode(const Bytes& bytes);

// The first frame of the picture, read by its own decoder only; a null image when the bytes
// are no picture a control may decode.
QImage FirstFrame(const Bytes& bytes);

}  // namespace plakaru::platform::qt
