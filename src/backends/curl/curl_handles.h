#pragma once
// Owning wrappers for libcurl's handles, so every handle is released on every path.

#include <curl/curl.h>

#include <memory>

namespace plakaru::platform::curl {

struct EasyCleanup {
    void operator()(CURL* easy) const { curl_easy_cleanup(easy); }
};
struct MultiCleanup {
    void operator()(CURLM* multi) const { curl_multi_cleanup(multi); }
};
struct ListCleanup {
    void operator()(curl_slist* list) const { curl_slist_free_all(list); }
};

using EasyHandle = std::unique_ptr<CURL, EasyCleanup>;
using MultiHandle = std::unique_ptr<CURLM, MultiCleanup>;
using HeaderList = std::unique_ptr<curl_slist, ListCleanup>;

// Keeps libcurl's process-wide set-up alive while a client exists (libcurl counts the calls).
class CurlLibrary {
public:
    CurlLibrary() { curl_global_init(CURL_GLOBAL_DEFAULT); }
    ~CurlLibrary() { curl_global_cleanup(); }
    CurlLibrary(const CurlLibrary&) = delete;
    CurlLibrary& operator=(const CurlLibrary&) = delete;
    CurlLibrary(CurlLibrary&&) = delete;
    CurlLibrary& operator=(CurlLibrary&&) = delete;
};

// An easy handle added to a multi handle; removes it again before either is released.
class MultiMembership {
public:
    MultiMembership() = default;
    MultiMembership(CURLM* multi, CURL* easy) : multi_(multi), easy_(easy) {
        if (curl_multi_add_handle(multi, easy) != CURLM_OK) multi_ = nullptr;
    }
    ~MultiMembership() {
        if (multi_ != nullptr) curl_multi_remove_handle(multi_, easy_);
    }
    MultiMembership(const MultiMembership&) = delete;
    MultiMembership& operator=(const MultiMembership&) = delete;
    MultiMembership(MultiMembership&&) = delete;
    MultiMembership& operator=(MultiMembership&&) = delete;

    explicit operator bool() const { return multi_ != nullptr; }

private:
    CURLM* multi_ = nullptr;
    CURL* easy_ = nullptr;
};

}  // namespace plakaru::platform::curl
