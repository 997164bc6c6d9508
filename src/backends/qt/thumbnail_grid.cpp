#include "backends/qt/thumbnail_grid.h"

#include <QAccessible>
#include <QMouseEvent>
#include <QPainter>
#include <QPixmap>

#include "backends/qt/picture_decoding.h"

namespace plakaru::platform::qt {

namespace {

constexpr int kTitleRole = Qt::UserRole + 1;
constexpr int kPictureRole = Qt::UserRole + 2;   // the picture's bytes, as a QByteArray
constexpr int kFileNameRole = Qt::UserRole + 3;  // its file's name, GBK bytes as a QByteArray
constexpr int kTextLines = 3;                    // title, and a note over up to two lines

// The picture scaled to fit, centred on a canvas of the thumbnail's size, so entries line up
// whatever their pictures' proportions.
QPixmap Framed(const QImage& image, QSize size) {
    QPixmap canvas(size);
    canvas.fill(QColor(236, 236, 236));
    QPainter painter(&canvas);
    if (!image.isNull()) {
        const QImage scaled = image.scaled(size, Qt::KeepAspectRatio, Qt::SmoothTransformation);
        painter.drawImage((size.width() - scaled.width()) / 2, (size.height() - scaled.height()) / 2, scaled);
    }
    painter.setPen(QColor(160, 160, 160));
    painter.drawRect(0, 0, size.width() - 1, size.height() - 1);
    return canvas;
}

}  // namespace

ThumbnailGrid::ThumbnailGrid(QWidget* parent, QSize thumbnail)
    : QListWidget(parent),
      thumbnail_(thumbnail),
      empty_(Framed({}, thumbnail)),
      drag_([this](QPoint point) -> std::optional<HandedPicture> {
          const QModelIndex at = indexAt(point);
          return at.isValid() ? Handed(at.row()) : std::nullopt;
      }) {
    setViewMode(QListView::IconMode);
    setMovement(QListView::Static);
    setResizeMode(QListView::Adjust);
    setWrapping(true);
    setWordWrap(true);
    setUniformItemSizes(true);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setIconSize(thumbnail);
    const int textHeight = fontMetrics().lineSpacing() * kTextLines;
    setGridSize(QSize(thumbnail.width() + 24, thumbnail.height() + textHeight + 12));
}

int ThumbnailGrid::Add(const Shown& title) {
    auto* item = new QListWidgetItem(empty_, title.text, this);
    item->setData(kTitleRole, title.text);
    item->setToolTip(title.text);
    item->setTextAlignment(Qt::AlignHCenter | Qt::AlignTop);
    return count() - 1;
}

void ThumbnailGrid::Set(int index, const Bytes& picture, const Shown& note) {
    QListWidgetItem* entry = item(index);
    if (entry == nullptr) return;
    const QImage image = picture.empty() ? QImage() : FirstFrame(picture);
    entry->setIcon(image.isNull() ? empty_ : QIcon(Framed(image, thumbnail_)));
    entry->setData(kPictureRole, image.isNull()
                                     ? QByteArray()
                                     : QByteArray(picture.data(), static_cast<qsizetype>(picture.size())));
    const QString title = entry->data(kTitleRole).toString();
    const QString text = note.text.isEmpty() ? title : title + QLatin1Char('\n') + note.text;
    entry->setText(text);
    entry->setToolTip(text);
}

void ThumbnailGrid::SetSpokenName(int index, const QString& name) {
    QListWidgetItem* entry = item(index);
    if (entry == nullptr) return;
    entry->setData(Qt::AccessibleTextRole, name);
    if (QAccessible::isActive()) {
        QAccessibleEvent event(this, QAccessible::NameChanged);
        event.setChild(index);
        QAccessible::updateAccessibility(&event);
    }
}

void ThumbnailGrid::focusInEvent(QFocusEvent* event) {
    QListWidget::focusInEvent(event);
    // The list tells assistive technology of its current entry only when the entry changes
    // while the list has the focus; the entry it has as it takes the focus is told here, after
    // the list itself has been told to have it, so a screen reader reads the entry out.
    QMetaObject::invokeMethod(
        this,
        [this] {
            if (!hasFocus() || currentRow() < 0 || !QAccessible::isActive()) return;
            QAccessibleEvent focus(this, QAccessible::Focus);
            focus.setChild(currentRow());
            QAccessible::updateAccessibility(&focus);
        },
        Qt::QueuedConnection);
}

QString ThumbnailGrid::SpokenName(int index) const {
    const QListWidgetItem* entry = item(index);
    return entry ? entry->data(Qt::AccessibleTextRole).toString() : QString();
}

void ThumbnailGrid::SetSpokenDescription(int index, const QString& description) {
    QListWidgetItem* entry = item(index);
    if (entry == nullptr) return;
    entry->setData(Qt::AccessibleDescriptionRole, description);
    if (QAccessible::isActive()) {
        QAccessibleEvent event(this, QAccessible::DescriptionChanged);
        event.setChild(index);
        QAccessible::updateAccessibility(&event);
    }
}

void ThumbnailGrid::SetFileName(int index, const Text& name) {
    if (QListWidgetItem* entry = item(index))
        entry->setData(kFileNameRole, QByteArray(name.c_str(), static_cast<qsizetype>(name.size())));
}

std::optional<HandedPicture> ThumbnailGrid::Handed(int index) const {
    const QListWidgetItem* entry = item(index);
    if (entry == nullptr) return std::nullopt;
    const QByteArray bytes = entry->data(kPictureRole).toByteArray();
    if (bytes.isEmpty()) return std::nullopt;
    const Bytes picture(std::string(bytes.constData(), static_cast<std::size_t>(bytes.size())));
    const QByteArray name = entry->data(kFileNameRole).toByteArray();
    return HandedPicture{picture, FirstFrame(picture),
                         Text(std::string_view(name.constData(), static_cast<std::size_t>(name.size())))};
}

void ThumbnailGrid::mousePressEvent(QMouseEvent* event) {
    drag_.Pressed(*event);
    QListWidget::mousePressEvent(event);
}

void ThumbnailGrid::mouseMoveEvent(QMouseEvent* event) {
    if (drag_.Moved(*event)) {
        event->accept();
        return;
    }
    QListWidget::mouseMoveEvent(event);
}

void ThumbnailGrid::mouseReleaseEvent(QMouseEvent* event) {
    drag_.Released();
    QListWidget::mouseReleaseEvent(event);
}

}  // namespace plakaru::platform::qt
