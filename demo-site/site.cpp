#include "site.h"

#include <QFile>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QStringList>
#include <algorithm>

#include "pages.h"
#include "picture.h"
#include "platform/gbk_codec.h"
#include "sign_lines.h"
#include "templates.h"

namespace plakaru::demosite {
namespace {

constexpr qint64 kMaxVersionFileBytes = 64 * 1024;
const QByteArray kTextType = "text/plain; charset=utf-8";
const QByteArray kGbkTextType = "text/plain; charset=GBK";
const QByteArray kHtmlType = "text/html; charset=utf-8";

Response Error(int status, const QByteArray& reason) {
    return {status, kTextType, reason + "\n"};
}

QByteArray ToGbk(const QString& text) {
    const QByteArray utf8 = text.toUtf8();
    const std::string gbk = platform::Utf8ToGbk(std::string_view(utf8.constData(), utf8.size()));
    return QByteArray(gbk.data(), static_cast<qsizetype>(gbk.size()));
}

QString DefaultVersionRecord(const QString& origin) {
    return QStringList{
        QStringLiteral("官方版本：1.0←"),
        QStringLiteral("官方公告：欢迎使用举牌生成器演示站点！本站随程序附带，只在本机提供服务。←"),
        QStringLiteral(
            "更新内容：六款模板：白卡、红板、粉笔小黑板、纸箱牌、会闪的灯牌，还有只认本次会话的会员卡。←"),
        QStringLiteral("下载地址：%1/←").arg(origin),
    }
        .join(QStringLiteral("\r\n"));
}

// "/prefix<name>suffix" gives name; anything else gives a null view.
QStringView Between(QStringView path, QStringView prefix, QStringView suffix) {
    // The size test keeps a prefix and suffix that overlap in a short path from giving a negative
    // length. An empty name, as in "/t/.html", is not null, so callers can tell it from a
    // mismatch.
    if (!path.startsWith(prefix) || !path.endsWith(suffix) || path.size() < prefix.size() + suffix.size())
        return {};
    return path.sliced(prefix.size(), path.size() - prefix.size() - suffix.size());
}

}  // namespace

QByteArray Sessions::Start() {
    quint32 words[4];
    // Four words of 32 bits from the system's generator make a token of 32 hex digits. This
    // happens before the lock is taken, which is needed only for the shared list.
    QRandomGenerator::system()->fillRange(words);
    QByteArray token = QByteArray(reinterpret_cast<const char*>(words), sizeof words).toHex();
    const std::lock_guard lock(mutex_);
    tokens_.push_back(token);
    // The oldest token makes room for the new one, and from then on Carried no longer accepts it.
    if (tokens_.size() > kKept) tokens_.pop_front();
    return token;
}

bool Sessions::Carried(const QByteArray& cookieHeader) const {
    // With the '=' in the prefix, a cookie whose name merely begins with kSessionCookie does not
    // match.
    const QByteArray prefix = QByteArray(kSessionCookie) + '=';
    const std::lock_guard lock(mutex_);
    for (const QByteArray& pair : cookieHeader.split(';')) {
        const QByteArray cookie = pair.trimmed();
        if (!cookie.startsWith(prefix)) continue;
        const QByteArray token = cookie.mid(prefix.size());
        if (std::find(tokens_.begin(), tokens_.end(), token) != tokens_.end()) return true;
    }
    return false;
}

// The button picture does not depend on the request, so it is encoded once here and Handle returns
// the stored bytes.
DemoSite::DemoSite(SiteSettings settings)
    : settings_(std::move(settings)), buttonPicture_(MakeButtonPicture()) {}

// Takes over the request's host only when it is a loopback name with a port from 1 to 65535, such
// as "localhost:8080". "localhost:99999" passes the pattern but not the range check, and like a
// foreign host or one without a port it gives the loopback address with the configured port.
QString DemoSite::Origin(const QByteArray& host) const {
    static const QRegularExpression kLoopbackHost(
        QStringLiteral("^(127\\.0\\.0\\.1|localhost):([0-9]{1,5})$"));
    const QRegularExpressionMatch match = kLoopbackHost.match(QString::fromLatin1(host));
    if (match.hasMatch()) {
        const int port = match.captured(2).toInt();
        if (port > 0 && port <= 65535) return QStringLiteral("http://%1:%2").arg(match.captured(1)).arg(port);
    }
    return QStringLiteral("http://127.0.0.1:%1").arg(settings_.port);
}

Response DemoSite::Handle(const Request& request) const {
    if (!request.isGet) return Error(405, "method not allowed: this site answers GET only");
    const QString path = QString::fromLatin1(request.path);
    const QString origin = Origin(request.host);
    if (path == u"/") return {200, kHtmlType, HomePage(origin)};
    if (path == u"/qmzt/vornelk/shuju.html") return Catalogue(origin);
    if (path == u"/qmzt/vornelk/vornelk.html") return VersionRecord(origin);
    if (path == u"/img/btnmake.gif") return {200, "image/gif", buttonPicture_};
    if (const QStringView id = Between(path, u"/t/", u".html"); !id.isNull()) {
        const Template* tmpl = FindTemplate(id);
        if (!tmpl) return Error(404, "no such template");
        return {200, kHtmlType,
                GeneratorPage(origin, *tmpl, tmpl->session ? sessions_.Start() : QByteArray())};
    }
    if (const QStringView name = Between(path, u"/odd/", u".html"); !name.isNull()) {
        QByteArray page = OddPage(origin, name);
        if (page.isEmpty()) return Error(404, "no such page");
        const QByteArray compatibility = name == u"ie-edge" ? QByteArray("IE=edge")
                                         : name == u"ie7"   ? QByteArray("IE=EmulateIE7")
                                                            : QByteArray();
        const bool gone = name == u"gone" || name == u"gone-short";
        return {gone ? 404 : 200, kHtmlType, std::move(page), compatibility};
    }
    const auto picture = PictureRequest(request);
    if (const auto* answer = std::get_if<Response>(&picture)) return *answer;
    if (const auto* order = std::get_if<PictureOrder>(&picture)) return Paint(*order);
    return Error(404, "not found");
}

std::variant<std::monostate, Response, PictureOrder> DemoSite::PictureRequest(const Request& request) const {
    if (!request.isGet) return {};
    const QString path = QString::fromLatin1(request.path);
    const QStringView name = Between(path, u"/render/", u"");
    if (name.isNull()) return {};
    const qsizetype dot = name.lastIndexOf(u'.');
    const Template* tmpl = dot < 0 ? nullptr : FindTemplate(name.first(dot));
    // The extension must be that of the template's own format; a known template asked for in the
    // other format gets 404 too.
    if (!tmpl || name.sliced(dot + 1) != QLatin1StringView(FileExtension(tmpl->format))) {
        return Error(404, "no such picture");
    }
    QByteArray problem;
    const std::optional<SignLines> lines = ParseSignLines(request.query, problem);
    if (!lines) return Error(400, "bad picture request: " + problem);
    // A session template's blank card, the preview its page shows at first, is anyone's.
    const bool blank =
        std::all_of(lines->begin(), lines->end(), [](const QString& line) { return line.isEmpty(); });
    // This test needs the parsed lines, since four empty ones pass without a session. A single
    // blank, sent as "l1=+", is not empty and does need one.
    if (tmpl->session && !blank && !sessions_.Carried(request.cookie))
        return Error(403, "no session: this picture is served to the page that made it");
    return PictureOrder{tmpl, *lines};
}

Response DemoSite::Paint(const PictureOrder& order) {
    QByteArray picture = RenderPicture(*order.tmpl, order.lines);
    if (picture.isEmpty()) return Error(500, "picture could not be encoded");
    return {200, MediaType(order.tmpl->format), std::move(picture)};
}

Response DemoSite::Catalogue(const QString& origin) const {
    QStringList lines;
    for (const Template& tmpl : Templates()) {
        // Three hyphens stand between title and address, four between address and extension.
        lines << QString::fromUtf8(tmpl.title) + "---" + TemplatePageAddress(origin, tmpl) + "----" +
                     FileExtension(tmpl.format);
    }
    return {200, kGbkTextType, ToGbk(lines.join(QStringLiteral("\r\n")))};
}

Response DemoSite::VersionRecord(const QString& origin) const {
    if (settings_.versionFile.isEmpty()) return {200, kGbkTextType, ToGbk(DefaultVersionRecord(origin))};
    QFile file(settings_.versionFile);
    if (!file.open(QIODevice::ReadOnly)) return Error(500, "version record unavailable");
    // One byte more than the limit is asked for, so that an oversized file shows itself: 65536
    // bytes pass, 65537 are refused. The file is read anew for each request, so an edit takes
    // effect without a restart.
    const QByteArray content = file.read(kMaxVersionFileBytes + 1);
    if (content.size() > kMaxVersionFileBytes) return Error(500, "version record too large");
    return {200, kGbkTextType, ToGbk(QString::fromUtf8(content))};
}

}  // namespace plakaru::demosite
