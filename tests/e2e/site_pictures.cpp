/*
 * Each call to Download is one blocking libcurl request that collects the body into a string.
 * SitePicture builds on it: where a template has a session, it downloads the template page first,
 * cuts the token out of the text and sends it as a cookie with the picture request. A failure at
 * either step comes back as an empty string.
 */
#include "site_pictures.h"

#include <curl/curl.h>

#include <QRegularExpression>
#include <memory>

#include "pages.h"
#include "site.h"

namespace plakaru::testing {

std::string Download(const std::string& address, const std::string& cookie) {
    std::string body;
    std::unique_ptr<CURL, decltype(&curl_easy_cleanup)> curl(curl_easy_init(), curl_easy_cleanup);
    curl_easy_setopt(curl.get(), CURLOPT_URL, address.c_str());
    curl_easy_setopt(curl.get(), CURLOPT_NOPROXY, "*");
    if (!cookie.empty()) curl_easy_setopt(curl.get(), CURLOPT_COOKIE, cookie.c_str());
    // The unary plus turns the lambda into a plain function pointer, which the variadic
    // curl_easy_setopt needs. libcurl passes 1 as the unnamed size, so count alone is the number
    // of bytes; returning less would abort the transfer.
    curl_easy_setopt(
        curl.get(), CURLOPT_WRITEFUNCTION, +[](char* data, size_t, size_t count, void* out) {
            static_cast<std::string*>(out)->append(data, count);
            return count;
        });
    curl_easy_setopt(curl.get(), CURLOPT_WRITEDATA, &body);
    long status = 0;
    if (curl_easy_perform(curl.get()) != CURLE_OK) return {};
    curl_easy_getinfo(curl.get(), CURLINFO_RESPONSE_CODE, &status);
    return status == 200 ? body : std::string();
}

std::string SitePicture(const std::string& origin, const demosite::Template& tmpl,
                        const demosite::SignLines& lines) {
    const QString site = QString::fromStdString(origin);
    std::string cookie;
    if (tmpl.session) {
        static const QRegularExpression kToken(QStringLiteral("sessionToken = \"([0-9a-f]+)\""));
        const std::string page = Download(demosite::TemplatePageAddress(site, tmpl).toStdString());
        const QRegularExpressionMatch match = kToken.match(QString::fromStdString(page));
        if (!match.hasMatch()) return {};
        cookie = std::string(demosite::kSessionCookie) + "=" + match.captured(1).toStdString();
    }
    return Download(demosite::PictureAddress(site, tmpl, lines).toStdString(), cookie);
}

}  // namespace plakaru::testing
