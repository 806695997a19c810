// Cold start to first paint, and idle memory, of a program that shows a page
// in a web view, measured from outside so that Quiltmark and WebKitGTK's own
// MiniBrowser are measured the same way:
//   - start: just before the program is started (a new process each run);
//   - first paint: the first moment a patch of the window's lower right
//     content shows the page's own background colour (the web view is white
//     and the GTK window light before the page paints). Near that colour, not
//     merely dark: a window the X server has just mapped and nobody has
//     drawn yet shows the black beneath it, and taking that for the page
//     would stop the clock before the web process has done its work;
//   - CPU until first paint: the run time of every process of the program at
//     that moment (a shared machine stretches the wall time much more), also
//     per process, to tell where it went;
//   - idle memory: after the first paint and a quiet period, the resident
//     set (VmRSS) and proportional set (Pss) summed over the program and all
//     its descendants (WebKit's web and network processes).
// Several commands are run in turn, run by run, so that a busy moment of the
// shared machine falls on each alike. Prints one line per run and the medians.
//
//   first_paint [--runs N] [--idle SECONDS] -- command [args...] [-- command [args...]]...
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <dirent.h>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "x_property.h"

namespace {

using Clock = std::chrono::steady_clock;

std::optional<unsigned long> window_pid(Display* display, Window window) {
    static const Atom pid_atom = XInternAtom(display, "_NET_WM_PID", False);
    const auto items = qm::test::read_property32(display, window, pid_atom, XA_CARDINAL, 1);
    if (!items || items->size() != 1) return std::nullopt;
    return items->front();
}

// The biggest viewable window anywhere in the tree that names `pid`.
Window find_window(Display* display, Window parent, unsigned long pid, int& best_area) {
    Window found = None;
    Window root = None;
    Window up = None;
    Window* children = nullptr;
    unsigned int count = 0;
    if (!XQueryTree(display, parent, &root, &up, &children, &count)) return None;
    for (unsigned int i = 0; i < count; ++i) {
        XWindowAttributes attributes{};
        if (XGetWindowAttributes(display, children[i], &attributes) &&
            attributes.map_state == IsViewable && window_pid(display, children[i]) == pid &&
            attributes.width * attributes.height > best_area) {
            best_area = attributes.width * attributes.height;
            found = children[i];
        }
        if (Window deeper = find_window(display, children[i], pid, best_area)) found = deeper;
    }
    if (children != nullptr) XFree(children);
    return found;
}

// The page's background (src/styles.css, --bg: #1c1c1e).
constexpr int page_background[3] = {0x1c, 0x1c, 0x1e};

bool page_painted(Display* display, Window window) {
    XWindowAttributes attributes{};
    if (!XGetWindowAttributes(display, window, &attributes)) return false;
    constexpr int patch = 8;
    const int x = attributes.width - 40;
    const int y = attributes.height - 40;
    if (x < 0 || y < 0) return false;
    XImage* image = XGetImage(display, window, x, y, patch, patch, AllPlanes, ZPixmap);
    if (image == nullptr) return false;
    const auto channel = [](unsigned long pixel, unsigned long mask) {
        int shift = 0;
        while (mask != 0 && (mask & 1u) == 0) {
            mask >>= 1;
            ++shift;
        }
        return static_cast<int>((pixel >> shift) & mask);
    };
    const auto near = [](int value, int wanted) { return std::abs(value - wanted) <= 6; };
    bool page = true;
    for (int j = 0; j < patch && page; ++j) {
        for (int i = 0; i < patch && page; ++i) {
            const unsigned long pixel = XGetPixel(image, i, j);
            page = near(channel(pixel, image->red_mask), page_background[0]) &&
                   near(channel(pixel, image->green_mask), page_background[1]) &&
                   near(channel(pixel, image->blue_mask), page_background[2]);
        }
    }
    XDestroyImage(image);
    return page;
}

long parent_of(long pid) {
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string text((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
    const auto close = text.rfind(')');
    if (close == std::string::npos) return -1;
    std::istringstream rest(text.substr(close + 2));
    std::string state;
    long ppid = -1;
    rest >> state >> ppid;
    return ppid;
}

std::vector<long> process_tree(long root) {
    std::vector<std::pair<long, long>> all;  // pid, parent
    if (DIR* proc = opendir("/proc")) {
        while (dirent* entry = readdir(proc)) {
            char* end = nullptr;
            const long pid = std::strtol(entry->d_name, &end, 10);
            if (end != nullptr && *end == '\0' && pid > 0) all.emplace_back(pid, parent_of(pid));
        }
        closedir(proc);
    }
    std::vector<long> tree{root};
    for (std::size_t i = 0; i < tree.size(); ++i) {
        for (const auto& [pid, parent] : all) {
            if (parent == tree[i]) tree.push_back(pid);
        }
    }
    return tree;
}

// Run time so far of one process, in ms. The threads' own counters are exact
// (ns) but miss threads that have ended; the process's counters in stat keep
// those but come in whole clock ticks. Each is at most the true figure (the
// ticks are cut, not rounded), so the larger one is the closer.
double process_cpu_ms(long pid) {
    const std::string base = "/proc/" + std::to_string(pid);
    double threads_ms = 0.0;
    if (DIR* tasks = opendir((base + "/task").c_str())) {
        while (dirent* entry = readdir(tasks)) {
            if (entry->d_name[0] == '.') continue;
            std::ifstream schedstat(base + "/task/" + entry->d_name + "/schedstat");
            double ns = 0.0;
            if (schedstat >> ns) threads_ms += ns / 1e6;
        }
        closedir(tasks);
    }
    std::ifstream stat(base + "/stat");
    std::string text((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
    const auto close = text.rfind(')');
    if (close == std::string::npos) return threads_ms;
    std::istringstream rest(text.substr(close + 2));
    std::string field;
    double ticks = 0.0;
    for (int index = 3; index <= 15 && rest >> field; ++index) {
        if (index == 14 || index == 15)
            ticks += std::strtod(field.c_str(), nullptr);  // utime, stime
    }
    return std::max(threads_ms, ticks * 1000.0 / static_cast<double>(sysconf(_SC_CLK_TCK)));
}

std::string process_name(long pid) {
    std::ifstream comm("/proc/" + std::to_string(pid) + "/comm");
    std::string name;
    std::getline(comm, name);
    return name;
}

// The total, and each process's part ("name ms, ...") to tell where it went.
double tree_cpu_ms(long root, std::string& parts) {
    double total = 0.0;
    for (const long pid : process_tree(root)) {
        const double ms = process_cpu_ms(pid);
        total += ms;
        char part[96];
        std::snprintf(part, sizeof part, "%s%s %.0f", parts.empty() ? "" : ", ",
                      process_name(pid).c_str(), ms);
        parts += part;
    }
    return total;
}

long kib_field(const std::string& path, const std::string& field) {
    std::ifstream in(path);
    std::string line;
    while (std::getline(in, line)) {
        if (line.rfind(field, 0) == 0) return std::strtol(line.c_str() + field.size(), nullptr, 10);
    }
    return 0;
}

double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values.empty() ? 0.0 : values[values.size() / 2];
}

struct Measured {
    std::vector<double> paints, cpu, rss, pss;
};

// The command with its arguments: one program run with different options
// (the floor with another engine setting) is told apart by them.
std::string label(char** command) {
    std::string text = command[0];
    for (char** arg = command + 1; *arg != nullptr; ++arg) text += std::string(" ") + *arg;
    return text;
}

// One run of one command: first paint, then idle memory; false if it never painted.
bool measure(Display* display, char** command, int idle_seconds, Measured& into) {
    const auto start = Clock::now();
    const pid_t pid = fork();
    if (pid == 0) {
        setpgid(0, 0);
        execvp(command[0], command);
        _exit(127);
    }
    setpgid(pid, pid);
    std::optional<double> painted;
    double cpu_ms = 0.0;
    std::string cpu_parts;
    while (Clock::now() - start < std::chrono::seconds(30)) {
        int area = 0;
        const Window window =
            find_window(display, DefaultRootWindow(display), static_cast<unsigned long>(pid), area);
        if (window != None && page_painted(display, window)) {
            painted = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
            cpu_ms = tree_cpu_ms(pid, cpu_parts);
            break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    if (painted) {
        std::this_thread::sleep_for(std::chrono::seconds(idle_seconds));
        long rss_kib = 0;
        long pss_kib = 0;
        const auto tree = process_tree(pid);
        for (const long member : tree) {
            const std::string base = "/proc/" + std::to_string(member);
            rss_kib += kib_field(base + "/status", "VmRSS:");
            pss_kib += kib_field(base + "/smaps_rollup", "Pss:");
        }
        into.paints.push_back(*painted);
        into.cpu.push_back(cpu_ms);
        into.rss.push_back(static_cast<double>(rss_kib) / 1024.0);
        into.pss.push_back(static_cast<double>(pss_kib) / 1024.0);
        std::printf(
            "%s: first paint %.1f ms, CPU %.1f ms, idle RSS %.1f MiB, PSS %.1f MiB (%zu processes; "
            "CPU ms until first paint: %s)\n",
            label(command).c_str(), *painted, cpu_ms, into.rss.back(), into.pss.back(), tree.size(),
            cpu_parts.c_str());
    } else {
        std::printf("%s: no first paint within 30 s\n", label(command).c_str());
    }
    std::fflush(stdout);
    kill(-pid, SIGTERM);
    waitpid(pid, nullptr, 0);
    // WebKit's helpers outlive the program for a moment: the next run would
    // share their pages and its PSS come out lower. So the group goes first.
    const auto gone_by = Clock::now() + std::chrono::seconds(5);
    while (kill(-pid, 0) == 0 && Clock::now() < gone_by) {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    kill(-pid, SIGKILL);
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    return painted.has_value();
}

}  // namespace

int main(int argc, char** argv) {
    int runs = 10;
    int idle_seconds = 5;
    int at = 1;
    for (; at < argc && std::strcmp(argv[at], "--") != 0; ++at) {
        if (std::strcmp(argv[at], "--runs") == 0 && at + 1 < argc) runs = std::atoi(argv[++at]);
        if (std::strcmp(argv[at], "--idle") == 0 && at + 1 < argc)
            idle_seconds = std::atoi(argv[++at]);
    }
    // Commands follow, each after a "--"; the "--" are cut out in place.
    std::vector<char**> commands;
    for (; at < argc; ++at) {
        if (std::strcmp(argv[at], "--") == 0) {
            argv[at] = nullptr;
            if (at + 1 < argc) commands.push_back(argv + at + 1);
        }
    }
    if (commands.empty()) {
        std::fprintf(
            stderr,
            "usage: first_paint [--runs N] [--idle S] -- command [args...] [-- command...]\n");
        return 2;
    }
    // Windows come and go while the tree is walked: a BadWindow is expected.
    XSetErrorHandler([](Display*, XErrorEvent*) { return 0; });
    Display* display = XOpenDisplay(nullptr);
    if (display == nullptr) {
        std::fprintf(stderr, "first_paint: no display\n");
        return 2;
    }
    // Interleaved, so that a busy moment of the machine falls on all of them alike.
    std::vector<Measured> results(commands.size());
    bool all = true;
    for (int run = 0; run < runs; ++run) {
        for (std::size_t c = 0; c < commands.size(); ++c) {
            all = measure(display, commands[c], idle_seconds, results[c]) && all;
        }
    }
    XCloseDisplay(display);
    for (std::size_t c = 0; c < commands.size(); ++c) {
        std::printf(
            "%s: median of %zu runs: first paint %.1f ms, CPU %.1f ms, idle RSS %.1f MiB, idle PSS "
            "%.1f MiB\n",
            label(commands[c]).c_str(), results[c].paints.size(), median(results[c].paints),
            median(results[c].cpu), median(results[c].rss), median(results[c].pss));
    }
    return all ? 0 : 1;
}
