// The message boxes' OK button icon, in a test program of its own: which image plugins a
// process has loaded is a fact of the whole process, and other tests load them.

#include "backends/qt/dialog_button_icons.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QMessageBox>
#include <QPushButton>
#include <QStyleFactory>
#include <fstream>
#include <memory>
#include <string>

namespace plakaru::platform::qt {
namespace {

// The first image plugin /proc/self/maps shows; empty when none is loaded.
std::string LoadedImagePlugin() {
    std::ifstream maps("/proc/self/maps");
    for (std::string line; std::getline(maps, line);) {
        if (line.find("/imageformats/") != std::string::npos) return line;
    }
    return {};
}

QImage Pixels(const QIcon& icon, int size) {
    return icon.pixmap(QSize(size, size)).toImage().convertToFormat(QImage::Format_ARGB32);
}

TEST(DialogButtonIcons, TheOkIconIsQtsOwnAtEverySizeAndLoadsNoImagePlugin) {
    UseDialogButtonIcons();
    // Offscreen, the style gives dialog buttons no icon; a desktop's style asks for this one.
    const QMessageBox box(QMessageBox::NoIcon, QStringLiteral("title"), QStringLiteral("text"),
                          QMessageBox::Ok);
    const QIcon icon =
        QApplication::style()->standardIcon(QStyle::SP_DialogOkButton, nullptr, box.button(QMessageBox::Ok));
    EXPECT_EQ(LoadedImagePlugin(), "");

    // What Qt's own style gives, made from the artwork's file names.
    const auto* used = dynamic_cast<const DialogButtonIcons*>(QApplication::style());
    ASSERT_NE(used, nullptr);
    const std::unique_ptr<QStyle> qtStyle(QStyleFactory::create(used->baseStyle()->name()));
    ASSERT_NE(qtStyle, nullptr);
    const QIcon expected = qtStyle->standardIcon(QStyle::SP_DialogOkButton);
    // Qt's style reads the largest file only when that size is drawn.
    for (const int size : {16, 32, 128}) {
        SCOPED_TRACE(size);
        const QImage shown = Pixels(icon, size);
        EXPECT_FALSE(shown.isNull());
        EXPECT_EQ(shown, Pixels(expected, size));
    }
}

}  // namespace
}  // namespace plakaru::platform::qt

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    if (::testing::GTEST_FLAG(list_tests)) return RUN_ALL_TESTS();
    QApplication application(argc, argv);
    return RUN_ALL_TESTS();
}
