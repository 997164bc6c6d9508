#pragma once
// An owning pointer to a COM object, holding one reference and releasing it when it goes, and a
// VARIANT that owns its contents.

#include <utility>

#include "backends/win32/windows_api.h"

#include <oleauto.h>
#include <unknwn.h>

namespace plakaru::platform::win32 {

template <typename T>
class ComPtr {
public:
    ComPtr() = default;
    // Takes a reference of its own on `object`.
    explicit ComPtr(T* object) : object_(object) {
        if (object_ != nullptr) object_->AddRef();
    }
    ComPtr(const ComPtr& other) : ComPtr(other.object_) {}
    ComPtr(ComPtr&& other) noexcept : object_(std::exchange(other.object_, nullptr)) {}
    ComPtr& operator=(ComPtr other) noexcept {
        std::swap(object_, other.object_);
        return *this;
    }
    ~ComPtr() { Reset(); }

    // Takes over a reference the caller already holds (a creation function's result).
    static ComPtr Adopt(T* object) {
        ComPtr pointer;
        pointer.object_ = object;
        return pointer;
    }

    void Reset() {
        if (T* object = std::exchange(object_, nullptr)) object->Release();
    }

    // For functions that hand out a new reference through a T** parameter.
    T** Receive() {
        Reset();
        return &object_;
    }

    // The same object through another of its interfaces; empty when it has none.
    template <typename U>
    [[nodiscard]] ComPtr<U> As(REFIID id) const {
        ComPtr<U> other;
        if (object_ != nullptr) object_->QueryInterface(id, reinterpret_cast<void**>(other.Receive()));
        return other;
    }

    [[nodiscard]] T* Get() const { return object_; }
    T* operator->() const { return object_; }
    explicit operator bool() const { return object_ != nullptr; }

private:
    T* object_ = nullptr;
};

struct ComVariant {
    VARIANT value;
    ComVariant() { VariantInit(&value); }
    ~ComVariant() { VariantClear(&value); }
    ComVariant(const ComVariant&) = delete;
    ComVariant& operator=(const ComVariant&) = delete;
};

}  // namespace plakaru::platform::win32
