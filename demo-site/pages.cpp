#include "pages.h"

#include <QUrl>

#include "site.h"

namespace plakaru::demosite {
namespace {

// Characters encodeURIComponent leaves as they are, beyond letters, digits, "-", "." and "_".
const QByteArray kUriComponentMarks = "!~*'()";

const char* const kStyle = R"(<style>
body { font-family: "Noto Sans CJK SC", sans-serif; background: #f4f1ea; color: #333; margin: 0; padding: 16px 24px; }
h1 { font-size: 22px; }
.maker { display: flex; gap: 28px; align-items: flex-start; }
.fields label { display: block; margin: 8px 0; }
.fields input { width: 240px; font-size: 15px; }
.fields img { cursor: pointer; margin-top: 12px; }
.templates { display: flex; flex-wrap: wrap; gap: 18px; list-style: none; padding: 0; }
.templates a { display: block; text-align: center; color: #333; text-decoration: none; }
.templates img { display: block; border: 1px solid #ccc; background: #fff; }
</style>)";

// The page script, plain ES5. It clips each line to the site's limit without splitting a
// surrogate pair, so the picture address is always one the site accepts.
const char* const kMakeScript = R"(<script>
function clipLine(text) {
  if (text.length <= %1) return text;
  var end = %1;
  var last = text.charCodeAt(end - 1);
  if (last >= 0xD800 && last <= 0xDBFF) end = end - 1;
  return text.substring(0, end);
}
function makePicture() {
  if (typeof sessionToken == "string") document.cookie = "%2=" + sessionToken + "; path=/";
  var parts = [];
  for (var i = 1; i <= 4; i++) {
    parts.push("l" + i + "=" + encodeURIComponent(clipLine(document.getElementById("text" + i).value)));
  }
  document.getElementById("previewimg").src = pictureBase + "?" + parts.join("&");
}
</script>)";

QString Escaped(const QString& text) {
    return text.toHtmlEscaped();
}

QString Title(const Template& tmpl) {
    return QString::fromUtf8(tmpl.title);
}

QString PictureBase(const QString& origin, const Template& tmpl) {
    return origin + "/render/" + tmpl.id + "." + FileExtension(tmpl.format);
}

QByteArray Document(const QString& title, const QString& body, bool doctype = true) {
    return QStringLiteral(
               "%4<html lang=\"zh-CN\">\n<head>\n<meta "
               "charset=\"utf-8\">\n<title>%1</title>\n%2\n</head>\n"
               "<body>\n%3</body>\n</html>\n")
        .arg(Escaped(title), QString::fromLatin1(kStyle), body,
             doctype ? QStringLiteral("<!DOCTYPE html>\n") : QString())
        .toUtf8();
}

QString TextField(int number, const QString& value) {
    static const char* const kLabels[] = {"第一行", "第二行", "第三行", "第四行"};
    return QStringLiteral(
               "<label>%1 <input type=\"text\" id=\"text%2\" name=\"text%2\" value=\"%3\"></label>\n")
        .arg(QString::fromUtf8(kLabels[number - 1]))
        .arg(number)
        .arg(Escaped(value));
}

// How a generator page is made: the usual one, or one of the odd ones.
struct PageMake {
    bool doctype = true;
    enum class Trigger { Script, ScriptLink, NoScriptElement } trigger = Trigger::Script;
    SignLines preset{};       // the fields' values as served
    QByteArray session{};     // the visitor's session token, for a session template
    bool grabsFocus = false;  // the page focuses a field as it loads, and again a second later
};

// A page that takes the keyboard for itself, as some generator pages do: a field gets the focus
// once the page has loaded, and another one from a timer later.
const char* const kFocusScript = R"(<script>
window.onload = function () {
  document.getElementById("text1").focus();
  setTimeout(function () { document.getElementById("text2").focus(); }, 1000);
};
</script>)";

// The make image's own handler on a page without any script element: the whole make step in
// the attribute, each line cut to the site's limit.
QString InlineMake(const QString& pictureBase) {
    return QStringLiteral(
               "var p=[];for(var i=1;i<=4;i++){p.push('l'+i+'='+encodeURIComponent("
               "document.getElementById('text'+i).value.substring(0,%1)));}"
               "document.getElementById('previewimg').src='%2?'+p.join('&');")
        .arg(kMaxLineLength)
        .arg(pictureBase);
}

QByteArray Generator(const QString& origin, const Template& tmpl, const PageMake& make) {
    QString fields;
    for (int number = 1; number <= 4; ++number) fields += TextField(number, make.preset[number - 1]);
    const QString base = PictureBase(origin, tmpl);
    const QString button = QStringLiteral(
                               "<img id=\"btnmake\" src=\"%1/img/btnmake.gif\" width=\"120\" "
                               "height=\"40\" alt=\"生成图片\"%2>")
                               .arg(Escaped(origin));
    QString maker;
    QString scripts;
    switch (make.trigger) {
        case PageMake::Trigger::Script:
            maker = button.arg(QStringLiteral(" onclick=\"makePicture()\""));
            break;
        case PageMake::Trigger::ScriptLink:
            maker = QStringLiteral("<a href=\"javascript:makePicture()\">%1</a>").arg(button.arg(QString()));
            break;
        case PageMake::Trigger::NoScriptElement:
            maker = button.arg(QStringLiteral(" onclick=\"%1\"").arg(Escaped(InlineMake(base))));
            break;
    }
    if (make.trigger != PageMake::Trigger::NoScriptElement) {
        const QString session =
            make.session.isEmpty()
                ? QString()
                : QStringLiteral(" var sessionToken = \"%1\";").arg(QString::fromLatin1(make.session));
        scripts = QStringLiteral("<script>var pictureBase = \"%1\";%2</script>\n%3\n")
                      .arg(base, session,
                           QString::fromLatin1(kMakeScript)
                               .arg(kMaxLineLength)
                               .arg(QLatin1StringView(kSessionCookie)));
        if (make.grabsFocus) scripts += QString::fromLatin1(kFocusScript) + '\n';
    }
    const QString body =
        QStringLiteral(
            "<p><a href=\"%1/\">返回首页</a></p>\n<h1>%2</h1>\n<div class=\"maker\">\n"
            "<form class=\"fields\" onsubmit=\"return false;\">\n%3%4\n</form>\n"
            "<img id=\"previewimg\" src=\"%5\" width=\"396\" height=\"515\" alt=\"预览\">\n</div>\n%6")
            .arg(Escaped(origin), Escaped(Title(tmpl)), fields, maker,
                 Escaped(PictureAddress(origin, tmpl, make.preset)), scripts);
    return Document(Title(tmpl) + QStringLiteral(" - 举牌生成器"), body, make.doctype);
}

QByteArray Frameset(const QString& origin) {
    return QStringLiteral(
               "<!DOCTYPE html PUBLIC \"-//W3C//DTD HTML 4.01 Frameset//EN\" "
               "\"http://www.w3.org/TR/html4/frameset.dtd\">\n<html>\n<head>\n<meta charset=\"utf-8\">\n"
               "<title>举牌生成器</title>\n</head>\n<frameset rows=\"*,40\">\n"
               "<frame name=\"maker\" src=\"%1/odd/frame-maker.html\">\n"
               "<frame name=\"blank\" src=\"about:blank\">\n</frameset>\n</html>\n")
        .arg(Escaped(origin))
        .toUtf8();
}

}  // namespace

const QStringList& OddPageNames() {
    static const QStringList names{
        QStringLiteral("no-doctype"),      QStringLiteral("ie-edge"),   QStringLiteral("frameset"),
        QStringLiteral("javascript-link"), QStringLiteral("no-script"), QStringLiteral("ie7"),
        QStringLiteral("focus"),           QStringLiteral("gone"),      QStringLiteral("gone-short")};
    return names;
}

const SignLines& FrameLines() {
    static const SignLines lines{QStringLiteral("框架里的字"), QStringLiteral("frameset"), QString(),
                                 QString()};
    return lines;
}

QByteArray OddPage(const QString& origin, QStringView name) {
    const Template& tmpl = Templates().front();
    if (name == u"no-doctype") return Generator(origin, tmpl, {.doctype = false});
    if (name == u"ie-edge" || name == u"ie7") return Generator(origin, tmpl, {});
    if (name == u"focus") return Generator(origin, tmpl, {.grabsFocus = true});
    // The browser control may show an error page of its own in place of a server's error page
    // shorter than 512 bytes; the two 404 pages lie on either side of that length.
    if (name == u"gone")
        return Document(
            QStringLiteral("找不到网页"),
            QStringLiteral("<h1>404</h1>\n<p>这个网页已经不在了。</p>\n"
                           "<p>这个网页的模板已经从目录里删掉了。请回到首页，另选一个模板。</p>\n"));
    if (name == u"gone-short")
        return QByteArrayLiteral(
            "<!DOCTYPE html>\n<html><head><meta charset=\"utf-8\"><title>404</title></head>"
            "<body><h1>404</h1></body></html>\n");
    if (name == u"frameset") return Frameset(origin);
    if (name == u"frame-maker") return Generator(origin, tmpl, {.preset = FrameLines()});
    if (name == u"javascript-link")
        return Generator(origin, tmpl, {.trigger = PageMake::Trigger::ScriptLink});
    if (name == u"no-script") return Generator(origin, tmpl, {.trigger = PageMake::Trigger::NoScriptElement});
    return {};
}

QString TemplatePageAddress(const QString& origin, const Template& tmpl) {
    return origin + "/t/" + tmpl.id + ".html";
}

QString PictureAddress(const QString& origin, const Template& tmpl, const SignLines& lines) {
    QStringList parts;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        parts << QStringLiteral("l%1=").arg(i + 1) +
                     QString::fromLatin1(QUrl::toPercentEncoding(lines[i], kUriComponentMarks));
    }
    return PictureBase(origin, tmpl) + "?" + parts.join('&');
}

QByteArray HomePage(const QString& origin) {
    const SignLines sample{QStringLiteral("举牌示例"), QStringLiteral("Plakaru"), QString(), QString()};
    QString items;
    for (const Template& tmpl : Templates()) {
        items += QStringLiteral(
                     "<li><a href=\"%1\"><img src=\"%2\" width=\"132\" height=\"172\" alt=\"\">%3</a></li>\n")
                     .arg(Escaped(TemplatePageAddress(origin, tmpl)),
                          Escaped(PictureAddress(origin, tmpl, sample)), Escaped(Title(tmpl)));
    }
    return Document(
        QStringLiteral("举牌生成器"),
        QStringLiteral("<h1>举牌生成器 · 演示站点</h1>\n<p>选一个模板，写上四行字，点“生成图片”。</p>\n"
                       "<ul class=\"templates\">\n%1</ul>\n")
            .arg(items));
}

QByteArray GeneratorPage(const QString& origin, const Template& tmpl, const QByteArray& session) {
    return Generator(origin, tmpl, {.session = session});
}

}  // namespace plakaru::demosite
