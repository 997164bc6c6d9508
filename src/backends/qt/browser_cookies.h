#pragma once
// The cookies the program's browsers hold, kept as one store, as the browser control and its
// Internet library keep them in one process. Every sealed browser's profile is watched from its
// making; the picture download hands the cookies to its transfer, so that a generator which
// serves its preview only to the session that made it serves the download too.

#include <QNetworkCookie>
#include <QObject>
#include <cstdint>
#include <string>
#include <vector>

class QWebEngineProfile;

namespace plakaru::platform::qt {

class BrowserCookies : public QObject {
public:
    // Follows the profile's cookie store until the profile goes: cookies it sets, replaces and
    // deletes, whether from a response or from the page's script.
    void Watch(QWebEngineProfile& profile);

    // The cookies as lines of a Netscape cookie file, the oldest first, so that a later cookie
    // of the same name, domain and path takes the place of an earlier one, as in one store. A
    // cookie whose fields would break the line format is left out.
    [[nodiscard]] std::vector<std::string> CookieFileLines() const;

private:
    struct Kept {
        const QObject* store;
        QNetworkCookie cookie;
    };
    void Remove(const QObject* store, const QNetworkCookie& cookie);

    std::vector<Kept> cookies_;  // in the order they were set
};

// One cookie as a Netscape cookie-file line; empty when a field holds a tab, a line end or
// another control character, or the cookie names no domain.
std::string CookieFileLine(const QNetworkCookie& cookie);

}  // namespace plakaru::platform::qt
