#pragma once

#include <new>
#include <utility>

#include "platform/WinTypes.h"

namespace quenna {

// Holds one counted reference on an interface or object and releases it.
template <class T>
class ComPtr {
public:
    ComPtr() = default;
    ComPtr(std::nullptr_t) {}
    // Adds a reference of its own; see Attach for taking over one.
    explicit ComPtr(T* pointer) : pointer_(pointer) { AddRefHeld(); }
    ComPtr(const ComPtr& other) : pointer_(other.pointer_) { AddRefHeld(); }
    ComPtr(ComPtr&& other) noexcept : pointer_(std::exchange(other.pointer_, nullptr)) {}
    template <class U, class = std::enable_if_t<std::is_convertible_v<U*, T*>>>
    ComPtr(const ComPtr<U>& other) : pointer_(other.Get()) {
        AddRefHeld();
    }
    ~ComPtr() { Reset(); }

    ComPtr& operator=(ComPtr other) noexcept {
        std::swap(pointer_, other.pointer_);
        return *this;
    }

    // Takes over a reference the caller already owns.
    static ComPtr Attach(T* pointer) {
        ComPtr held;
        held.pointer_ = pointer;
        return held;
    }
    // Gives up the reference without releasing it.
    T* Detach() { return std::exchange(pointer_, nullptr); }

    void Reset() {
        if (T* old = std::exchange(pointer_, nullptr)) old->Release();
    }

    T* Get() const { return pointer_; }
    T* operator->() const { return pointer_; }
    T& operator*() const { return *pointer_; }
    explicit operator bool() const { return pointer_ != nullptr; }

    // For out parameters: releases what is held and returns the slot.
    T** Put() {
        Reset();
        return &pointer_;
    }
    // For out parameters typed void**; the pointer written must be a T*.
    void** PutVoid() { return reinterpret_cast<void**>(Put()); }

    // Hands a new reference to an out parameter.
    HRESULT CopyTo(T** out) const {
        if (out == nullptr) return E_POINTER;
        *out = pointer_;
        AddRefHeld();
        return S_OK;
    }

    // QueryInterface for another interface of the same object.
    template <class I>
    HRESULT As(ComPtr<I>& out) const {
        if (pointer_ == nullptr) return E_POINTER;
        void* found = nullptr;
        const HRESULT result = pointer_->QueryInterface(I::Iid, &found);
        out = ComPtr<I>::Attach(SUCCEEDED(result) ? static_cast<I*>(found) : nullptr);
        return result;
    }

    friend bool operator==(const ComPtr& a, const ComPtr& b) { return a.pointer_ == b.pointer_; }
    friend bool operator!=(const ComPtr& a, const ComPtr& b) { return a.pointer_ != b.pointer_; }

private:
    void AddRefHeld() const {
        if (pointer_ != nullptr) pointer_->AddRef();
    }

    T* pointer_ = nullptr;
};

// The two ways to create a reference-counted object; nothing else calls
// their constructors.
//
// MakeObject: an object that its owner hands out directly (no class id). It
// is constructed with count 0 and the returned pointer holds the first
// reference; Initialize does not run.
template <class T, class... Args>
ComPtr<T> MakeObject(Args&&... args) {
    return ComPtr<T>(new T(std::forward<Args>(args)...));
}

// MakeInitializedObject: as MakeObject, then runs the object's Initialize, as
// the class factory, element children and list items are made. Returns
// Initialize's result; on failure the object is destroyed and out stays empty.
template <class T, class... Args>
HRESULT MakeInitializedObject(ComPtr<T>& out, Args&&... args) {
    out.Reset();
    ComPtr<T> object = MakeObject<T>(std::forward<Args>(args)...);
    const HRESULT result = object->Initialize();
    if (SUCCEEDED(result)) out = std::move(object);
    return result;
}

// QueryInterface through any interface or object pointer into a typed out pointer.
template <class I, class From>
HRESULT QueryInterfaceAs(From* from, I** out) {
    if (out == nullptr) return E_POINTER;
    *out = nullptr;
    if (from == nullptr) return E_POINTER;
    void* found = nullptr;
    const HRESULT result = from->QueryInterface(I::Iid, &found);
    if (SUCCEEDED(result)) *out = static_cast<I*>(found);
    return result;
}

}  // namespace quenna
