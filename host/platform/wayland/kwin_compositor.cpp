// See kwin_compositor.h. One request is one script run:
//   write the script to a private file (mode 0600, in the user's runtime
//   directory) -> loadScript(path, name) -> start() -> wait for its report
//   -> unloadScript(name) -> delete the file.
// The report is the script's callDBus to our own connection; it arrives in
// context_, which only wait_for_report() iterates, so no other event of the
// program runs in the middle of a command. A report that comes late (after
// its run timed out) carries an old token and is dropped.
#include "kwin_compositor.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <utility>
#include <vector>

namespace qm::wayland {
namespace {

constexpr const char* kwin_name = "org.kde.KWin";
constexpr const char* scripting_path = "/Scripting";
constexpr const char* scripting_interface = "org.kde.kwin.Scripting";

constexpr const char* report_xml =
    "<node><interface name='org.quiltmark.KWinReport'>"
    "<method name='Report'><arg type='s' direction='in'/></method>"
    "</interface></node>";

GDBusInterfaceInfo* report_interface() {
    static GDBusNodeInfo* node = g_dbus_node_info_new_for_xml(report_xml, nullptr);
    return node->interfaces[0];
}

// A script written where only this user can read it, deleted when done.
class ScriptFile {
  public:
    explicit ScriptFile(const std::string& text) {
        std::string name = std::string(g_get_user_runtime_dir()) + "/quiltmark-kwin-XXXXXX.js";
        std::vector<char> buffer(name.begin(), name.end());
        buffer.push_back('\0');
        const int fd = mkstemps(buffer.data(), 3);  // creates it with mode 0600
        if (fd < 0) return;
        path_ = buffer.data();
        const bool written = write_all(fd, text);
        if (close(fd) != 0 || !written) remove();
    }
    ~ScriptFile() { remove(); }
    ScriptFile(const ScriptFile&) = delete;
    ScriptFile& operator=(const ScriptFile&) = delete;

    const std::string& path() const { return path_; }  // empty when not written

  private:
    static bool write_all(int fd, const std::string& text) {
        std::size_t done = 0;
        while (done < text.size()) {
            const ssize_t n = write(fd, text.data() + done, text.size() - done);
            if (n <= 0) return false;
            done += static_cast<std::size_t>(n);
        }
        return true;
    }
    void remove() {
        if (!path_.empty()) unlink(path_.c_str());
        path_.clear();
    }
    std::string path_;
};

std::string new_token(std::uint64_t run) {
    char text[40];
    std::snprintf(text, sizeof text, "%08x%08x%llx", g_random_int(), g_random_int(),
                  static_cast<unsigned long long>(run));
    return text;
}

}  // namespace

std::unique_ptr<KwinCompositor> KwinCompositor::connect() {
    gchar* address = g_dbus_address_get_for_bus_sync(G_BUS_TYPE_SESSION, nullptr, nullptr);
    if (address == nullptr) return nullptr;
    GMainContext* context = g_main_context_new();
    // The connection dispatches incoming calls to the thread-default
    // context at the time it is made: ours.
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
    std::unique_ptr<KwinCompositor> kwin(new KwinCompositor(context, BusPtr(bus)));
    if (kwin->registration_ == 0) return nullptr;
    return kwin;
}

KwinCompositor::KwinCompositor(GMainContext* context, BusPtr bus)
    : context_(context), bus_(std::move(bus)) {
    static const GDBusInterfaceVTable vtable = {&KwinCompositor::on_report, nullptr, nullptr, {}};
    g_main_context_push_thread_default(context_);
    registration_ = g_dbus_connection_register_object(
        bus_.get(), kwin_report_path, report_interface(), &vtable, this, nullptr, nullptr);
    g_main_context_pop_thread_default(context_);
}

KwinCompositor::~KwinCompositor() {
    if (registration_ != 0) g_dbus_connection_unregister_object(bus_.get(), registration_);
    g_dbus_connection_close_sync(bus_.get(), nullptr, nullptr);
    bus_.reset();
    // Anything still queued for the connection is dropped with the context.
    while (g_main_context_iteration(context_, FALSE)) {
    }
    g_main_context_unref(context_);
}

void KwinCompositor::on_report(GDBusConnection*, const gchar*, const gchar*, const gchar*,
                               const gchar*, GVariant* args, GDBusMethodInvocation* invocation,
                               gpointer self) {
    auto* kwin = static_cast<KwinCompositor*>(self);
    const gchar* text = nullptr;
    g_variant_get(args, "(&s)", &text);
    if (!kwin->token_.empty() && !kwin->report_) {
        kwin->report_ = report_body(text, kwin->token_);
    }
    g_dbus_method_invocation_return_value(invocation, nullptr);
}

bool KwinCompositor::wait_for_report() {
    bool timed_out = false;
    GSource* timer = g_timeout_source_new(bus_timeout_ms);
    g_source_set_callback(
        timer,
        [](gpointer flag) {
            *static_cast<bool*>(flag) = true;
            return G_SOURCE_REMOVE;
        },
        &timed_out, nullptr);
    g_source_attach(timer, context_);
    while (!report_ && !timed_out) g_main_context_iteration(context_, TRUE);
    g_source_destroy(timer);
    g_source_unref(timer);
    return report_.has_value();
}

std::optional<std::string> KwinCompositor::run_script(
    const std::function<std::string(const ReportAddress&)>& make) {
    const gchar* unique = g_dbus_connection_get_unique_name(bus_.get());
    if (unique == nullptr || !is_unique_bus_name(unique)) return std::nullopt;
    token_ = new_token(++runs_);
    report_.reset();

    ScriptFile file(make({unique, token_}));
    if (file.path().empty()) return std::nullopt;
    const std::string name = "quiltmark-" + token_;
    const VariantPtr loaded =
        call(bus_.get(), kwin_name, scripting_path, scripting_interface, "loadScript",
             g_variant_new("(ss)", file.path().c_str(), name.c_str()), "(i)");
    gint32 id = -1;
    if (loaded) g_variant_get(loaded.get(), "(i)", &id);
    if (id >= 0 &&
        call(bus_.get(), kwin_name, scripting_path, scripting_interface, "start", nullptr, "()")) {
        wait_for_report();
    }
    call(bus_.get(), kwin_name, scripting_path, scripting_interface, "unloadScript",
         g_variant_new("(s)", name.c_str()), "(b)");
    token_.clear();
    return std::exchange(report_, std::nullopt);
}

std::optional<FocusedWindow> KwinCompositor::focused_window() {
    const std::optional<std::string> body = run_script(kwin_read_script);
    if (!body) return std::nullopt;
    return parse_read_report(*body);
}

void KwinCompositor::maximize_focused() {
    run_script(kwin_maximize_script);
}

void KwinCompositor::place_focused(const SnapRect& frame) {
    run_script([&](const ReportAddress& to) { return kwin_place_script(to, frame); });
}

}  // namespace qm::wayland
