// Small COM helpers for the WebView2 shell: a reference-counted handler
// object built from a lambda (the runtime takes its completion and event
// handlers as COM objects); what the runtime hands out is owned by WRL's
// ComPtr, which MinGW ships.
//
// Use make_callback<Interface>(iid, lambda): the lambda receives Invoke's
// arguments and returns its HRESULT.
#pragma once

#include <windows.h>
// (the Windows headers need windows.h first)
#include <objidl.h>
#include <wrl/client.h>

#include <atomic>
#include <utility>

namespace qm::shell::webview2 {

// Owns one reference to a COM object. Assigning a raw pointer takes a new
// reference (for pointers borrowed from a callback); an out-parameter written
// through ReleaseAndGetAddressOf() is adopted as it comes.
using Microsoft::WRL::ComPtr;

// Takes over the one reference `object` comes with. MinGW's ComPtr::Attach
// adds a reference of its own (Microsoft's does not), which would leak the
// object, so adoption goes through the out-parameter instead.
template <typename T>
ComPtr<T> adopt(T* object) {
    ComPtr<T> owned;
    *owned.ReleaseAndGetAddressOf() = object;
    return owned;
}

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
    return adopt<Interface>(new Callback<Interface, Fn, Args...>(iid, std::move(fn)));
}

// The handler object for `Interface`, starting with one reference owned by
// the returned pointer.
template <typename Interface, typename Fn>
ComPtr<Interface> make_callback(const IID& iid, Fn fn) {
    return make_callback_for<Interface>(&Interface::Invoke, iid, std::move(fn));
}

}  // namespace qm::shell::webview2
