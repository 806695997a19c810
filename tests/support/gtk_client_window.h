// A GTK 3 window in a process of its own: the real client that the Linux
// desktop tests (tests/platform/wayland, tests/platform/i3ipc) snap. The test program starts
// itself again as the client (run_client_window_if_asked, first thing in its
// main()), as a native Wayland client or an X11 one, so that every window the
// desktop manages belongs to another process, as a user's do.
//
// The test talks to its client over the client's standard input, one command
// a line, and the client reports what it last drew in a file of the test's:
// its content size and whether the desktop has it maximized, as the desktop
// told the toolkit (xdg_toplevel's states on Wayland, _NET_WM_STATE on X11).
//
// Other programs start the client too (tests/platform/wayland/quiltmark-bar):
//   PROGRAM --window TITLE [--shape fixed|max-size|fullscreen]
//           [--raw-title BYTES] [--state FILE]
#pragma once

#include <glib.h>

#include <optional>
#include <string>

namespace qm::test {

enum class ClientKind : unsigned char { wayland, x11 };

// Of a shape that snaps must respect: a size it cannot leave, a maximum
// size, or fullscreen from the start.
enum class ClientShape : unsigned char { plain, fixed, max_size, fullscreen };

// The content size a client opens at; a max_size one may grow by the extra.
inline constexpr int client_width = 400;
inline constexpr int client_height = 300;
inline constexpr int client_max_extra_width = 100;
inline constexpr int client_max_extra_height = 50;

struct ClientState {
    int width = 0;
    int height = 0;
    bool maximized = false;
    friend bool operator==(const ClientState&, const ClientState&) = default;
};

class ClientWindow {
  public:
    // `raw_title`, when given, replaces the title on the X server with those
    // bytes (an X11 client only), as a program may set any.
    ClientWindow(ClientKind kind, const std::string& title, ClientShape shape = ClientShape::plain,
                 const std::string& raw_title = "");
    ~ClientWindow();
    ClientWindow(const ClientWindow&) = delete;
    ClientWindow& operator=(const ClientWindow&) = delete;

    // 100 new titles, one every 10 ms, the last "TITLE #100".
    void retitle();
    // As the window's title-bar button asks its desktop.
    void maximize();
    void unmaximize();
    // Killed (SIGKILL) and reaped: gone at once, as a program that crashes,
    // before the desktop has noticed.
    void close();

    // What it last drew; nullopt before its first frame.
    std::optional<ClientState> state() const;

  private:
    void send(const char* line);

    GPid pid_ = 0;
    int commands_ = -1;
    std::string state_dir_;
    std::string state_file_;
};

// When argv asks for a client window (--window ...), runs it to its end and
// answers its exit status; nullopt otherwise.
std::optional<int> run_client_window_if_asked(int argc, char** argv);

}  // namespace qm::test
