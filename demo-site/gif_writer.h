#pragma once
// GIF files from painted frames, encoded by giflib. Qt reads GIFs but cannot write them.

#include <QByteArray>
#include <QImage>
#include <QList>

namespace plakaru::demosite {

struct GifAnimation {
    QList<QImage> frames;  // all of the same size
    int delayCentiseconds = 0;
    bool loopForever = false;  // adds the looping extension browsers honour
};

// The GIF file, or empty bytes when it cannot be encoded. Frames with at most 256 colours
// keep their exact colours; others are reduced to a fixed dithered palette.
QByteArray EncodeGif(const GifAnimation& animation);

}  // namespace plakaru::demosite
