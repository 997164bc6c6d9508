#pragma once
// A thumbnail grid: pictures side by side in rows that wrap, each scaled down to fit the
// layout's thumbnail size, with its title (and a note, such as why it failed) under it.
// Double-click or Enter activates the current entry.

#include <QListWidget>
#include <QSize>

#include "backends/qt/gbk_display.h"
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

protected:
    void focusInEvent(QFocusEvent* event) override;

private:
    QSize thumbnail_;
    QIcon empty_;
};

}  // namespace plakaru::platform::qt
