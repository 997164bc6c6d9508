#include "platform/qt/picture_box.h"

namespace plakaru::platform::qt {

PictureBox::PictureBox(QWidget* parent) : QLabel(parent) {
    setAlignment(Qt::AlignLeft | Qt::AlignTop);
    setScaledContents(false);
}

PictureBox::~PictureBox() {
    Clear();
}

void PictureBox::Clear() {
    QLabel::clear();
    movie_.reset();
    buffer_.reset();
}

void PictureBox::SetPicture(const Bytes& picture) {
    Clear();
    bytes_ = picture;
    buffer_ = std::make_unique<QBuffer>();
    buffer_->setData(picture.data(), static_cast<qsizetype>(picture.size()));
    buffer_->open(QIODevice::ReadOnly);
    // One path for every format: a still picture is a movie of one frame.
    movie_ = std::make_unique<QMovie>(buffer_.get());
    if (!movie_->isValid()) {
        movie_.reset();
        buffer_.reset();
        return;
    }
    setMovie(movie_.get());
    movie_->start();
}

}  // namespace plakaru::platform::qt
