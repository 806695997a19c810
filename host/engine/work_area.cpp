// See work_area.h. Everything is computed in 64 bits and clamped to the
// monitor, so that no published value, however large or negative, can
// overflow or push the area off its monitor.
#include "work_area.h"

#include <algorithm>

namespace qm::x11 {
namespace {

bool overlaps(const WideEdges& a, const WideEdges& b) {
    return a.left < b.right && b.left < a.right && a.top < b.bottom && b.top < a.bottom;
}

WideEdges intersection(const WideEdges& a, const WideEdges& b) {
    return {std::max(a.left, b.left), std::max(a.top, b.top), std::min(a.right, b.right),
            std::min(a.bottom, b.bottom)};
}

std::int64_t area_of(const WideEdges& e) {
    return std::max<std::int64_t>(0, e.right - e.left) *
           std::max<std::int64_t>(0, e.bottom - e.top);
}

bool is_empty(const WideEdges& e) {
    return e.right <= e.left || e.bottom <= e.top;
}

// Whether `area` keeps at least half of `monitor` across and down: less is
// no dock's or panel's doing.
bool keeps_half(const WideEdges& area, const WideEdges& monitor) {
    return !is_empty(area) && (area.right - area.left) * 2 >= monitor.right - monitor.left &&
           (area.bottom - area.top) * 2 >= monitor.bottom - monitor.top;
}

WorkArea to_work_area(const WideEdges& e) {
    // Inside a monitor, whose edges came from 32-bit values.
    return {static_cast<std::int32_t>(e.left), static_cast<std::int32_t>(e.top),
            static_cast<std::int32_t>(e.right), static_cast<std::int32_t>(e.bottom)};
}

// The published work area that covers most of the monitor, cut to it.
std::optional<WideEdges> from_gtk_workareas(const WideEdges& monitor,
                                            const std::vector<Rect>& areas) {
    std::optional<WideEdges> best;
    std::int64_t best_area = 0;
    for (const Rect& r : areas) {
        const WideEdges cut = intersection(monitor, wide_edges_of(r));
        if (area_of(cut) > best_area) {
            best = cut;
            best_area = area_of(cut);
        }
    }
    return best;
}

// A length along an edge, from a window's property: at least 0, and never
// past what 32 bits of screen can hold.
std::int64_t bounded(std::int64_t v) {
    return std::clamp<std::int64_t>(v, 0, std::int64_t{1} << 31);
}

// Takes from `area` what one strut reserves on `monitor`. A side counts
// where its band (thickness by its span along the edge) meets the monitor.
void remove_strut(WideEdges& area, const WideEdges& monitor, const Strut& s, std::int64_t width,
                  std::int64_t height) {
    const auto band = [&](std::int64_t left, std::int64_t top, std::int64_t right,
                          std::int64_t bottom) {
        const WideEdges e{left, top, right, bottom};
        return !is_empty(e) && overlaps(e, monitor);
    };
    const std::int64_t left = bounded(s[0]);
    const std::int64_t right = bounded(s[1]);
    const std::int64_t top = bounded(s[2]);
    const std::int64_t bottom = bounded(s[3]);
    if (left > 0 && band(0, bounded(s[4]), left, bounded(s[5]) + 1)) {
        area.left = std::max(area.left, left);
    }
    if (right > 0 && band(width - right, bounded(s[6]), width, bounded(s[7]) + 1)) {
        area.right = std::min(area.right, width - right);
    }
    if (top > 0 && band(bounded(s[8]), 0, bounded(s[9]) + 1, top)) {
        area.top = std::max(area.top, top);
    }
    if (bottom > 0 && band(bounded(s[10]), height - bottom, bounded(s[11]) + 1, height)) {
        area.bottom = std::min(area.bottom, height - bottom);
    }
}

// How far the docks' struts reach in from each screen edge, whatever their
// span along it: how window managers sum them into _NET_WORKAREA.
WideEdges strut_insets(const std::vector<Strut>& struts) {
    WideEdges insets{0, 0, 0, 0};
    for (const Strut& s : struts) {
        insets.left = std::max(insets.left, bounded(s[0]));
        insets.right = std::max(insets.right, bounded(s[1]));
        insets.top = std::max(insets.top, bounded(s[2]));
        insets.bottom = std::max(insets.bottom, bounded(s[3]));
    }
    return insets;
}

// Some window managers draw a panel of their own (fluxbox's toolbar,
// icewm's taskbar, fvwm3's button bar) and reserve its space without a strut
// anyone can read: their _NET_WORKAREA reaches further in from an edge than
// the docks' struts do. That space is taken from the monitors on that edge of
// the screen, or from the one monitor the published area lies on.
void remove_window_manager_panels(WideEdges& area, const WideEdges& monitor, const Rect& published,
                                  const std::vector<Strut>& struts, std::int64_t width,
                                  std::int64_t height) {
    const WideEdges net = wide_edges_of(published);
    // Published for one monitor only (fvwm3 publishes the work area of the
    // monitor it last worked on, in that monitor's own coordinates): taken
    // where it spans the docks' area along one axis, as a panel along one
    // side leaves it, or where the monitor is the whole screen; otherwise it
    // may be another monitor's, and is passed over.
    if (!is_empty(net) && net.left >= monitor.left && net.top >= monitor.top &&
        net.right <= monitor.right && net.bottom <= monitor.bottom) {
        const bool spans = (net.left <= area.left && net.right >= area.right) ||
                           (net.top <= area.top && net.bottom >= area.bottom);
        const bool only_monitor = monitor.left == 0 && monitor.top == 0 && monitor.right == width &&
                                  monitor.bottom == height;
        if (spans || only_monitor) area = intersection(area, net);
        return;
    }
    const WideEdges docks = strut_insets(struts);
    if (monitor.left == 0 && net.left > docks.left) area.left = std::max(area.left, net.left);
    if (monitor.top == 0 && net.top > docks.top) area.top = std::max(area.top, net.top);
    if (monitor.right == width && width - net.right > docks.right) {
        area.right = std::min(area.right, net.right);
    }
    if (monitor.bottom == height && height - net.bottom > docks.bottom) {
        area.bottom = std::min(area.bottom, net.bottom);
    }
}

}  // namespace

std::optional<Strut> strut_from_partial(std::span<const long> values) {
    if (values.size() < 12) return std::nullopt;
    Strut s{};
    std::copy_n(values.begin(), 12, s.begin());
    return s;
}

std::optional<Strut> strut_from_full(std::span<const long> values, std::int32_t screen_width,
                                     std::int32_t screen_height) {
    if (values.size() < 4) return std::nullopt;
    const std::int64_t last_x = std::int64_t{screen_width} - 1;
    const std::int64_t last_y = std::int64_t{screen_height} - 1;
    return Strut{values[0], values[1], values[2], values[3], 0, last_y,
                 0,         last_y,    0,         last_x,    0, last_x};
}

Rect cardinal_rect(const std::array<std::uint32_t, 4>& items) {
    const auto size = [](std::uint32_t v) {
        return static_cast<std::int32_t>(std::min(v, 65535U));
    };
    // Modulo 2^32, as C++20 defines the conversion.
    return {static_cast<std::int32_t>(items[0]), static_cast<std::int32_t>(items[1]),
            size(items[2]), size(items[3])};
}

WorkArea monitor_work_area(const Rect& monitor_rect, const WorkAreaSources& sources) {
    const WideEdges monitor = wide_edges_of(monitor_rect);
    if (sources.gtk_workareas) {
        const auto area = from_gtk_workareas(monitor, *sources.gtk_workareas);
        if (area && keeps_half(*area, monitor)) return to_work_area(*area);
    }
    if (sources.docks_known) {
        WideEdges area = monitor;
        for (const Strut& s : sources.struts) {
            WideEdges alone = monitor;
            remove_strut(alone, monitor, s, sources.screen_width, sources.screen_height);
            if (!keeps_half(alone, monitor)) continue;
            remove_strut(area, monitor, s, sources.screen_width, sources.screen_height);
        }
        if (sources.net_workarea) {
            WideEdges with_panels = area;
            remove_window_manager_panels(with_panels, monitor, *sources.net_workarea,
                                         sources.struts, sources.screen_width,
                                         sources.screen_height);
            if (keeps_half(with_panels, monitor)) area = with_panels;
        }
        return to_work_area(keeps_half(area, monitor) ? area : monitor);
    }
    if (sources.net_workarea) {
        const WideEdges cut = intersection(monitor, wide_edges_of(*sources.net_workarea));
        if (keeps_half(cut, monitor)) return to_work_area(cut);
    }
    return to_work_area(monitor);
}

}  // namespace qm::x11
