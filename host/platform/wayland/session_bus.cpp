// See session_bus.h. Calls are GDBus's asynchronous ones, made with our
// context as the thread's default so that their replies arrive there; the
// wait iterates that context alone. A reply's slot is shared with the
// callback, which may run after the caller has given up (on a later drain).
#include "session_bus.h"

#include <algorithm>
#include <cstdio>
#include <string>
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
    if (link->name_settled_ && !link->owns_client_name_) link->tell_name_held();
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

namespace {

constexpr const char* bus_daemon = "org.freedesktop.DBus";
constexpr const char* bus_daemon_path = "/org/freedesktop/DBus";
constexpr auto bus_daemon_limit = std::chrono::milliseconds(200);

// The process's command name, as /proc has it; empty when unreadable.
std::string command_of(guint32 pid) {
    gchar* text = nullptr;
    const std::string path = "/proc/" + std::to_string(pid) + "/comm";
    if (!g_file_get_contents(path.c_str(), &text, nullptr, nullptr)) return {};
    std::string name(text);
    g_free(text);
    while (!name.empty() && (name.back() == '\n' || name.back() == '\r')) name.pop_back();
    return name;
}

}  // namespace

std::string SessionLink::describe_connection(const std::string& unique_name) {
    std::string words = "the connection " + unique_name;
    const VariantPtr pid =
        call(bus_daemon, bus_daemon_path, bus_daemon, "GetConnectionUnixProcessID",
             g_variant_new("(s)", unique_name.c_str()), "(u)", Clock::now() + bus_daemon_limit);
    if (!pid) return words;
    guint32 number = 0;
    g_variant_get(pid.get(), "(u)", &number);
    words += " (process " + std::to_string(number);
    // A command name is the process's own choice: only printable ASCII of it.
    std::string command = command_of(number);
    for (char& c : command) {
        if (c < 0x20 || c > 0x7e) c = '?';
    }
    if (!command.empty()) words += ", " + command;
    return words + ")";
}

void SessionLink::tell_name_held() {
    const VariantPtr owner =
        call(bus_daemon, bus_daemon_path, bus_daemon, "GetNameOwner",
             g_variant_new("(s)", client_bus_name), "(s)", Clock::now() + bus_daemon_limit);
    const gchar* name = nullptr;
    if (owner) g_variant_get(owner.get(), "(&s)", &name);
    const std::string holder =
        name != nullptr ? describe_connection(name) : std::string("another program");
    std::fprintf(stderr,
                 "quiltmark: the session bus name %s is held by %s; until it lets go, "
                 "Quiltmark's GNOME Shell extension answers that program and not this one\n",
                 client_bus_name, holder.c_str());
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
