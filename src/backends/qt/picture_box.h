#pragma once
// A picture box: shows the JPEG, PNG or (animated) GIF held in a byte buffer, unscaled and
// from the top-left corner, and gives back exactly the bytes last set, picture or not.
//
// Bytes come from outside (a generator page names the picture's address), so they are read
// with care: only GIF, JPEG and PNG reach a decoder, and only the decoder of the format their
// signature names; bytes that are no such picture, or that declare a picture larger than a box
// could ever need, show nothing and allocate nothing; a cut picture shows what decodes of it.
//
// A box may carry a menu ("复制图片", "另存为…", right-click or the menu key), enabled while it
// shows a picture that was set at run time (design-time artwork does not count). The menu may
// also offer "所有模板…", always enabled, with a shortcut that works anywhere in the box's window.
//
// A picture set at run time can be dragged out (picture_drag.h) and copied, each with its file
// under the name it was given (handed_picture.h); an empty box, a box whose bytes are no
// picture and design-time artwork start no drag.

#include <QBuffer>
#include <QByteArray>
#include <QLabel>
#include <QMovie>
#include <functional>
#include <memory>
#include <optional>

#include "backends/qt/handed_picture.h"
#include "backends/qt/picture_drag.h"
#include "text/text.h"

class QMenu;

namespace plakaru::platform::qt {

class PictureBox : public QLabel {
public:
    explicit PictureBox(QWidget* parent);
    ~PictureBox() override;
    // A property every picture box carries: assistive technology gets it as a picture.
    static constexpr char kAccessibleMark[] = "plakaruPicture";

    // A picture read at run time. It has no file name until one is given.
    void SetPicture(const Bytes& picture);
    // The name (GBK, extension included) the picture leaves under as a file; empty: none.
    void SetFileName(const Text& name) { fileName_ = name; }
    // When a drag may start (see picture_drag.h); without one, at the next event pass.
    void SetDragGate(DragGate gate) { drag_.SetGate(std::move(gate)); }
    // What a drag or a copy hands on now; none unless the box holds a picture.
    [[nodiscard]] std::optional<HandedPicture> Handed() const;
    // Design-time artwork: shown like a picture, but the menu stays disabled for it. `file` is
    // the embedded file the artwork comes from, when there is one: its name tells the movie
    // its decoder, where bytes alone have Qt load every image plugin to find one. A box that
    // is not on screen (its window is built hidden) decodes its artwork when it is first shown.
    void ShowArtwork(const Bytes& artwork, const QString& file = {});
    [[nodiscard]] const Bytes& Picture() const { return bytes_; }
    // The animation shown now (artwork waiting for the box to show is decoded first); null when
    // the bytes are not a picture.
    [[nodiscard]] QMovie* Animation();
    // True when the bytes set at run time show a picture: what the menu offers.
    [[nodiscard]] bool HoldsPicture() const { return movie_ != nullptr && !artwork_; }

    // Gives the box its menu.
    void EnableMenu();
    // Runs when "另存为…" is chosen.
    void OnSaveAs(std::function<void()> saveAs) { saveAs_ = std::move(saveAs); }
    // Adds "所有模板…" (Ctrl+T) to the menu; `chosen` runs when it is chosen or its shortcut pressed.
    void OfferAllTemplates(std::function<void()> chosen);
    // The menu (null without one), its entries enabled as they would be when it opens now.
    [[nodiscard]] QMenu* Menu() const;
    // "复制图片": what Handed() gives, on the clipboard (handed_picture.h).
    void CopyToClipboard() const;

protected:
    void contextMenuEvent(QContextMenuEvent* event) override;
    // The menu key (and Shift+F10) open the menu where the windowing system does not turn
    // them into a context-menu request itself.
    void keyPressEvent(QKeyEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    // With the keyboard focus the box shows a focus mark over its picture.
    void paintEvent(QPaintEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    // From the keyboard the menu starts on its first entry that can be chosen.
    void OpenMenu(QPoint global, bool fromKeyboard);
    void Show(const Bytes& bytes, bool artwork, const QString& file);
    // Decodes the artwork that waits for the box to show, if any.
    void ShowWaitingArtwork();
    void Clear();

    Bytes bytes_;
    bool artwork_ = false;
    std::optional<QString> waitingArtwork_;  // the artwork's file, while it waits to be decoded
    QByteArray format_;                      // the decoder's name for the picture shown ("gif", "jpeg", ...)
    // The movie reads from the buffer (or the artwork's file) for as long as it plays, so the
    // buffer outlives it.
    std::unique_ptr<QBuffer> buffer_;
    std::unique_ptr<QMovie> movie_;
    QMenu* menu_ = nullptr;  // a child of the box
    std::function<void()> saveAs_;
    QAction* allTemplates_ = nullptr;  // a child of the box; enabled whatever the box shows
    Text fileName_;
    PictureDrag drag_{[this](QPoint) { return Handed(); }};
};

}  // namespace plakaru::platform::qt
