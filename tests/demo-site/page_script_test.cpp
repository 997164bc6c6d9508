// The generator pages' own script in a real browser engine, driven as the program drives it:
// the value attribute of each field is set and the events fired, then the make image clicked.

#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QEventLoop>
#include <QJsonArray>
#include <QJsonDocument>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>
#include <QWebEnginePage>
#include <QWebEngineProfile>

#include "canvas.h"
#include "loopback_site.h"
#include "pages.h"
#include "templates.h"

namespace plakaru::demosite {
namespace {

constexpr int kDeadlineMs = 30000;

class GeneratorPageInBrowser : public test::LoopbackSite {
protected:
    bool Load(const QString& address) {
        QSignalSpy finished(&page_, &QWebEnginePage::loadFinished);
        page_.load(QUrl(address));
        return finished.wait(kDeadlineMs) && finished.front().front().toBool();
    }

    QVariant Run(const QString& script) {
        QVariant result;
        bool done = false;
        QEventLoop loop;
        page_.runJavaScript(script, [&](const QVariant& value) {
            result = value;
            done = true;
            loop.quit();
        });
        QTimer::singleShot(kDeadlineMs, &loop, &QEventLoop::quit);
        if (!done) loop.exec();
        return result;
    }

    // Polls `script` until it gives `expected` or the deadline passes; returns the last value.
    QVariant RunUntil(const QString& script, const QVariant& expected) {
        QVariant value;
        for (QElapsedTimer clock; value != expected && (!clock.isValid() || clock.elapsed() < kDeadlineMs);) {
            if (!clock.isValid()) clock.start();
            value = Run(script);
            if (value != expected) QTest::qWait(50);
        }
        return value;
    }

    QWebEngineProfile profile_;  // off the record: nothing is kept between runs
    QWebEnginePage page_{&profile_};
};

// Writes the lines into text1..text4 as the program does, then clicks the make image.
// The lines reach the page as JSON data, never as script source.
QString FillAndClickScript(const QStringList& lines) {
    return QStringLiteral(
               "(function (lines) {"
               "  for (var i = 0; i < 4; i++) {"
               "    var field = document.getElementById('text' + (i + 1));"
               "    field.setAttribute('value', lines[i]);"
               "    ['keyup', 'blur', 'change'].forEach(function (name) { field.dispatchEvent(new "
               "Event(name)); });"
               "  }"
               "  document.getElementById('btnmake').click();"
               "  return document.getElementById('previewimg').src;"
               "})(%1)")
        .arg(QString::fromUtf8(
            QJsonDocument(QJsonArray::fromStringList(lines)).toJson(QJsonDocument::Compact)));
}

TEST_F(GeneratorPageInBrowser, ClickingTheMakeImagePointsThePreviewAtThePictureOfTheFieldValues) {
    const QString emoji = QString::fromUtf8("\xF0\x9F\x98\x80");
    const QStringList typed{QStringLiteral("你好，世界"), QStringLiteral("a&b=c 100% +?#"),
                            QString(kMaxLineLength - 1, 'x') + emoji, QString(kMaxLineLength + 6, 'y')};
    // Over-long lines are clipped to the site's limit, never in the middle of a character.
    const SignLines expected{typed[0], typed[1], QString(kMaxLineLength - 1, 'x'),
                             QString(kMaxLineLength, 'y')};
    const QString loadedWidth = QStringLiteral(
        "(function () { var p = document.getElementById('previewimg'); return p.complete ? p.naturalWidth : "
        "0; })()");
    for (const Template& tmpl : Templates()) {
        SCOPED_TRACE(tmpl.id);
        ASSERT_TRUE(Load(TemplatePageAddress(Origin(), tmpl)));
        EXPECT_EQ(RunUntil(loadedWidth, kPictureWidth).toInt(), kPictureWidth)
            << "the first preview shows at load";
        EXPECT_EQ(Run(FillAndClickScript(typed)).toString(), PictureAddress(Origin(), tmpl, expected));
        EXPECT_EQ(RunUntil(loadedWidth, kPictureWidth).toInt(), kPictureWidth)
            << "the site renders what the page asks for";
    }
}

// The odd generator pages as the program drives them: fields filled, the make image clicked,
// and the preview pointed at the picture of the lines, whether the image runs the page's
// script itself, through a javascript: link around it, or from its own attribute on a page
// without any script element.
TEST_F(GeneratorPageInBrowser, OddGeneratorPagesMakeThePictureOfTheFieldValues) {
    const QStringList typed{QStringLiteral("旧页面"), QStringLiteral("a&b=c"), QString(),
                            QStringLiteral("4")};
    const SignLines lines{typed[0], typed[1], typed[2], typed[3]};
    const QString expected = PictureAddress(Origin(), Templates().front(), lines);
    const QString previewSrc = QStringLiteral("document.getElementById('previewimg').src");
    // The javascript: link comes last: the engine reports the load that follows one as failed.
    for (const QString& name : {QStringLiteral("no-doctype"), QStringLiteral("ie-edge"),
                                QStringLiteral("no-script"), QStringLiteral("javascript-link")}) {
        SCOPED_TRACE(name.toStdString());
        ASSERT_TRUE(Load(Origin() + "/odd/" + name + ".html"));
        EXPECT_EQ(Run(QStringLiteral("document.compatMode")).toString(),
                  name == u"no-doctype" ? QStringLiteral("BackCompat") : QStringLiteral("CSS1Compat"));
        Run(FillAndClickScript(typed));
        // A javascript: link runs its script after the click has returned.
        EXPECT_EQ(RunUntil(previewSrc, expected).toString(), expected);
    }
}

TEST_F(GeneratorPageInBrowser, TheFramesetsMakeImageInItsFrameMakesThePictureOfTheFramesLines) {
    ASSERT_TRUE(Load(Origin() + "/odd/frameset.html"));
    const QString expected = PictureAddress(Origin(), Templates().front(), FrameLines());
    const QString framePreview = QStringLiteral(
        "window.frames[0].document.getElementById('previewimg').src + '|' + window.frames[1].location.href");
    EXPECT_EQ(RunUntil(framePreview, expected + "|about:blank").toString(), expected + "|about:blank");
    Run(
        QStringLiteral("window.frames[0].document.getElementById('text3').value = 'x';"
                       "window.frames[0].document.getElementById('btnmake').click(); 0"));
    const SignLines edited{FrameLines()[0], FrameLines()[1], QStringLiteral("x"), QString()};
    const QString afterClick = PictureAddress(Origin(), Templates().front(), edited);
    EXPECT_EQ(
        RunUntil(QStringLiteral("window.frames[0].document.getElementById('previewimg').src"), afterClick)
            .toString(),
        afterClick);
}

}  // namespace
}  // namespace plakaru::demosite
