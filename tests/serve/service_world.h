#pragma once
// The picture service on fakes: hidden pages acting out the site's generator pages on a
// simulated clock, the site's picture server, a cache on fake files and the real SHA-256.

#include <cstddef>
#include <memory>
#include <string>
#include <vector>

#include "backends/openssl/openssl_digest.h"
#include "fakes/fake_hidden_browsers.h"
#include "fakes/fake_platform.h"
#include "serve/picture_cache.h"
#include "serve/service.h"
#include "serve/site_state.h"

namespace plakaru::serve {

struct ServiceWorld {
    explicit ServiceWorld(std::size_t cacheBytes) : cache{files, digest, {"/cache"}, cacheBytes} {
        web.timers = &timers;
    }

    // The service on these parts, with the site as it stands.
    Service& Start(const ServiceSettings& settings) {
        cache.Open();
        service =
            std::make_unique<Service>(ServiceParts{browsers, timers, web, digest, clock, cache}, settings);
        service->SetSite(site);
        return *service;
    }

    // The site's picture server gives `picture` for the picture `page` shows with these lines.
    void ServePicture(const std::string& page, const std::vector<std::string>& lines,
                      const std::string& picture, int status = 200) {
        const std::string address = fakes::FakeHiddenBrowsers::PictureAddress(page, lines);
        web.Serve("pics.test:80" + address.substr(std::string("http://pics.test").size()), Bytes(picture),
                  status);
    }

    fakes::FakeTimers timers;
    fakes::FakeHiddenBrowsers browsers{timers};
    fakes::FakeWeb web;
    fakes::FakeFiles files;
    platform::openssl::OpensslDigest digest;
    fakes::TimersClock clock{timers};
    PictureCache cache;
    SiteState site;
    std::unique_ptr<Service> service;
};

}  // namespace plakaru::serve
