#pragma once
// A picture box: shows the JPEG, PNG or (animated) GIF held in a byte buffer, unscaled and
// from the top-left corner, and gives back exactly the bytes last set, picture or not.

#include <QBuffer>
#include <QLabel>
#include <QMovie>
#include <memory>

#include "text/text.h"

namespace plakaru::platform::qt {

class PictureBox : public QLabel {
public:
    explicit PictureBox(QWidget* parent);
    ~PictureBox() override;

    void SetPicture(const Bytes& picture);
    [[nodiscard]] const Bytes& Picture() const { return bytes_; }
    // The animation shown now; null when the bytes are not a picture.
    [[nodiscard]] QMovie* Animation() const { return movie_.get(); }

private:
    void Clear();

    Bytes bytes_;
    // The movie reads from the buffer for as long as it plays, so the buffer outlives it.
    std::unique_ptr<QBuffer> buffer_;
    std::unique_ptr<QMovie> movie_;
};

}  // namespace plakaru::platform::qt
