// The session bus as the compositor backends use it: one private connection
// of Quiltmark's own whose events (replies, signals, reports, changes of a
// name's owner) are dispatched in a private GLib context, never in the GTK
// main loop. They are dispatched when a command runs: drain() at its start,
// and while a call waits for its answer, which it does until a deadline the
// command sets, never longer. Nothing else of the program runs meanwhile,
// and a compositor that does not answer costs a command its deadline at
// most. Start at SessionLink::call().
//
// The connection owns Quiltmark's well-known name, client_bus_name, for as
// long as the program runs: our GNOME Shell extension answers only that
// name's owner. When another program holds it at start (a second Quiltmark,
// or any other), open() says so once on standard error, and the link waits
// in the bus's queue for it.
#pragma once

#include <gio/gio.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "deadline.h"

namespace qm::wayland {

inline constexpr const char* client_bus_name = "org.quiltmark.Quiltmark";

struct VariantUnref {
    void operator()(GVariant* v) const { g_variant_unref(v); }
};
using VariantPtr = std::unique_ptr<GVariant, VariantUnref>;

struct ObjectUnref {
    void operator()(gpointer object) const { g_object_unref(object); }
};
using BusPtr = std::unique_ptr<GDBusConnection, ObjectUnref>;

class SessionLink {
  public:
    // Null without a session bus. Waits (a second at most, on the bus
    // daemon, not on a compositor) until client_bus_name is ours or another
    // instance holds it.
    static std::unique_ptr<SessionLink> open();
    ~SessionLink();
    SessionLink(const SessionLink&) = delete;
    SessionLink& operator=(const SessionLink&) = delete;

    GDBusConnection* bus() const { return bus_.get(); }
    GMainContext* context() const { return context_; }
    // Our connection's unique name (":1.42").
    std::string unique_name() const;
    // True while this connection owns client_bus_name (a second instance
    // waits in the bus's queue for it).
    bool owns_client_name() const { return owns_client_name_; }

    // The connection `unique_name` in words for a message: the name, and the
    // process behind it where the bus daemon says (a short wait on it).
    std::string describe_connection(const std::string& unique_name);

    // Dispatches whatever has arrived; does not wait.
    void drain();
    // Dispatches events until `done` or `deadline`; true when done.
    bool wait_until(const std::function<bool()>& done, Deadline deadline);

    // The method's reply if it has the type `reply` ("()" for none) and came
    // before `deadline`, else null; errors fold into null. `args` (floating
    // or null) is consumed. A reply that comes late is dropped on arrival.
    // `arrival`, when given, gets the reply's place in the order of events
    // (next_serial()).
    VariantPtr call(const char* name, const char* path, const char* interface, const char* method,
                    GVariant* args, const char* reply, Deadline deadline,
                    std::uint64_t* arrival = nullptr);

    // Numbers events in the order they are dispatched: a handler that takes
    // one can tell whether it came before or after a call's reply.
    std::uint64_t next_serial() { return ++serial_; }

    // Runs `make` with this link's context as the thread's default, so that
    // what it sets up (subscriptions, watches, objects) dispatches here.
    template <typename F>
    auto in_context(F&& make) {
        g_main_context_push_thread_default(context_);
        struct Pop {
            GMainContext* context;
            ~Pop() { g_main_context_pop_thread_default(context); }
        } pop{context_};
        return make();
    }

  private:
    struct Reply;
    SessionLink(GMainContext* context, BusPtr bus);
    static void on_reply(GObject* source, GAsyncResult* result, gpointer data);
    void tell_name_held();

    GMainContext* context_;
    BusPtr bus_;
    guint name_id_ = 0;
    bool owns_client_name_ = false;
    bool name_settled_ = false;
    std::uint64_t serial_ = 0;
};

}  // namespace qm::wayland
