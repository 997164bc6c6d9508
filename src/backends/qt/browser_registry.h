#pragma once
// Hands out native handles for the browser controls and resolves them again. A handle is a
// number that is never reused, so a handle kept past its browser's destruction resolves to
// nothing instead of to a newer browser.

#include <QPointer>
#include <QWidget>
#include <map>

#include "platform/form.h"

namespace plakaru::platform::qt {

class BrowserRegistry {
public:
    NativeHandle Register(QWidget* view) {
        const NativeHandle handle = next_++;
        views_[handle] = view;
        return handle;
    }

    // Null when the handle was never given out or its browser is gone.
    [[nodiscard]] QWidget* Find(NativeHandle handle) const {
        auto it = views_.find(handle);
        return it == views_.end() ? nullptr : it->second.data();
    }

private:
    std::map<NativeHandle, QPointer<QWidget>> views_;
    NativeHandle next_ = 0x1000;
};

}  // namespace plakaru::platform::qt
