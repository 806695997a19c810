// Small COM helpers for the WebView2 shell: a reference-counted handler
// object built from a lambda (the runtime takes its completion and event
// handlers as COM objects), and an owning pointer that releases what the
// runtime hands out.
//
// Use make_callback<Interface>(iid, lambda): the lambda receives Invoke's
// arguments and returns its HRESULT.
#pragma once

#include <windows.h>
// (the Windows headers need windows.h first)
#include <objidl.h>

#include <atomic>
#include <utility>

namespace qm::wv2 {

// Owns one reference to a COM object.
template <typename T>
class ComPtr {
  public:
    ComPtr() = default;
    ComPtr(const ComPtr&) = delete;
    ComPtr& operator=(const ComPtr&) = delete;
    ComPtr(ComPtr&& other) noexcept : ptr_(std::exchange(other.ptr_, nullptr)) {}
    ComPtr& operator=(ComPtr&& other) noexcept {
        if (this != &other) {
            reset();
            ptr_ = std::exchange(other.ptr_, nullptr);
        }
        return *this;
    }
    ~ComPtr() { reset(); }

    // Takes a new reference (for pointers borrowed from a callback).
    static ComPtr retain(T* ptr) {
        ComPtr owned;
        owned.ptr_ = ptr;
        if (ptr) ptr->AddRef();
        return owned;
    }

    void reset() {
        if (ptr_) std::exchange(ptr_, nullptr)->Release();
    }
    T* get() const noexcept { return ptr_; }
    T* operator->() const noexcept { return ptr_; }
    explicit operator bool() const noexcept { return ptr_ != nullptr; }
    // For out-parameters: the object written there becomes owned.
    T** put() {
        reset();
        return &ptr_;
    }

  private:
    T* ptr_ = nullptr;
};

// Frees a string that the runtime allocated for an out-parameter.
struct CoString {
    LPWSTR text = nullptr;
    CoString() = default;
    CoString(const CoString&) = delete;
    CoString& operator=(const CoString&) = delete;
    ~CoString() { CoTaskMemFree(text); }
};

// The handler interfaces, like every COM interface, have no virtual
// destructor: the object deletes itself in Release, so no caller ever deletes
// it through an interface pointer.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wnon-virtual-dtor"

// IUnknown for one interface: answers for IUnknown and `iid`, and deletes
// itself when the last reference goes. Starts with one reference.
template <typename Interface>
class ComObject : public Interface {
  public:
    explicit ComObject(const IID& iid) : iid_(iid) {}
    virtual ~ComObject() = default;

    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** object) override {
        if (!object) return E_POINTER;
        if (IsEqualIID(riid, IID_IUnknown) || IsEqualIID(riid, iid_)) {
            *object = static_cast<Interface*>(this);
            this->AddRef();
            return S_OK;
        }
        *object = nullptr;
        return E_NOINTERFACE;
    }
    ULONG STDMETHODCALLTYPE AddRef() override { return ++refs_; }
    ULONG STDMETHODCALLTYPE Release() override {
        const ULONG left = --refs_;
        if (left == 0) delete this;
        return left;
    }

  private:
    const IID iid_;
    std::atomic<ULONG> refs_{1};
};

// One handler interface implemented by a callable. Invoke's signature is the
// interface's own, taken from its single method.
template <typename Interface, typename Fn, typename... Args>
class Callback final : public ComObject<Interface> {
  public:
    Callback(const IID& iid, Fn fn) : ComObject<Interface>(iid), fn_(std::move(fn)) {}

    HRESULT STDMETHODCALLTYPE Invoke(Args... args) override {
        // An exception must not cross into the runtime's frames.
        try {
            return fn_(args...);
        } catch (...) {
            return E_FAIL;
        }
    }

  private:
    Fn fn_;
};

#pragma GCC diagnostic pop

template <typename Interface, typename... Args, typename Fn>
ComPtr<Interface> make_callback_for(HRESULT (STDMETHODCALLTYPE Interface::*)(Args...),
                                    const IID& iid, Fn fn) {
    ComPtr<Interface> owned;
    *owned.put() = new Callback<Interface, Fn, Args...>(iid, std::move(fn));
    return owned;
}

// The handler object for `Interface`, starting with one reference owned by
// the returned pointer.
template <typename Interface, typename Fn>
ComPtr<Interface> make_callback(const IID& iid, Fn fn) {
    return make_callback_for<Interface>(&Interface::Invoke, iid, std::move(fn));
}

}  // namespace qm::wv2
