#pragma once
// A thumbnail grid: pictures side by side in rows that wrap, each scaled down to fit the
// layout's thumbnail size, with its title (and a note, such as why it failed) under it.
// Double-click or Enter activates the current entry. An entry with a picture drags out as the
// picture box does (picture_drag.h), under the file name it was given.

#include <QListWidget>
#include <QSize>

#include "backends/qt/gbk_display.h"
#include "backends/qt/picture_drag.h"
#include "text/text.h"

namespace plakaru::platform::qt {

class ThumbnailGrid : public QListWidget {
public:
    ThumbnailGrid(QWidget* parent, QSize thumbnail);

    // Appends an entry with the title and an empty frame; returns its index.
    int Add(const Shown& title);
    // Shows the picture (bytes of an image file; bytes that are no picture show the empty
    // frame) and the note under the title.
    void Set(int index, const Bytes& picture, const Shown& note);
    // The entry's accessible name, announced when it changes.
    void SetSpokenName(int index, const QString& name);
    [[nodiscard]] QString SpokenName(int index) const;
    // What assistive technology says about the entry besides its name.
    void SetSpokenDescription(int index, const QString& description);
    // The name (GBK, extension included) the entry's picture leaves under as a file.
    void SetFileName(int index, const Text& name);
    // When a drag may start (see picture_drag.h).
    void SetDragGate(DragGate gate) { drag_.SetGate(std::move(gate)); }
    // What a drag from the entry hands on; none without a picture.
    [[nodiscard]] std::optional<HandedPicture> Handed(int index) const;

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

protected:
    void focusInEvent(QFocusEvent* event) override;

private:
    QSize thumbnail_;
    QIcon empty_;
    PictureDrag drag_;
};

}  // namespace plakaru::platform::qt
