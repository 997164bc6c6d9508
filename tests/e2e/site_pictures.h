#pragma once
// What the demo site serves, fetched outside the program with libcurl: the expected bytes of
// the end-to-end tests.

#include <string>

#include "sign_lines.h"
#include "templates.h"

namespace plakaru::testing {

// A plain GET; with a cookie ("name=value"), sent as the Cookie header. Empty on failure.
std::string Download(const std::string& address, const std::string& cookie = {});

// The bytes the site paints for these lines on the template at `origin` ("http://host:port").
// A session template serves its pictures only within a session: its page is read first and its
// session sent as the page's make would set it.
std::string SitePicture(const std::string& origin, const demosite::Template& tmpl,
                        const demosite::SignLines& lines);

}  // namespace plakaru::testing
