// See kwin_compositor.h. One request is one script run:
//   write the script to a private file (mode 0600, in the user's runtime
//   directory) -> loadScript(path, name) -> start() -> wait for its report
//   -> unloadScript(name) -> delete the file.
// Every wait ends at the command's deadline. Calls left unanswered by then
// stay queued at KWin (a stopped KWin runs them when it wakes): the script's
// file is gone by then, so the load fails there, and the unload that
// follows it cleans up. A report that comes late carries an old token and
// is dropped.
//
// The model script is loaded the same way, but without waiting: its steps
// run as their answers come in, on the link's context, and its file is
// deleted once KWin has started it (KWin reads the file as it starts it).
#include "kwin_compositor.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <utility>
#include <vector>

namespace qm::wayland {
namespace {

constexpr const char* scripting_path = "/Scripting";
constexpr const char* scripting_interface = "org.kde.kwin.Scripting";
// A model script that has not reported this long after it was loaded is
// taken to have failed.
constexpr auto model_report_limit = std::chrono::seconds(5);
// At the end, the unload of the model script gets this long to go out.
constexpr auto unload_limit = std::chrono::milliseconds(200);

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

// The model script's load in flight. Its callbacks may run after the
// backend is gone (on a later drain): `kwin` is null then.
struct KwinCompositor::ModelLoad {
    KwinCompositor* kwin;
    std::unique_ptr<ScriptFile> file;
};

KwinCompositor::KwinCompositor(SessionLink& link, std::string owner)
    : link_(link), owner_(std::move(owner)) {
    static const GDBusInterfaceVTable vtable = {&KwinCompositor::on_report, nullptr, nullptr, {}};
    registration_ = link_.in_context([&] {
        return g_dbus_connection_register_object(link_.bus(), kwin_report_path, report_interface(),
                                                 &vtable, this, nullptr, nullptr);
    });
    if (registration_ == 0) {
        model_failed("our report object could not be registered");
        return;
    }
    load_model();
}

KwinCompositor::~KwinCompositor() {
    if (loading_) loading_->kwin = nullptr;
    if (!model_name_.empty()) {
        link_.call(owner_.c_str(), scripting_path, scripting_interface, "unloadScript",
                   g_variant_new("(s)", model_name_.c_str()), "(b)", Clock::now() + unload_limit);
    }
    if (registration_ != 0) g_dbus_connection_unregister_object(link_.bus(), registration_);
}

void KwinCompositor::model_failed(const char* why) {
    if (model_failed_) return;
    model_failed_ = true;
    model_.reset();
    model_token_.clear();
    std::fprintf(stderr, "quiltmark: KWin's window script %s; asking KWin at every poll instead\n",
                 why);
}

void KwinCompositor::call_scripting(const char* method, GVariant* args) {
    g_dbus_connection_call(link_.bus(), owner_.c_str(), scripting_path, scripting_interface, method,
                           args, nullptr, G_DBUS_CALL_FLAGS_NO_AUTO_START, -1, nullptr, nullptr,
                           nullptr);
}

void KwinCompositor::load_model() {
    const std::string unique = link_.unique_name();
    if (!is_unique_bus_name(unique)) {
        model_failed("has no name of ours to report to");
        return;
    }
    model_token_ = new_token(++runs_);
    model_name_ = "quiltmark-model-" + model_token_;
    model_due_ = Clock::now() + model_report_limit;
    loading_ = std::make_shared<ModelLoad>(
        ModelLoad{this, std::make_unique<ScriptFile>(kwin_model_script({unique, model_token_}))});
    if (loading_->file->path().empty()) {
        model_failed("could not be written");
        return;
    }
    link_.in_context([&] {
        g_dbus_connection_call(
            link_.bus(), owner_.c_str(), scripting_path, scripting_interface, "loadScript",
            g_variant_new("(ss)", loading_->file->path().c_str(), model_name_.c_str()),
            G_VARIANT_TYPE("(i)"), G_DBUS_CALL_FLAGS_NO_AUTO_START, -1, nullptr,
            &KwinCompositor::on_model_loaded, new std::shared_ptr<ModelLoad>(loading_));
    });
}

void KwinCompositor::on_model_loaded(GObject* source, GAsyncResult* result, gpointer data) {
    std::unique_ptr<std::shared_ptr<ModelLoad>> load(
        static_cast<std::shared_ptr<ModelLoad>*>(data));
    GVariant* reply = g_dbus_connection_call_finish(G_DBUS_CONNECTION(source), result, nullptr);
    gint32 id = -1;
    if (reply != nullptr) {
        g_variant_get(reply, "(i)", &id);
        g_variant_unref(reply);
    }
    KwinCompositor* kwin = (*load)->kwin;
    if (kwin == nullptr) return;
    if (id < 0) {
        kwin->model_failed("could not be loaded");
        return;
    }
    // Loaded: start it, and let its file go once KWin has read it.
    kwin->link_.in_context([&] {
        g_dbus_connection_call(
            kwin->link_.bus(), kwin->owner_.c_str(), scripting_path, scripting_interface, "start",
            nullptr, nullptr, G_DBUS_CALL_FLAGS_NO_AUTO_START, -1, nullptr,
            &KwinCompositor::on_model_started, new std::shared_ptr<ModelLoad>(*load));
    });
}

void KwinCompositor::on_model_started(GObject* source, GAsyncResult* result, gpointer data) {
    std::unique_ptr<std::shared_ptr<ModelLoad>> load(
        static_cast<std::shared_ptr<ModelLoad>*>(data));
    GVariant* reply = g_dbus_connection_call_finish(G_DBUS_CONNECTION(source), result, nullptr);
    if (reply != nullptr) g_variant_unref(reply);
    (*load)->file.reset();
    if ((*load)->kwin != nullptr) (*load)->kwin->loading_.reset();
}

void KwinCompositor::on_report(GDBusConnection*, const gchar* sender, const gchar*, const gchar*,
                               const gchar*, GVariant* args, GDBusMethodInvocation* invocation,
                               gpointer self) {
    auto* kwin = static_cast<KwinCompositor*>(self);
    const gchar* text = nullptr;
    g_variant_get(args, "(&s)", &text);
    if (report_is_from(sender != nullptr ? sender : "", kwin->owner_)) {
        if (!kwin->token_.empty() && !kwin->report_) {
            kwin->report_ = report_body(text, kwin->token_);
        }
        if (!kwin->model_token_.empty()) {
            if (const auto body = report_body(text, kwin->model_token_)) {
                if (auto focus = parse_model_report(*body)) kwin->model_ = std::move(*focus);
            }
        }
    }
    g_dbus_method_invocation_return_value(invocation, nullptr);
}

std::optional<std::string> KwinCompositor::run_script(
    const std::function<std::string(const ReportAddress&)>& make, Deadline deadline) {
    const std::string unique = link_.unique_name();
    if (!is_unique_bus_name(unique)) return std::nullopt;
    token_ = new_token(++runs_);
    report_.reset();

    ScriptFile file(make({unique, token_}));
    if (file.path().empty()) return std::nullopt;
    const std::string name = "quiltmark-" + token_;
    const VariantPtr loaded =
        link_.call(owner_.c_str(), scripting_path, scripting_interface, "loadScript",
                   g_variant_new("(ss)", file.path().c_str(), name.c_str()), "(i)", deadline);
    gint32 id = -1;
    if (loaded) g_variant_get(loaded.get(), "(i)", &id);
    if (id >= 0 && link_.call(owner_.c_str(), scripting_path, scripting_interface, "start", nullptr,
                              "()", deadline)) {
        link_.wait_until([&] { return report_.has_value(); }, deadline);
    }
    // Unloaded whether or not the load was answered: a late load is undone.
    link_.in_context([&] { call_scripting("unloadScript", g_variant_new("(s)", name.c_str())); });
    token_.clear();
    return std::exchange(report_, std::nullopt);
}

std::optional<KnownFocus> KwinCompositor::known_focus() {
    if (!model_ && !model_failed_ && Clock::now() > model_due_) {
        model_failed("did not report");
    }
    return model_;
}

FocusRead KwinCompositor::focused_window(Deadline deadline) {
    const std::optional<std::string> body = run_script(kwin_read_script, deadline);
    if (!body) return {};
    return {true, parse_read_report(*body)};
}

void KwinCompositor::maximize_focused(Deadline deadline) {
    run_script(kwin_maximize_script, deadline);
}

void KwinCompositor::place_focused(const SnapRect& frame, Deadline deadline) {
    run_script([&](const ReportAddress& to) { return kwin_place_script(to, frame); }, deadline);
}

}  // namespace qm::wayland
