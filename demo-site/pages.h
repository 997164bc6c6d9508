#pragma once
// The HTML pages of the site: the generator home page and one generator page per template.
// `origin` is the site's own "http://host:port" address, as the pages refer to it.

#include <QByteArray>
#include <QString>
#include <QStringList>

#include "sign_lines.h"
#include "templates.h"

namespace plakaru::demosite {

// "origin/t/<id>.html": the template's generator page.
QString TemplatePageAddress(const QString& origin, const Template& tmpl);

// "origin/render/<id>.<ext>?l1=..&l2=..&l3=..&l4=..", each line percent-encoded from UTF-8
// exactly as the page script's encodeURIComponent does it.
QString PictureAddress(const QString& origin, const Template& tmpl, const SignLines& lines);

QByteArray HomePage(const QString& origin);

// Text fields text1..text4, the make image "btnmake" and the preview image "previewimg".
// Clicking the make image points the preview at the picture address of the fields' values.
// With a session token, the make first puts it into the session cookie (kSessionCookie).
QByteArray GeneratorPage(const QString& origin, const Template& tmpl, const QByteArray& session = {});

// Generator pages of old or odd make, all for the first template, at "origin/odd/<name>.html":
// - no-doctype: the generator page without a doctype (quirks mode);
// - ie-edge: the generator page, served with "X-UA-Compatible: IE=edge";
// - frameset: a frameset whose first frame (frame-maker) is a generator page with its fields
//   filled in as served (FrameLines()) and whose second frame is blank (about:blank);
// - javascript-link: the make image inside <a href="javascript:makePicture()">, no onclick;
// - no-script: no script element at all; the make image's onclick attribute does the work;
// - ie7: the generator page, served with "X-UA-Compatible: IE=EmulateIE7";
// - focus: the generator page, which focuses text1 once it has loaded and text2 a second later;
// - gone: a page that is not there any more, answered with status 404 and a small page.
const QStringList& OddPageNames();
const SignLines& FrameLines();
// Empty for an unknown name.
QByteArray OddPage(const QString& origin, QStringView name);

}  // namespace plakaru::demosite
