#include "backends/qt/picture_box.h"

#include <QClipboard>
#include <QContextMenuEvent>
#include <QGuiApplication>
#include <QImageReader>
#include <QKeyEvent>
#include <QMenu>
#include <QMimeData>
#include <QMouseEvent>
#include <QPainter>

#include "backends/qt/gbk_display.h"
#include "backends/qt/picture_decoding.h"
#include "picture/picture_header.h"
#include "text/system_texts.h"

namespace plakaru::platform::qt {

namespace {

// Every decoder Qt runs, also the one inside a movie, refuses an image buffer above this many
// MiB (the largest picture at 32 bits a pixel): a frame larger than its file's header declared
// cannot make a large allocation either.
constexpr int kAllocationLimitMiB = static_cast<int>(picture::kMaxPicturePixels * 4 >> 20);

}  // namespace

PictureBox::PictureBox(QWidget* parent) : QLabel(parent) {
    setAlignment(Qt::AlignLeft | Qt::AlignTop);
    setScaledContents(false);
    setProperty(kAccessibleMark, true);
    if (QImageReader::allocationLimit() == 0 || QImageReader::allocationLimit() > kAllocationLimitMiB)
        QImageReader::setAllocationLimit(kAllocationLimitMiB);
}

PictureBox::~PictureBox() {
    Clear();
}

void PictureBox::Clear() {
    waitingArtwork_.reset();
    QLabel::clear();
    movie_.reset();
    buffer_.reset();
    format_.clear();
}

void PictureBox::SetPicture(const Bytes& picture) {
    Show(picture, false, {});
}

void PictureBox::ShowArtwork(const Bytes& artwork, const QString& file) {
    if (isVisible()) {
        Show(artwork, true, file);
        return;
    }
    Clear();
    bytes_ = artwork;
    fileName_ = {};
    artwork_ = true;
    waitingArtwork_ = file;
}

void PictureBox::ShowWaitingArtwork() {
    if (!waitingArtwork_) return;
    const QString file = *waitingArtwork_;
    const Bytes artwork = bytes_;
    Show(artwork, true, file);
}

QMovie* PictureBox::Animation() {
    ShowWaitingArtwork();
    return movie_.get();
}

void PictureBox::showEvent(QShowEvent* event) {
    ShowWaitingArtwork();
    QLabel::showEvent(event);
}

void PictureBox::Show(const Bytes& bytes, bool artwork, const QString& file) {
    Clear();
    bytes_ = bytes;
    fileName_ = {};
    artwork_ = artwork;
    const QByteArray decoder = DecoderFor(bytes);
    if (decoder.isEmpty() || !SafeToDecode(bytes)) return;
    // The decoder reads the box's own copy of the bytes: a picture is held once, not twice.
    buffer_ = std::make_unique<QBuffer>();
    buffer_->setData(QByteArray::fromRawData(bytes_.data(), static_cast<qsizetype>(bytes_.size())));
    buffer_->open(QIODevice::ReadOnly);
    {
        // Named explicitly, a format is read by its own decoder or not at all: Qt looks at the
        // content to pick another one only when the named decoder is not installed, and the
        // probe refuses to guess.
        QImageReader probe(buffer_.get(), decoder);
        probe.setAutoDetectImageFormat(false);
        if (!probe.canRead() || probe.format() != decoder) {
            buffer_.reset();
            return;
        }
    }
    format_ = decoder;
    buffer_->seek(0);
    // One path for every format: a still picture is a movie of one frame. A movie's reader
    // given a format asks every installed image plugin whether it reads that format; given the
    // embedded file's name instead, it takes the decoder the name's suffix names. It opens that
    // file itself, so it can read it again from the start when an animation loops.
    movie_ = artwork && !file.isEmpty() ? std::make_unique<QMovie>(file)
                                        : std::make_unique<QMovie>(buffer_.get(), format_);
    if (!movie_->isValid()) {
        Clear();
        return;
    }
    setMovie(movie_.get());
    movie_->start();                               // decodes the first frame now
    if (movie_->currentImage().isNull()) Clear();  // not even one frame decodes
}

void PictureBox::EnableMenu() {
    if (menu_ != nullptr) return;
    menu_ = new QMenu(this);
    QAction* copy = menu_->addAction(ToDisplay(texts::kMenuCopyPicture));
    QAction* saveAsAction = menu_->addAction(ToDisplay(texts::kMenuSaveAs));
    QObject::connect(copy, &QAction::triggered, this, [this] { CopyToClipboard(); });
    QObject::connect(saveAsAction, &QAction::triggered, this, [this] {
        // A copy: the handler may destroy the box's window, and the box with it.
        const std::function<void()> saveAs = saveAs_;
        if (HoldsPicture() && saveAs) saveAs();
    });
}

void PictureBox::OfferAllTemplates(std::function<void()> chosen) {
    if (menu_ == nullptr || allTemplates_ != nullptr) return;
    menu_->addSeparator();
    allTemplates_ = menu_->addAction(ToDisplay(texts::kMenuAllTemplates));
    allTemplates_->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_T));
    allTemplates_->setShortcutContext(Qt::WindowShortcut);
    // Also on the window, so the shortcut works wherever the focus is in it.
    window()->addAction(allTemplates_);
    QObject::connect(allTemplates_, &QAction::triggered, this, [chosen = std::move(chosen)] {
        const std::function<void()> run = chosen;  // the handler may destroy the box's window
        run();
    });
}

