#pragma once
// The page-automation service that drives the generator page shown in the hidden browser.

#include "platform/form.h"
#include "text/text.h"

namespace plakaru::platform {

struct AttachResult {
    bool attached = false;
    Text error;
};

class PageDriver {
public:
    virtual ~PageDriver() = default;
    // Rebuilds the document list from the page the browser shows now.
    virtual AttachResult Attach(NativeHandle browser) = 0;
    virtual bool SetInputValue(const Text& locator, const Text& value) = 0;
    virtual bool ClickImage(const Text& locator) = 0;
    virtual Text GetImageSrc(const Text& locator) = 0;
};

}  // namespace plakaru::platform
