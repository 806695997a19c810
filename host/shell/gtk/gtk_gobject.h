// GObject casts and ownership for the GTK shell's files. GLib's cast macros
// are C casts, which the warnings forbid, so the casts are spelled out here
// once; GObjectPtr drops a reference the caller owns.
#pragma once

#include <glib-object.h>

#include <memory>

namespace qm::shell::gtk {

template <typename To, typename From>
To* as(From* object) {
    return reinterpret_cast<To*>(object);
}

template <typename Fn>
GCallback as_callback(Fn fn) {
    return reinterpret_cast<GCallback>(fn);
}

struct GObjectUnref {
    void operator()(gpointer object) const { g_object_unref(object); }
};
template <typename T>
using GObjectPtr = std::unique_ptr<T, GObjectUnref>;

}  // namespace qm::shell::gtk
