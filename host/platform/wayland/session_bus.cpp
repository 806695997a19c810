// See session_bus.h. Calls are GDBus's asynchronous ones, made with our
// context as the thread's default so that their replies arrive there; the
// wait iterates that context alone. A reply's slot is shared with the
// callback, which may run after the caller has given up (on a later drain).
#include "session_bus.h"

#include <algorithm>
#include <utility>

namespace qm::wayland {
namespace {

constexpr auto name_settle_limit = std::chrono::seconds(1);
// A drain ends after this many rounds even if events keep coming (another
// program flooding our connection), so that a command always gets its turn.
constexpr int drain_rounds = 256;

}  // namespace

struct SessionLink::Reply {
    SessionLink* link;
    VariantPtr value;
    bool done = false;
    std::uint64_t serial = 0;
};

void SessionLink::on_reply(GObject* source, GAsyncResult* result, gpointer data) {
    auto* slot = static_cast<std::shared_ptr<Reply>*>(data);
    GError* error = nullptr;
    GVariant* value = g_dbus_connection_call_finish(G_DBUS_CONNECTION(source), result, &error);
    if (value != nullptr) (*slot)->value.reset(value);
    g_clear_error(&error);
    (*slot)->done = true;
    (*slot)->serial = (*slot)->link->next_serial();
    delete slot;
}

namespace {

guint milliseconds_until(Deadline deadline) {
    const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now());
    return static_cast<guint>(std::max<std::chrono::milliseconds::rep>(left.count(), 0));
}

}  // namespace

std::unique_ptr<SessionLink> SessionLink::open() {
    gchar* address = g_dbus_address_get_for_bus_sync(G_BUS_TYPE_SESSION, nullptr, nullptr);
    if (address == nullptr) return nullptr;
    GMainContext* context = g_main_context_new();
    // A connection dispatches what comes in to the thread-default context at
    // the time it is made: ours.
    g_main_context_push_thread_default(context);
    GDBusConnection* bus = g_dbus_connection_new_for_address_sync(
        address,
        static_cast<GDBusConnectionFlags>(G_DBUS_CONNECTION_FLAGS_AUTHENTICATION_CLIENT |
                                          G_DBUS_CONNECTION_FLAGS_MESSAGE_BUS_CONNECTION),
        nullptr, nullptr, nullptr);
    g_main_context_pop_thread_default(context);
    g_free(address);
    if (bus == nullptr) {
        g_main_context_unref(context);
        return nullptr;
    }
    std::unique_ptr<SessionLink> link(new SessionLink(context, BusPtr(bus)));
    link->wait_until([&] { return link->name_settled_; }, Clock::now() + name_settle_limit);
    return link;
}

SessionLink::SessionLink(GMainContext* context, BusPtr bus)
    : context_(context), bus_(std::move(bus)) {
    name_id_ = in_context([&] {
        return g_bus_own_name_on_connection(
            bus_.get(), client_bus_name, G_BUS_NAME_OWNER_FLAGS_NONE,
            [](GDBusConnection*, const gchar*, gpointer self) {
                auto* link = static_cast<SessionLink*>(self);
                link->owns_client_name_ = true;
                link->name_settled_ = true;
            },
            [](GDBusConnection*, const gchar*, gpointer self) {
                auto* link = static_cast<SessionLink*>(self);
                link->owns_client_name_ = false;
                link->name_settled_ = true;
            },
            this, nullptr);
    });
}

SessionLink::~SessionLink() {
    g_bus_unown_name(name_id_);
    g_dbus_connection_close_sync(bus_.get(), nullptr, nullptr);
    bus_.reset();
    // Anything still queued for the connection (late replies) is run and
    // dropped with the context.
    while (g_main_context_iteration(context_, FALSE)) {
    }
    g_main_context_unref(context_);
}

std::string SessionLink::unique_name() const {
    const gchar* name = g_dbus_connection_get_unique_name(bus_.get());
    return name != nullptr ? name : "";
}

void SessionLink::drain() {
    for (int i = 0; i < drain_rounds && g_main_context_iteration(context_, FALSE); ++i) {
    }
}

bool SessionLink::wait_until(const std::function<bool()>& done, Deadline deadline) {
    drain();
    if (done()) return true;
    bool timed_out = false;
    GSource* timer = g_timeout_source_new(milliseconds_until(deadline));
    g_source_set_callback(
        timer,
        [](gpointer flag) {
            *static_cast<bool*>(flag) = true;
            return G_SOURCE_REMOVE;
        },
        &timed_out, nullptr);
    g_source_attach(timer, context_);
    while (!done() && !timed_out) g_main_context_iteration(context_, TRUE);
    g_source_destroy(timer);
    g_source_unref(timer);
    return done();
}

VariantPtr SessionLink::call(const char* name, const char* path, const char* interface,
                             const char* method, GVariant* args, const char* reply,
                             Deadline deadline, std::uint64_t* arrival) {
    auto slot = std::make_shared<Reply>(Reply{this, nullptr});
    GCancellable* cancel = g_cancellable_new();
    in_context([&] {
        // GDBus's own timeout is a backstop only: the wait below ends first.
        g_dbus_connection_call(bus_.get(), name, path, interface, method, args,
                               G_VARIANT_TYPE(reply), G_DBUS_CALL_FLAGS_NO_AUTO_START,
                               static_cast<gint>(milliseconds_until(deadline)) + 1000, cancel,
                               on_reply, new std::shared_ptr<Reply>(slot));
    });
    wait_until([&] { return slot->done; }, deadline);
    if (!slot->done) g_cancellable_cancel(cancel);
    g_object_unref(cancel);
    if (arrival != nullptr) *arrival = slot->serial;
    return std::move(slot->value);
}

}  // namespace qm::wayland
