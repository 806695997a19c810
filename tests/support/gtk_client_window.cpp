// The client window of gtk_client_window.h: the test's side (ClientWindow,
// which starts the client and sends it commands) and the client's own
// (run_client_window_if_asked), in one file so that the two agree on the
// command line, the commands and the state file.
#include "gtk_client_window.h"

#include <X11/Xlib.h>
#include <gdk/gdkx.h>
#include <gtk/gtk.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <cstdio>
#include <cstring>
#include <string_view>
#include <utility>
#include <vector>

namespace qm::test {
namespace {

constexpr std::array<std::pair<ClientShape, std::string_view>, 4> shape_names{{
    {ClientShape::plain, "plain"},
    {ClientShape::fixed, "fixed"},
    {ClientShape::max_size, "max-size"},
    {ClientShape::fullscreen, "fullscreen"},
}};

std::string_view name_of(ClientShape shape) {
    for (const auto& [each, name] : shape_names) {
        if (each == shape) return name;
    }
    return "plain";
}

std::optional<ClientShape> shape_named(std::string_view name) {
    for (const auto& [shape, each] : shape_names) {
        if (each == name) return shape;
    }
    return std::nullopt;
}

std::string self_path() {
    gchar* self = g_file_read_link("/proc/self/exe", nullptr);
    std::string path = self != nullptr ? self : "";
    g_free(self);
    return path;
}

// ---------------------------------------------------------------------------
// The client's side.

struct Client {
    GtkWidget* window = nullptr;
    std::string title;
    std::string state_file;
    std::optional<ClientState> written;
    int changes = 0;
};

void write_state(Client& client, const ClientState& now) {
    if (client.state_file.empty() || client.written == now) return;
    const std::string text = std::to_string(now.width) + " " + std::to_string(now.height) + " " +
                             (now.maximized ? "1" : "0");
    if (g_file_set_contents(client.state_file.c_str(), text.c_str(), -1, nullptr)) {
        client.written = now;
    }
}

// The size is written once a frame of it is drawn: only then has the desktop
// the window's buffer at that size (sway takes the size of a floating
// window's last buffer for its own).
void report(Client& client) {
    GdkWindow* drawn = gtk_widget_get_window(client.window);
    write_state(client, {gtk_widget_get_allocated_width(client.window),
                         gtk_widget_get_allocated_height(client.window),
                         drawn != nullptr &&
                             (gdk_window_get_state(drawn) & GDK_WINDOW_STATE_MAXIMIZED) != 0});
}

// The maximized state as soon as the desktop tells it, beside the size last
// drawn: GNOME Shell 48 was seen to leave an XWayland client maximized
// without a frame drawn after the state changed.
gboolean on_window_state(GtkWidget* widget, GdkEventWindowState* event, gpointer data) {
    Client& client = *static_cast<Client*>(data);
    if (client.written) {
        ClientState now = *client.written;
        now.maximized = (event->new_window_state & GDK_WINDOW_STATE_MAXIMIZED) != 0;
        write_state(client, now);
    }
    gtk_widget_queue_draw(widget);
    return FALSE;
}

gboolean next_title(gpointer data) {
    Client& client = *static_cast<Client*>(data);
    ++client.changes;
    const std::string title = client.title + " #" + std::to_string(client.changes);
    gtk_window_set_title(GTK_WINDOW(client.window), title.c_str());
    return client.changes < 100 ? G_SOURCE_CONTINUE : G_SOURCE_REMOVE;
}

// One command a line; at the end of the input (a program that starts the
// client without commands) the window stays as it is.
gboolean on_command(GIOChannel* input, GIOCondition, gpointer data) {
    Client& client = *static_cast<Client*>(data);
    gchar* line = nullptr;
    if (g_io_channel_read_line(input, &line, nullptr, nullptr, nullptr) != G_IO_STATUS_NORMAL) {
        g_free(line);
        return G_SOURCE_REMOVE;
    }
    const std::string_view command = g_strstrip(line);
    GtkWindow* window = GTK_WINDOW(client.window);
    if (command == "retitle") {
        client.changes = 0;
        g_timeout_add(10, next_title, &client);
    } else if (command == "maximize") {
        gtk_window_maximize(window);
    } else if (command == "unmaximize") {
        gtk_window_unmaximize(window);
    }
    g_free(line);
    return G_SOURCE_CONTINUE;
}

void set_raw_title(GtkWidget* window, const std::string& bytes) {
    GdkWindow* own = gtk_widget_get_window(window);
    if (bytes.empty() || !GDK_IS_X11_WINDOW(own)) return;
    Display* display = gdk_x11_get_default_xdisplay();
    XChangeProperty(
        display, gdk_x11_window_get_xid(own), XInternAtom(display, "_NET_WM_NAME", False),
        XInternAtom(display, "UTF8_STRING", False), 8, PropModeReplace,
        reinterpret_cast<const unsigned char*>(bytes.data()), static_cast<int>(bytes.size()));
    XFlush(display);
}

void shape_window(GtkWindow* window, ClientShape shape) {
    switch (shape) {
        case ClientShape::fixed:
            gtk_window_set_resizable(window, FALSE);
            gtk_widget_set_size_request(GTK_WIDGET(window), client_width, client_height);
            break;
        case ClientShape::max_size: {
            GdkGeometry hints{};
            hints.max_width = client_width + client_max_extra_width;
            hints.max_height = client_height + client_max_extra_height;
            gtk_window_set_geometry_hints(window, nullptr, &hints, GDK_HINT_MAX_SIZE);
            break;
        }
        case ClientShape::fullscreen:
            gtk_window_fullscreen(window);
            break;
        case ClientShape::plain:
            break;
    }
}

int run_client(Client& client, ClientShape shape, const std::string& raw_title) {
    gtk_init(nullptr, nullptr);
    client.window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
    GtkWindow* window = GTK_WINDOW(client.window);
    gtk_window_set_title(window, client.title.c_str());
    gtk_window_set_default_size(window, client_width, client_height);
    shape_window(window, shape);
    g_signal_connect(client.window, "destroy", G_CALLBACK(gtk_main_quit), nullptr);
    g_signal_connect(client.window, "window-state-event", G_CALLBACK(on_window_state), &client);
    GIOChannel* input = g_io_channel_unix_new(STDIN_FILENO);
    g_io_add_watch(input, static_cast<GIOCondition>(G_IO_IN | G_IO_HUP), on_command, &client);
    gtk_widget_show_all(client.window);
    g_signal_connect(
        gtk_widget_get_frame_clock(client.window), "after-paint",
        G_CALLBACK(+[](GdkFrameClock*, gpointer data) { report(*static_cast<Client*>(data)); }),
        &client);
    set_raw_title(client.window, raw_title);
    gtk_main();
    g_io_channel_unref(input);
    return 0;
}

}  // namespace

// ---------------------------------------------------------------------------
// The test's side.

ClientWindow::ClientWindow(ClientKind kind, const std::string& title, ClientShape shape,
                           const std::string& raw_title) {
    // A folder of its own: a client killed while it writes its state leaves
    // the write's temporary file beside the state file.
    gchar* state_dir = g_dir_make_tmp("qm-client-XXXXXX", nullptr);
    state_dir_ = state_dir != nullptr ? state_dir : "";
    g_free(state_dir);
    if (!state_dir_.empty()) state_file_ = state_dir_ + "/state";

    gchar** env = g_get_environ();
    env =
        g_environ_setenv(env, "GDK_BACKEND", kind == ClientKind::wayland ? "wayland" : "x11", TRUE);
    env = g_environ_setenv(env, "GTK_CSD", "0", TRUE);
    const std::string self = self_path();
    const std::string shape_text(name_of(shape));
    std::vector<const gchar*> argv = {self.c_str(),       "--window", title.c_str(),      "--shape",
                                      shape_text.c_str(), "--state",  state_file_.c_str()};
    if (!raw_title.empty()) {
        argv.push_back("--raw-title");
        argv.push_back(raw_title.c_str());
    }
    argv.push_back(nullptr);
    g_spawn_async_with_pipes(nullptr, const_cast<gchar**>(argv.data()), env,
                             G_SPAWN_DO_NOT_REAP_CHILD, nullptr, nullptr, &pid_, &commands_,
                             nullptr, nullptr, nullptr);
    g_strfreev(env);
}

ClientWindow::~ClientWindow() {
    close();
    if (state_dir_.empty()) return;
    if (GDir* dir = g_dir_open(state_dir_.c_str(), 0, nullptr)) {
        while (const gchar* name = g_dir_read_name(dir)) {
            unlink((state_dir_ + "/" + name).c_str());
        }
        g_dir_close(dir);
    }
    rmdir(state_dir_.c_str());
}

void ClientWindow::retitle() {
    send("retitle");
}

void ClientWindow::maximize() {
    send("maximize");
}

void ClientWindow::unmaximize() {
    send("unmaximize");
}

void ClientWindow::close() {
    if (commands_ >= 0) ::close(commands_);
    commands_ = -1;
    if (pid_ <= 0) return;
    kill(pid_, SIGKILL);
    waitpid(pid_, nullptr, 0);
    pid_ = 0;
}

// A client that has ended on its own (its desktop gone) would raise SIGPIPE,
// which must not end the test: ignored for the write only.
void ClientWindow::send(const char* line) {
    if (commands_ < 0) return;
    struct sigaction ignore {};
    struct sigaction previous {};
    ignore.sa_handler = SIG_IGN;
    sigaction(SIGPIPE, &ignore, &previous);
    const std::string text = std::string(line) + "\n";
    const ssize_t written = write(commands_, text.data(), text.size());
    sigaction(SIGPIPE, &previous, nullptr);
    static_cast<void>(written);  // a client that is gone has no window to command
}

std::optional<ClientState> ClientWindow::state() const {
    gchar* contents = nullptr;
    if (!g_file_get_contents(state_file_.c_str(), &contents, nullptr, nullptr)) return std::nullopt;
    ClientState state;
    int maximized = 0;
    const bool read =
        std::sscanf(contents, "%d %d %d", &state.width, &state.height, &maximized) == 3;
    g_free(contents);
    if (!read) return std::nullopt;
    state.maximized = maximized != 0;
    return state;
}

std::optional<int> run_client_window_if_asked(int argc, char** argv) {
    if (argc < 3 || std::string_view(argv[1]) != "--window") return std::nullopt;
    Client client;
    client.title = argv[2];
    ClientShape shape = ClientShape::plain;
    std::string raw_title;
    for (int i = 3; i + 1 < argc; i += 2) {
        const std::string_view option = argv[i];
        const char* value = argv[i + 1];
        if (option == "--shape") {
            const std::optional<ClientShape> named = shape_named(value);
            if (!named) return 2;
            shape = *named;
        } else if (option == "--state") {
            client.state_file = value;
        } else if (option == "--raw-title") {
            raw_title = value;
        } else {
            return 2;
        }
    }
    if (argc % 2 == 0) return 2;  // an option without its value
    return run_client(client, shape, raw_title);
}

}  // namespace qm::test