QMenu* PictureBox::Menu() const {
    if (menu_ != nullptr) {
        for (QAction* action : menu_->actions()) {
            if (action != allTemplates_ && !action->isSeparator()) action->setEnabled(HoldsPicture());
        }
    }
    return menu_;
}

std::optional<HandedPicture> PictureBox::Handed() const {
    if (!HoldsPicture()) return std::nullopt;
    return HandedPicture{bytes_, movie_->currentImage(), fileName_};
}

void PictureBox::CopyToClipboard() const {
    const std::optional<HandedPicture> picture = Handed();
    if (!picture) return;
    QGuiApplication::clipboard()->setMimeData(HandedPictureData(*picture, HandedTo::Clipboard));
}

void PictureBox::mousePressEvent(QMouseEvent* event) {
    drag_.Pressed(*event);
    // Taken, so the moves that follow come to the box and may begin a drag.
    if (event->button() == Qt::LeftButton && HoldsPicture()) {
        event->accept();
        return;
    }
    QLabel::mousePressEvent(event);
}

void PictureBox::mouseMoveEvent(QMouseEvent* event) {
    if (drag_.Moved(*event)) {
        event->accept();
        return;
    }
    QLabel::mouseMoveEvent(event);
}

void PictureBox::mouseReleaseEvent(QMouseEvent* event) {
    drag_.Released();
    QLabel::mouseReleaseEvent(event);
}

void PictureBox::OpenMenu(QPoint global, bool fromKeyboard) {
    QMenu* menu = Menu();
    if (menu == nullptr || menu->isVisible()) return;
    menu->popup(global);
    // Opened from the keyboard, the menu starts on its first entry that can be chosen, as a
    // menu opened by its key does: the entry has the focus, so a screen reader reads it out.
    if (!fromKeyboard) return;
    for (QAction* action : menu->actions()) {
        if (action->isEnabled() && !action->isSeparator()) {
            menu->setActiveAction(action);
            return;
        }
    }
}

void PictureBox::contextMenuEvent(QContextMenuEvent* event) {
    if (menu_ == nullptr) {
        QLabel::contextMenuEvent(event);
        return;
    }
    OpenMenu(event->globalPos(), event->reason() == QContextMenuEvent::Keyboard);
    event->accept();
}

void PictureBox::keyPressEvent(QKeyEvent* event) {
    const bool menuKey = event->key() == Qt::Key_Menu ||
                         (event->key() == Qt::Key_F10 && event->modifiers() == Qt::ShiftModifier);
    if (menu_ == nullptr || !menuKey) {
        QLabel::keyPressEvent(event);
        return;
    }
    OpenMenu(mapToGlobal(QPoint(8, 8)), true);
    event->accept();
}

void PictureBox::paintEvent(QPaintEvent* event) {
    QLabel::paintEvent(event);
    if (!hasFocus()) return;
    // A frame of the selection colour, two pixels wide, inside the border: it shows on any
    // picture and in every skin, which colours the selection to stand out.
    QPainter painter(this);
    painter.setPen(QPen(palette().color(QPalette::Highlight), 2));
    painter.setBrush(Qt::NoBrush);
    painter.drawRect(QRectF(rect()).adjusted(2, 2, -2, -2));
}

void PictureBox::focusInEvent(QFocusEvent* event) {
    QLabel::focusInEvent(event);
    update();
}

void PictureBox::focusOutEvent(QFocusEvent* event) {
    QLabel::focusOutEvent(event);
    update();
}

}  // namespace plakaru::platform::qt
