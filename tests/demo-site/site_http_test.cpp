// The demo site over HTTP on loopback: what the program reads from it and how it refuses
// bad requests.

#include <gtest/gtest.h>

#include <QBuffer>
#include <QFile>
#include <QImage>
#include <QImageReader>
#include <QProcess>
#include <QRegularExpression>
#include <QStringDecoder>
#include <QTemporaryDir>
#include <memory>

#include "http_client.h"
#include "loopback_site.h"
#include "pages.h"
#include "picture.h"
#include "platform/gbk_codec.h"
#include "scene.h"
#include "site_server.h"
#include "templates.h"

namespace plakaru::demosite {
namespace {

using test::Fetch;
using test::HttpReply;

// GBK bytes written out by hand, so the checks do not lean on the site's own converter.
const QByteArray kWhiteCardTitleGbk = QByteArray::fromHex("b0d7bfa8bed9c5c6");           // 白卡举牌
const QByteArray kVersion10Gbk = QByteArray::fromHex("b9d9b7bdb0e6b1bea3ba312e30a1fb");  // 官方版本：1.0←
const QByteArray kVersion11Gbk = QByteArray::fromHex("b9d9b7bdb0e6b1bea3ba312e31a1fb");  // 官方版本：1.1←
const QByteArray kArrowGbk = QByteArray::fromHex("a1fb");                                // ←

QByteArray Gbk(const QString& text) {
    const QByteArray utf8 = text.toUtf8();
    const std::string gbk = platform::Utf8ToGbk(std::string_view(utf8.constData(), utf8.size()));
    return QByteArray(gbk.data(), static_cast<qsizetype>(gbk.size()));
}

QString FromGbk(const QByteArray& bytes) {
    return QString::fromStdString(platform::GbkToUtf8(std::string_view(bytes.constData(), bytes.size())));
}

bool IsUtf8(const QByteArray& bytes) {
    QStringDecoder decoder(QStringDecoder::Utf8);
    const QString ignored = decoder(bytes);
    return !decoder.hasError();
}

QImage Decode(const QByteArray& bytes, const QByteArray& format) {
    QBuffer buffer;
    buffer.setData(bytes);
    QImageReader reader(&buffer, format);
    return reader.read();
}

struct CatalogueLine {
    QByteArray title;
    QByteArray address;
};

// Splits the catalogue the way the program reads it: CR LF lines of title---address----rest.
QList<CatalogueLine> ParseCatalogue(const QByteArray& body) {
    QList<CatalogueLine> lines;
    qsizetype start = 0;
    while (start <= body.size()) {
        qsizetype end = body.indexOf("\r\n", start);
        if (end < 0) end = body.size();
        const QByteArray line = body.mid(start, end - start);
        const qsizetype titleEnd = line.indexOf("---");
        const qsizetype addressEnd = titleEnd < 0 ? -1 : line.indexOf("----", titleEnd + 3);
        lines.append({titleEnd < 0 ? QByteArray() : line.left(titleEnd),
                      addressEnd < 0 ? QByteArray() : line.mid(titleEnd + 3, addressEnd - titleEnd - 3)});
        start = end + 2;
    }
    return lines;
}

class SiteOnLoopback : public test::LoopbackSite {
protected:
    QList<CatalogueLine> Catalogue() const {
        return ParseCatalogue(Fetch(At("/qmzt/vornelk/shuju.html")).body);
    }
    // The session token a visit of the template's page gives; empty when it gives none.
    QByteArray SessionOf(const Template& tmpl) const {
        static const QRegularExpression kToken(QStringLiteral("var sessionToken = \"([0-9a-f]{32})\";"));
        const QString page = QString::fromUtf8(Fetch(QUrl(TemplatePageAddress(Origin(), tmpl))).body);
        return kToken.match(page).captured(1).toLatin1();
    }
};

TEST_F(SiteOnLoopback, CatalogueListsTemplatesInGbkCrLfLines) {
    const HttpReply reply = Fetch(At("/qmzt/vornelk/shuju.html"));
    ASSERT_EQ(reply.status, 200);
    EXPECT_TRUE(reply.body.contains(kWhiteCardTitleGbk));
    EXPECT_FALSE(IsUtf8(reply.body));
    EXPECT_EQ(reply.body.count('\n'), reply.body.count("\r\n")) << "every line break is CR LF";
    EXPECT_FALSE(reply.body.endsWith("\r\n")) << "a final line break would add an empty template";

    const QList<CatalogueLine> lines = ParseCatalogue(reply.body);
    ASSERT_GE(lines.size(), 4);
    const QRegularExpression address(
        QStringLiteral("^%1/t/[a-z-]+\\.html$").arg(QRegularExpression::escape(Origin())));
    QStringList titles;
    for (const CatalogueLine& line : lines) {
        const QString title = FromGbk(line.title);
        SCOPED_TRACE(title.toStdString());
        EXPECT_TRUE(
            std::any_of(title.begin(), title.end(), [](QChar c) { return c.script() == QChar::Script_Han; }));
        EXPECT_TRUE(address.match(QString::fromLatin1(line.address)).hasMatch())
            << line.address.toStdString();
        EXPECT_FALSE(titles.contains(title));
        titles << title;
    }
}

TEST_F(SiteOnLoopback, EveryTemplatePageCarriesTheFieldsAndImagesTheProgramDrives) {
    const QRegularExpression preview(QStringLiteral("<img id=\"previewimg\" src=\"([^\"]+)\""));
    const QRegularExpression button(QStringLiteral("<img id=\"btnmake\" src=\"([^\"]+)\""));
    for (const CatalogueLine& line : Catalogue()) {
        SCOPED_TRACE(line.address.toStdString());
        const HttpReply page = Fetch(QUrl(QString::fromLatin1(line.address)));
        ASSERT_EQ(page.status, 200);
        const QString html = QString::fromUtf8(page.body);
        for (int i = 1; i <= 4; ++i)
            EXPECT_TRUE(html.contains(QStringLiteral("<input type=\"text\" id=\"text%1\"").arg(i)));
        const QRegularExpressionMatch buttonMatch = button.match(html);
        const QRegularExpressionMatch previewMatch = preview.match(html);
        ASSERT_TRUE(buttonMatch.hasMatch());
        ASSERT_TRUE(previewMatch.hasMatch());
        // The make image comes first: a typed "btnmake" in the preview's address cannot take its click.
        EXPECT_LT(buttonMatch.capturedStart(), previewMatch.capturedStart());
        EXPECT_EQ(html.count(QStringLiteral("previewimg")), 2) << "the image and the script's lookup";

        const QString pictureAddress =
            previewMatch.captured(1).replace(QStringLiteral("&amp;"), QStringLiteral("&"));
        EXPECT_TRUE(pictureAddress.startsWith(Origin() + "/render/"));
        const HttpReply picture = Fetch(QUrl(pictureAddress));
        EXPECT_EQ(picture.status, 200);
        EXPECT_EQ(QImage::fromData(picture.body).size(), QSize(kPictureWidth, kPictureHeight));
        const HttpReply makeImage = Fetch(QUrl(buttonMatch.captured(1)));
        EXPECT_EQ(makeImage.contentType, "image/gif");
        EXPECT_FALSE(Decode(makeImage.body, "gif").isNull());
    }
}

struct OddPageCase {
    const char* name;
    bool doctype;               // the page starts with one
    const char* compatibility;  // the X-UA-Compatible header, empty: none
    bool scriptElement;
    const char* makeImage;  // how the make image is written
};

const OddPageCase kOddPages[] = {
    {"no-doctype", false, "", true,
     "<img id=\"btnmake\" src=\"%1/img/btnmake.gif\" width=\"120\" height=\"40\" "
     "alt=\"生成图片\" onclick=\"makePicture()\">"},
    {"ie-edge", true, "IE=edge", true, "onclick=\"makePicture()\">"},
    {"javascript-link", true, "", true,
     "<a href=\"javascript:makePicture()\"><img id=\"btnmake\" src=\"%1/img/btnmake.gif\" width=\"120\" "
     "height=\"40\" alt=\"生成图片\"></a>"},
    {"no-script", true, "", false,
     "<img id=\"btnmake\" src=\"%1/img/btnmake.gif\" width=\"120\" height=\"40\" "
     "alt=\"生成图片\" onclick=\"var p=[];"},
    {"ie7", true, "IE=EmulateIE7", true, "onclick=\"makePicture()\">"},
    {"focus", true, "", true, "onclick=\"makePicture()\">"},
};

TEST_F(SiteOnLoopback, OddGeneratorPagesCarryTheFieldsAndImagesInTheirOwnMake) {
    for (const auto& row : kOddPages) {
        SCOPED_TRACE(row.name);
        const HttpReply page = Fetch(At(QStringLiteral("/odd/%1.html").arg(QLatin1String(row.name))));
        ASSERT_EQ(page.status, 200);
        EXPECT_EQ(page.contentType, "text/html; charset=utf-8");
        EXPECT_EQ(page.compatibility, QByteArray(row.compatibility));
        const QString html = QString::fromUtf8(page.body);
        EXPECT_EQ(html.startsWith(QStringLiteral("<!DOCTYPE html>")), row.doctype);
        EXPECT_EQ(html.contains(QStringLiteral("<script")), row.scriptElement);
        for (int i = 1; i <= 4; ++i)
            EXPECT_TRUE(html.contains(QStringLiteral("<input type=\"text\" id=\"text%1\"").arg(i)));
        EXPECT_TRUE(html.contains(QString::fromUtf8(row.makeImage).arg(Origin()))) << html.toStdString();
        EXPECT_TRUE(html.contains(QStringLiteral("<img id=\"previewimg\" src=\"%1/render/").arg(Origin())));
    }
    EXPECT_EQ(Fetch(At("/odd/no-such-page.html")).status, 404);
    // The two pages that are gone lie on either side of the 512 bytes below which the browser
    // control may put an error page of its own in place of the server's.
    const struct {
        const char* path;
        bool longerThan512;
    } goneRows[] = {{"/odd/gone.html", true}, {"/odd/gone-short.html", false}};
    for (const auto& row : goneRows) {
        SCOPED_TRACE(row.path);
        const HttpReply gone = Fetch(At(row.path));
        EXPECT_EQ(gone.status, 404);
        EXPECT_EQ(gone.contentType, "text/html; charset=utf-8");
        EXPECT_TRUE(gone.body.startsWith("<!DOCTYPE html>"));
        EXPECT_EQ(gone.body.size() > 512, row.longerThan512) << gone.body.size();
    }
}

TEST_F(SiteOnLoopback, ASessionTemplatesPictureIsServedOnlyWithASessionItsPageGaveOut) {
    const Template* member = FindTemplate(u"member-card");
    ASSERT_NE(member, nullptr);
    ASSERT_TRUE(member->session);
    const QUrl picture(
        PictureAddress(Origin(), *member, {QStringLiteral("会员"), QString(), QString(), QString()}));
    const QByteArray first = SessionOf(*member);
    const QByteArray second = SessionOf(*member);
    ASSERT_FALSE(first.isEmpty());
    EXPECT_NE(first, second) << "each visit is a session of its own";

    EXPECT_EQ(Fetch(picture).status, 403) << "no session";
    EXPECT_EQ(Fetch(picture, "GET", "plakaru_session=00112233445566778899aabbccddeeff").status, 403)
        << "a session the site never gave out";
    for (const QByteArray& cookie : {"plakaru_session=" + first, "other=1; plakaru_session=" + second}) {
        SCOPED_TRACE(cookie.toStdString());
        const HttpReply made = Fetch(picture, "GET", cookie);
        EXPECT_EQ(made.status, 200);
        EXPECT_EQ(made.contentType, "image/jpeg");
    }
    // The page's make sets the session cookie before it points the preview at the picture.
    const QString page = QString::fromUtf8(Fetch(QUrl(TemplatePageAddress(Origin(), *member))).body);
    EXPECT_LT(
        page.indexOf(QStringLiteral("document.cookie = \"plakaru_session=\" + sessionToken + \"; path=/\"")),
        page.indexOf(QStringLiteral("document.getElementById(\"previewimg\").src")));
    // Other templates give no session and need none.
    EXPECT_FALSE(QString::fromUtf8(Fetch(QUrl(TemplatePageAddress(Origin(), Templates().front()))).body)
                     .contains(QStringLiteral("var sessionToken")));
}

TEST_F(SiteOnLoopback, TheFramesetsFirstFrameIsAGeneratorPageFilledInAndItsSecondIsBlank) {
    const HttpReply frameset = Fetch(At("/odd/frameset.html"));
    ASSERT_EQ(frameset.status, 200);
    const QString html = QString::fromUtf8(frameset.body);
    EXPECT_FALSE(html.contains(QStringLiteral("<body")));
    EXPECT_TRUE(html.contains(
        QStringLiteral("<frame name=\"maker\" src=\"%1/odd/frame-maker.html\">").arg(Origin())));
    EXPECT_TRUE(html.contains(QStringLiteral("<frame name=\"blank\" src=\"about:blank\">")));

    const HttpReply maker = Fetch(At("/odd/frame-maker.html"));
    ASSERT_EQ(maker.status, 200);
    const QString form = QString::fromUtf8(maker.body);
    EXPECT_TRUE(form.contains(QStringLiteral("id=\"text1\" name=\"text1\" value=\"框架里的字\"")));
    EXPECT_TRUE(form.contains(QStringLiteral("id=\"text2\" name=\"text2\" value=\"frameset\"")));
    EXPECT_TRUE(form.contains(QStringLiteral("id=\"text3\" name=\"text3\" value=\"\"")));
    // The preview shows the picture of the lines it was served with.
    const QString preview = PictureAddress(Origin(), Templates().front(), FrameLines()).toHtmlEscaped();
    EXPECT_TRUE(form.contains(QStringLiteral("<img id=\"previewimg\" src=\"%1\"").arg(preview)));
}

TEST_F(SiteOnLoopback, HomePageLinksEveryTemplateAndHasNoMakeOrPreviewImage) {
    const HttpReply home = Fetch(At("/"));
    ASSERT_EQ(home.status, 200);
    EXPECT_TRUE(home.contentType.startsWith("text/html"));
    for (const CatalogueLine& line : Catalogue())
        EXPECT_TRUE(home.body.contains(line.address)) << line.address.toStdString();
    EXPECT_FALSE(home.body.contains("btnmake"));
    EXPECT_FALSE(home.body.contains("previewimg"));
}

TEST_F(SiteOnLoopback, VersionRecordPublishesVersion1_0InGbk) {
    const HttpReply reply = Fetch(At("/qmzt/vornelk/vornelk.html"));
    ASSERT_EQ(reply.status, 200);
    EXPECT_TRUE(reply.body.contains(kVersion10Gbk));
    EXPECT_FALSE(IsUtf8(reply.body));
    for (const QString& marker :
         {QStringLiteral("官方公告："), QStringLiteral("更新内容："), QStringLiteral("下载地址：")}) {
        SCOPED_TRACE(marker.toStdString());
        const qsizetype at = reply.body.indexOf(Gbk(marker));
        ASSERT_GE(at, 0);
        EXPECT_GT(reply.body.indexOf(kArrowGbk, at), at + Gbk(marker).size()) << "a value ended by the arrow";
    }
}

TEST_F(SiteOnLoopback, StillTemplatesRenderTheSameJpegForTheSameLinesWithTheLinesOnTheSign) {
    const SignLines lines{QStringLiteral("你好，世界"), QStringLiteral("Hello Plakaru"),
                          QStringLiteral("举牌 2024"), QString()};
    int stills = 0;
    for (const Template& tmpl : Templates()) {
        if (tmpl.format != PictureFormat::Jpeg) continue;
        ++stills;
        SCOPED_TRACE(tmpl.id);
        const QByteArray cookie = tmpl.session ? "plakaru_session=" + SessionOf(tmpl) : QByteArray();
        const HttpReply first = Fetch(QUrl(PictureAddress(Origin(), tmpl, lines)), "GET", cookie);
        const HttpReply second = Fetch(QUrl(PictureAddress(Origin(), tmpl, lines)), "GET", cookie);
        ASSERT_EQ(first.status, 200);
        EXPECT_EQ(first.contentType, "image/jpeg");
        EXPECT_EQ(first.body, second.body);
        const QImage written = Decode(first.body, "jpeg").convertToFormat(QImage::Format_RGB32);
        const QImage blank =
            Decode(Fetch(QUrl(PictureAddress(Origin(), tmpl, {})), "GET", cookie).body, "jpeg")
                .convertToFormat(QImage::Format_RGB32);
        ASSERT_EQ(written.size(), QSize(kPictureWidth, kPictureHeight));
        ASSERT_EQ(blank.size(), written.size());
        int changedOnSign = 0;
        for (int y = 0; y < written.height(); ++y) {
            for (int x = 0; x < written.width(); ++x) {
                const QRgb a = written.pixel(x, y), b = blank.pixel(x, y);
                const int difference = std::abs(qRed(a) - qRed(b)) + std::abs(qGreen(a) - qGreen(b)) +
                                       std::abs(qBlue(a) - qBlue(b));
                // JPEG works in 16-pixel blocks; the rows above the sign's block row stay untouched.
                if (y < 224) {
                    ASSERT_EQ(a, b) << "at " << x << "," << y;
                }
                if (difference > 120 && kSignRect.contains(x, y)) ++changedOnSign;
            }
        }
        EXPECT_GT(changedOnSign, 1500) << "the lines are written on the sign";
    }
    EXPECT_GE(stills, 4);
}

TEST_F(SiteOnLoopback, AnimatedTemplateServesTheSameLoopingGifForTheSameLines) {
    const auto animated = std::find_if(Templates().begin(), Templates().end(), [](const Template& t) {
        return t.format == PictureFormat::AnimatedGif;
    });
    ASSERT_NE(animated, Templates().end());
    const SignLines lines{QStringLiteral("闪光"), QStringLiteral("LED"), QString(), QStringLiteral("晚安")};
    const HttpReply first = Fetch(QUrl(PictureAddress(Origin(), *animated, lines)));
    ASSERT_EQ(first.status, 200);
    EXPECT_EQ(first.contentType, "image/gif");
    EXPECT_EQ(first.body, Fetch(QUrl(PictureAddress(Origin(), *animated, lines))).body);

    QBuffer buffer;
    buffer.setData(first.body);
    QImageReader reader(&buffer, "gif");
    EXPECT_TRUE(reader.supportsAnimation());
    EXPECT_EQ(reader.loopCount(), -1) << "loops forever";
    QList<QImage> frames;
    for (QImage frame = reader.read(); !frame.isNull(); frame = reader.read())
        frames << frame.convertToFormat(QImage::Format_RGB32);
    ASSERT_EQ(frames.size(), kAnimationFrames);
    EXPECT_EQ(frames[0].size(), QSize(kPictureWidth, kPictureHeight));
    EXPECT_NE(frames[0], frames[1]) << "the frames differ, so the picture moves";
}

struct BadRequest {
    const char* method;
    QString pathAndQuery;
    int status;
};

TEST_F(SiteOnLoopback, BadRequestsGetHttpErrors) {
    const QString longLine = QString(kMaxLineLength + 1, QChar(0x5B57));  // 字
    const QString fullLine = QString(kMaxLineLength, QChar(0x5B57));
    const BadRequest rows[] = {
        {"GET", "/nothing-here", 404},
        {"GET", "/qmzt/vornelk/", 404},
        {"GET", "/t/no-such-template.html", 404},
        {"GET", "/t/.html", 404},
        {"GET", "/render/no-such-template.jpg", 404},
        {"GET", "/render/white-card.gif", 404},
        {"GET", "/render/light-board.jpg", 404},
        {"GET", "/render/white-card", 404},
        {"GET", "/render/white-card.jpg?l1=" + longLine, 400},
        {"GET", "/render/white-card.jpg?l1=" + fullLine, 200},
        {"GET", "/render/white-card.jpg?l5=x", 400},
        {"GET", "/render/white-card.jpg?l1=a&l1=b", 400},
        {"GET", "/render/white-card.jpg?l1=%FF%FE", 400},
        {"GET", "/render/white-card.jpg?l2=a%0Ab", 400},
        {"GET", "/render/white-card.jpg?l3=" + QString(kMaxQueryBytes, 'a'), 400},
        {"POST", "/qmzt/vornelk/shuju.html", 405},
        {"PUT", "/render/white-card.jpg", 405},
        {"DELETE", "/", 405},
    };
    for (const BadRequest& row : rows) {
        SCOPED_TRACE((row.method + (" " + row.pathAndQuery.left(80))).toStdString());
        const HttpReply reply = Fetch(At(row.pathAndQuery), row.method);
        EXPECT_EQ(reply.status, row.status);
        if (row.status == 405) {
            EXPECT_EQ(reply.allow, "GET");
        }
    }
}

struct HostRow {
    QByteArray host;
    QString origin;
};

TEST(SiteOrigin, PagesReferToTheRequestedHostOnlyWhenItIsThisMachinesLoopback) {
    const DemoSite site(SiteSettings{4242, QString()});
    const HostRow rows[] = {
        {"127.0.0.1:4242", "http://127.0.0.1:4242"},
        {"localhost:18080", "http://localhost:18080"},
        {"127.0.0.1", "http://127.0.0.1:4242"},
        {"127.0.0.1:0", "http://127.0.0.1:4242"},
        {"127.0.0.1:99999", "http://127.0.0.1:4242"},
        {"example.com:80", "http://127.0.0.1:4242"},
        {"127.0.0.1:80\"><script>", "http://127.0.0.1:4242"},
        {"", "http://127.0.0.1:4242"},
    };
    for (const HostRow& row : rows) {
        SCOPED_TRACE(row.host.toStdString());
        const Response catalogue = site.Handle({true, "/qmzt/vornelk/shuju.html", {}, row.host});
        const QList<CatalogueLine> lines = ParseCatalogue(catalogue.body);
        ASSERT_FALSE(lines.isEmpty());
        EXPECT_TRUE(lines.front().address.startsWith((row.origin + "/t/").toLatin1()))
            << lines.front().address.toStdString();
        const Response page = site.Handle({true, "/t/white-card.html", {}, row.host});
        EXPECT_TRUE(page.body.contains(("\"" + row.origin + "/render/white-card.jpg\"").toUtf8()));
    }
}

// The site program as the run command and the end-to-end tests start it.
class SiteProgram {
public:
    explicit SiteProgram(const QStringList& arguments) {
        process_.start(QStringLiteral(PLAKARU_DEMO_SITE_EXE),
                       QStringList{"--port", "0", "--print-port"} + arguments);
        if (!process_.waitForStarted()) return;
        while (!process_.canReadLine() && process_.waitForReadyRead(20000)) {
        }
        port_ = process_.readLine().trimmed().toUShort();
    }
    ~SiteProgram() {
        process_.kill();
        process_.waitForFinished();
    }
    quint16 Port() const { return port_; }
    QUrl At(const QString& path) const {
        return QUrl(QStringLiteral("http://127.0.0.1:%1%2").arg(port_).arg(path));
    }

private:
    QProcess process_;
    quint16 port_ = 0;
};

void WriteFile(const QString& path, const QString& text) {
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(text.toUtf8());
}

TEST(SiteProgramOptions, VersionFileIsPublishedInGbkAndReadAgainOnEveryRequest) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("version.txt"));
    const QString record = QStringLiteral(
        "官方版本：1.1←\r\n官方公告：新版本←\r\n更新内容：测试←\r\n下载地址：http://127.0.0.1/←");
    WriteFile(path, record);
    const SiteProgram site({"--version-file", path});
    ASSERT_NE(site.Port(), 0) << "the program prints its port first";

    const HttpReply published = Fetch(site.At("/qmzt/vornelk/vornelk.html"));
    EXPECT_EQ(published.status, 200);
    EXPECT_EQ(published.body, Gbk(record));
    EXPECT_TRUE(published.body.contains(kVersion11Gbk));

    WriteFile(path, QStringLiteral("官方版本：1.0←"));
    EXPECT_EQ(Fetch(site.At("/qmzt/vornelk/vornelk.html")).body, kVersion10Gbk);

    ASSERT_TRUE(QFile::remove(path));
    EXPECT_EQ(Fetch(site.At("/qmzt/vornelk/vornelk.html")).status, 500);
    EXPECT_TRUE(Fetch(site.At("/qmzt/vornelk/shuju.html"))
                    .body.contains(QStringLiteral("http://127.0.0.1:%1/t/").arg(site.Port()).toLatin1()));
}

}  // namespace
}  // namespace plakaru::demosite
