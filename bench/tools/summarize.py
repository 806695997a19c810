#!/usr/bin/env python3
"""Prints the one table of scripts/bench from the raw results it saved.

Reads RESULTS_DIR: Google Benchmark JSON files (every repetition kept), the
text of invoke_roundtrip and floor --roundtrip, first_paint (Quiltmark
against the floor, and the floor's engine settings one by one), snap_growth
and idle_cpu.py,
and sizes.txt ("label<TAB>path" per line). Medians and spreads are computed
here from the individual repetitions; ratios compare figures of the same run,
Quiltmark's to the floor's (bench/shell/floor) where there is one, against
the goals below. A missing input leaves its rows out (e.g. after
--benchmark_filter).

usage: summarize.py RESULTS_DIR
"""
import json
import os
import re
import statistics
import sys


def quartiles(values):
    values = sorted(values)
    if len(values) < 4:
        return values[0], values[-1]
    q = statistics.quantiles(values, n=4)
    return q[0], q[2]


# Quiltmark's figure over the floor's, at most this.
GOALS = {"start": 1.05, "memory": 1.05, "roundtrip": 1.1, "poll": 1.2}


def goal(kind):
    return f"≤ {GOALS[kind]:g}×" if kind else ""


def google_runs(path):
    """name -> list of per-repetition times in ns (real time)."""
    if not os.path.exists(path):
        return {}
    with open(path) as file:
        text = file.read()
    try:
        data = json.loads(text)
    except json.JSONDecodeError:
        # A benchmark program that ended early (a client that never mapped
        # its window under that window manager) leaves its list unclosed
        # after the last whole entry: what it measured until then counts.
        try:
            data = json.loads(text.rstrip().rstrip(",") + "\n]}")
        except json.JSONDecodeError:
            print(f"summarize: {path} is not readable; left out", file=sys.stderr)
            return {}
    scale = {"ns": 1.0, "us": 1e3, "ms": 1e6, "s": 1e9}
    runs = {}
    for entry in data.get("benchmarks", []):
        if entry.get("run_type") != "iteration" or entry.get("error_occurred"):
            continue
        time_ns = entry["real_time"] * scale[entry.get("time_unit", "ns")]
        runs.setdefault(entry["run_name"], []).append(time_ns)
    return runs


def text(path):
    if not os.path.exists(path):
        return ""
    with open(path) as file:
        return file.read()


def fmt_time(ns):
    if ns >= 1e6:
        return f"{ns / 1e6:.2f} ms"
    if ns >= 1e3:
        return f"{ns / 1e3:.2f} µs"
    return f"{ns:.1f} ns"


def fmt_size(size):
    return f"{size / 1024:.0f} KiB" if size < 1024 * 1024 else f"{size / 1048576:.2f} MiB"


class Table:
    def __init__(self):
        self.rows = []

    def add(self, measure, median, spread="", against="", ratio="", target="", other=""):
        self.rows.append((measure, median, spread, against, ratio, target, other))

    def timed(self, measure, runs, against=None, against_label="", target=""):
        """A row from repetitions in ns; `against` another list for a ratio."""
        low, high = quartiles(runs)
        median = statistics.median(runs)
        ratio, other = "", ""
        if against:
            other = f"{against_label} {fmt_time(statistics.median(against))}"
            ratio = f"{median / statistics.median(against):.2f}×"
        self.add(measure, fmt_time(median), f"IQR {fmt_time(low)} – {fmt_time(high)}", other,
                 ratio, target)

    def print(self):
        header = ("Measure", "Quiltmark (median)", "Spread", "Floor or reference (same run)",
                  "Ratio", "Goal", "MiniBrowser (same run)")
        print("| " + " | ".join(header) + " |")
        print("|" + "|".join("---" for _ in header) + "|")
        for row in self.rows:
            print("| " + " | ".join(row) + " |")


def ratio(ours, theirs):
    return f"{ours / theirs:.2f}×" if theirs > 0 else ""


# Quiltmark's figure over the default-settings host's (the floor with
# WebKitGTK's own engine settings), at most this.
DEFAULTS_GOALS = {"start": 0.9, "pss": 0.75}


def program_of(command):
    """A program by its file name; the floor also by the engine settings it
    was given ("floor defaults", "floor no-webgl")."""
    words = command.split(" ")
    name = os.path.basename(words[0])
    if name == "floor" and "--engine" in words[:-1]:
        chosen = words[words.index("--engine") + 1]
        return "floor" if chosen == "all" else f"floor {chosen}"
    return {"quiltmark": "Quiltmark"}.get(name, name)


def first_paint_runs(output, by=program_of):
    """program -> ([first paint ms], [CPU ms], [RSS MiB], [PSS MiB]), run by run."""
    per_program = {}
    for line in output.splitlines():
        run = re.match(r"(.+?): first paint ([\d.]+) ms, CPU ([\d.]+) ms, idle RSS ([\d.]+) MiB, "
                       r"PSS ([\d.]+) MiB", line)
        if run:
            values = per_program.setdefault(by(run.group(1)), ([], [], [], []))
            for index in range(4):
                values[index].append(float(run.group(index + 2)))
    return per_program


FIRST_PAINT_MEASURES = (("cold start to first paint, wall", "ms", "start"),
                        ("cold start to first paint, CPU of all processes", "ms", "start"),
                        ("idle resident memory, all processes (RSS)", "MiB", "rss"),
                        ("idle proportional memory, all processes (PSS)", "MiB", "pss"))


def ratio_interval(ours, base, draws=2000):
    """The 95 % interval of median(ours) / median(base) by a bootstrap over
    the runs, run by run (first_paint interleaves them, so run i of each
    program shared the machine's moment); a fixed seed keeps it repeatable."""
    import random
    pairs = list(zip(ours, base))
    if len(pairs) < 5:
        return None
    rng = random.Random(7)
    ratios = []
    for _ in range(draws):
        sample = [rng.choice(pairs) for _ in pairs]
        below = statistics.median(b for _, b in sample)
        if below > 0:
            ratios.append(statistics.median(a for a, _ in sample) / below)
    ratios.sort()
    return ratios[int(0.025 * len(ratios))], ratios[int(0.975 * len(ratios)) - 1]


def first_paint_rows(table, output):
    """Cold start (wall, CPU) and idle memory; runs interleaved by first_paint:
    against the floor, and against the same host with WebKitGTK's defaults."""
    per_program = first_paint_runs(output)
    if "Quiltmark" not in per_program or "floor" not in per_program:
        return
    ours, floor = per_program["Quiltmark"], per_program["floor"]
    other = per_program.get("MiniBrowser")
    defaults = per_program.get("floor defaults")
    rows = []
    for index, (measure, unit, kind) in enumerate(FIRST_PAINT_MEASURES):
        low, high = quartiles(ours[index])
        median, base = statistics.median(ours[index]), statistics.median(floor[index])
        theirs = ""
        if other:
            mini = statistics.median(other[index])
            theirs = f"{mini:.1f} {unit} (Quiltmark {ratio(median, mini)})"
        interval = ratio_interval(ours[index], floor[index])
        known = f" (95 % {interval[0]:.2f}–{interval[1]:.2f}×)" if interval else ""
        table.add(f"{measure}, {len(ours[index])} runs", f"{median:.1f} {unit}",
                  f"IQR {low:.1f} – {high:.1f} {unit}", f"floor {base:.1f} {unit}",
                  ratio(median, base) + known, goal("start" if kind == "start" else "memory"),
                  theirs)
        if defaults:
            plain = statistics.median(defaults[index])
            target = f"≤ {DEFAULTS_GOALS[kind]:g}×" if kind in DEFAULTS_GOALS else ""
            rows.append((f"{measure}, against WebKitGTK's default engine settings (the floor "
                         f"with `--engine defaults`), {len(ours[index])} runs",
                         f"{median:.1f} {unit}", f"IQR {low:.1f} – {high:.1f} {unit}",
                         f"default settings {plain:.1f} {unit}", ratio(median, plain), target))
    for row in rows:
        table.add(*row)


def settled_start_rows(table, output):
    """Cold start of Quiltmark and the floor alone, many interleaved runs:
    the ratio with its 95 % interval."""
    per_program = first_paint_runs(output)
    if "Quiltmark" not in per_program or "floor" not in per_program:
        return
    ours, floor = per_program["Quiltmark"], per_program["floor"]
    for index, (measure, unit, _) in enumerate(FIRST_PAINT_MEASURES[:2]):
        low, high = quartiles(ours[index])
        median, base = statistics.median(ours[index]), statistics.median(floor[index])
        interval = ratio_interval(ours[index], floor[index])
        known = f" (95 % {interval[0]:.2f}–{interval[1]:.2f}×)" if interval else ""
        table.add(f"{measure}, settled: Quiltmark and the floor alone, {len(ours[index])} runs",
                  f"{median:.1f} {unit}", f"IQR {low:.1f} – {high:.1f} {unit}",
                  f"floor {base:.1f} {unit}", ratio(median, base) + known, goal("start"))


def engine_setting_rows(table, output):
    """What each engine setting saves alone: the floor with WebKitGTK's
    defaults plus that one setting, against the floor with the defaults only,
    runs interleaved by first_paint. A saving is the defaults' median less
    the setting's."""
    per_setting = first_paint_runs(output)
    defaults = per_setting.pop("floor defaults", None)
    if not defaults:
        return
    base = [statistics.median(values) for values in defaults]
    table.add(f"WebKitGTK's default engine settings (the floor with `--engine defaults`), "
              f"{len(defaults[0])} runs",
              f"PSS {base[3]:.1f} MiB, RSS {base[2]:.1f} MiB, first paint {base[0]:.0f} ms "
              f"(CPU {base[1]:.0f} ms)",
              f"PSS IQR {quartiles(defaults[3])[0]:.1f} – {quartiles(defaults[3])[1]:.1f} MiB")
    for program, values in per_setting.items():
        if not program.startswith("floor"):
            continue
        name = program.removeprefix("floor").strip() or "all"
        mine = [statistics.median(v) for v in values]
        low, high = quartiles(values[3])
        what = ("all of them (Quiltmark's, the floor's)" if name == "all" else
                f"`{name}` alone")
        table.add(f"engine setting {what}: saves against the defaults, {len(values[0])} runs",
                  f"PSS {base[3] - mine[3]:.1f} MiB, RSS {base[2] - mine[2]:.1f} MiB, "
                  f"first paint {base[0] - mine[0]:.0f} ms (CPU {base[1] - mine[1]:.0f} ms)",
                  f"PSS {mine[3]:.1f} MiB (IQR {low:.1f} – {high:.1f}), first paint "
                  f"{mine[0]:.0f} ms", "defaults (same run)",
                  f"PSS {ratio(mine[3], base[3])}, first paint {ratio(mine[0], base[0])}")


def stalled_paint_rows(table, output):
    """First paint behind a proxy that never answers (run through env) against
    the same program offline, runs interleaved by first_paint."""
    by_file = lambda command: os.path.basename(command.split(" ")[0])
    walls = {program: values[0] for program, values in first_paint_runs(output, by_file).items()}
    ours, offline = walls.get("env"), walls.get("quiltmark")
    if not ours or not offline:
        return
    low, high = quartiles(ours)
    median, base = statistics.median(ours), statistics.median(offline)
    table.add(f"first paint behind a web proxy that never answers, wall, {len(ours)} runs",
              f"{median:.1f} ms", f"IQR {low:.1f} – {high:.1f} ms",
              f"Quiltmark offline {base:.1f} ms", ratio(median, base), "≤ 2000 ms")


def growth_rows(table, output):
    """Memory growth per snap (snap_growth), shown per 10 000 snaps: the whole
    run's change, and beside it the median of its 1000-snap intervals' rates
    (a one-off release, or resident memory's sawtooth, shows as the two
    differing; a steady growth moves both alike)."""
    whole = re.search(r"snap_growth over (\d+) snaps \((\w+), [^)]*\) after (\d+): UI process heap "
                      r"([-+\d.]+) kB per snap, UI RSS ([-+\d.]+) kB per snap; web process RSS "
                      r"([-+\d.]+) kB per snap", output)
    median = re.search(r"snap_growth median over (\d+) intervals of (\d+) snaps: UI process heap "
                       r"([-+\d.]+) kB per snap, UI RSS ([-+\d.]+) kB per snap; web process RSS "
                       r"([-+\d.]+) kB per snap", output)
    if not whole or not median:
        return
    snaps, warmup = whole.group(1), whole.group(3)
    for index, (label, target) in enumerate((("Quiltmark's process, heap in use (malloc)", "≤ 500 kB"),
                                             ("Quiltmark's process, resident", ""),
                                             ("the web process, resident", ""))):
        rate, total = float(median.group(3 + index)), float(whole.group(4 + index))
        table.add(f"memory growth per 10 000 snaps clicked on the page, {label} "
                  f"({snaps} snaps after {warmup})",
                  f"{total * 10000:+.0f} kB",
                  f"median of {median.group(1)} intervals: {rate * 10000:+.0f} kB", "", "", target)


def poll_rows(table, output, desktop):
    """The window control's time on the main loop per title read."""
    runs = [(float(m.group(1)), float(m.group(2))) for m in re.finditer(
        r"^main-loop time per poll over \d+ calls: median ([\d.]+) ms, max ([\d.]+) ms",
        output, re.M)]
    if not runs:
        return
    medians = [r[0] for r in runs]
    longest = [r[1] for r in runs]
    table.add(f"main-loop time per poll, the title read ({desktop}), median of "
              f"{len(runs)} runs of 1000", f"{statistics.median(medians):.4f} ms",
              f"runs {min(medians):.4f} – {max(medians):.4f} ms; longest {max(longest):.3f} ms",
              "", "", "≤ 0.1 ms")


def roundtrip_rows(table, output, desktop=""):
    """Median over the runs of each run's median and p90 (runs interleaved)."""
    figures = {"Quiltmark": ([], []), "floor": ([], []), "fixed": ([], [])}
    for line in output.splitlines():
        run = re.search(r"invoke round trip over \d+ sequential calls: median ([\d.]+) ms, "
                        r"p90 ([\d.]+) ms", line)
        if run:
            program = ("floor" if line.startswith("floor:") else
                       "fixed" if line.startswith("fixed title:") else "Quiltmark")
            figures[program][0].append(float(run.group(1)))
            figures[program][1].append(float(run.group(2)))
    floor = figures["floor"]
    if not floor[0]:
        return
    where = f" ({desktop})" if desktop else ""
    for program, label in (("Quiltmark", f"invoke round trip page → native → page{where}"),
                           ("fixed", "the same, Quiltmark answering a fixed title (no X11)")):
        ours = figures[program]
        if not ours[0]:
            continue
        for index, which in enumerate(("median", "p90")):
            mine, base = statistics.median(ours[index]), statistics.median(floor[index])
            table.add(f"{label}, {which} of 1000 calls (median of {len(ours[index])} runs)",
                      f"{mine:.3f} ms",
                      f"runs {min(ours[index]):.3f} – {max(ours[index]):.3f} ms",
                      f"floor {base:.3f} ms", ratio(mine, base),
                      goal("roundtrip") if program == "Quiltmark" else "")


def callgrind_totals(results, prefix):
    """The instruction totals of each callgrind dump named PREFIX.N (or
    PREFIX.PID.N), by the name the program gave it (CALLGRIND_DUMP_STATS_AT)."""
    totals = {}
    if not os.path.isdir(results):
        return totals
    for name in sorted(os.listdir(results)):
        if not re.fullmatch(re.escape(prefix) + r"(\.\d+)?\.\d+", name):
            continue
        dump = text(os.path.join(results, name))
        trigger = re.search(r"^desc: Trigger: Client Request: (.+)$", dump, re.M)
        total = re.search(r"^(?:totals|summary): (\d+)", dump, re.M)
        if trigger and total:
            totals[trigger.group(1)] = int(total.group(1))
    return totals


def title_read_rows(table, results, name, desktop):
    """The title read from memory early and late in a long run: time
    (title_read_cost) and instructions (its callgrind dumps) per read; the
    late window over the early one."""
    windows = re.findall(r"^title read cost, (reads [\d-]+): median ([\d.]+) us, mean ([\d.]+) us "
                         r"per read over (\d+) reads", text(os.path.join(results,
                                                                        f"title_read_{name}.txt")),
                         re.M)
    if len(windows) != 2:
        return
    (early, early_median, _, reads), (late, late_median, _, _) = windows
    instructions = callgrind_totals(results, f"title_read_{name}.callgrind")
    counted, change = "", f"time {ratio(float(late_median), float(early_median))}"
    if early in instructions and late in instructions:
        first, last = (instructions[w] / int(reads) for w in (early, late))
        counted = f"; instructions {first:.0f} → {last:.0f} per read"
        change = f"instructions {ratio(last, first)}, {change}"
    table.add(f"title read from memory ({desktop}), per read: {early} → {late}",
              f"{float(early_median):.3f} → {float(late_median):.3f} µs",
              f"medians of {reads} reads each{counted}", "", change, "late = early")


def handler_rows(table, results):
    """Instructions per call in the page's message handler (everything run
    inside the page's signal handlers) over the round trip's 1000 timed calls,
    Quiltmark's against the floor's, counted by callgrind."""
    ours = callgrind_totals(results, "handler_quiltmark").get("1000 calls")
    floor = callgrind_totals(results, "handler_floor").get("1000 calls")
    if not ours or not floor:
        return
    table.add("instructions per call in the message handler (`get_active_window`, X11), "
              "callgrind, 1000 calls", f"{ours / 1000:.0f}", "", f"floor {floor / 1000:.0f}",
              ratio(ours, floor), "≤ 1.2×")


def idle_rows(table, output):
    """CPU per poll of the programs that ran side by side."""
    pattern = (r"idle_cpu: (\S+): total over (\d+) s, (\d+) polls: ([\d.]+) ms per poll, "
               r"([\d.]+) % of a core \(slices: median ([\d.]+), min ([\d.]+), max ([\d.]+)\)")
    found = {program_of(m.group(1)): m for m in re.finditer(pattern, output)}
    ours, floor = found.get("Quiltmark"), found.get("floor")
    if not ours or not floor:
        return
    seconds, polls, per_poll, share, median, low, high = ours.groups()[1:]
    theirs = ""
    if "MiniBrowser" in found:
        mini = found["MiniBrowser"]
        theirs = f"{mini.group(4)} ms, no bridge (Quiltmark {ratio(float(per_poll), float(mini.group(4)))})"
    table.add(f"idle CPU per poll (every 2 s), all processes, {polls} polls over {seconds} s",
              f"{per_poll} ms ({share} % of a core)",
              f"slices: median {median}, {low} – {high} ms",
              f"floor {floor.group(4)} ms ({floor.group(5)} %)",
              ratio(float(per_poll), float(floor.group(4))), goal("poll"), theirs)


def main(results):
    table = Table()
    core = google_runs(os.path.join(results, "core_bench.json"))
    for action in ("left-half", "maximize", "Left-Half"):
        runs = core.get(f"BM_snap_layout/{action}")
        if runs:
            kind = " (unrecognized)" if action == "Left-Half" else ""
            table.timed(f"`snap_layout` \"{action}\"{kind}", runs)
    if core.get("BM_dispatch_snap_window"):
        table.timed("command dispatch, `snap_window` (fake window control)",
                    core["BM_dispatch_snap_window"])
    bridge = google_runs(os.path.join(results, "shell_bridge_bench.json"))
    if bridge.get("route_get_active_window"):
        table.timed("bridge message in → reply out, `get_active_window`",
                    bridge["route_get_active_window"])
    assets = google_runs(os.path.join(results, "asset_store_bench.json"))
    if assets.get("store_get") and assets.get("bare_brotli_decode"):
        table.timed("Get(\"/index.html\")", assets["store_get"], assets["bare_brotli_decode"],
                    "bare libbrotli decode")

    x11 = google_runs(os.path.join(results, "x11_snap_latency.json"))
    for name, runs in x11.items():
        if name.startswith("snap_until_applied"):
            table.timed("X11 snap latency, command → frame in place (openbox)", runs)
        elif name.startswith("title_read"):
            table.timed("X11 title read, the same active window (the poll's X part)", runs)
    unmaximize = [("openbox", x11)]
    for wm in ("xfwm4", "kwin_x11", "metacity", "marco", "muffin", "fluxbox", "icewm",
               "enlightenment", "cwm", "pekwm", "wmaker", "jwm", "fvwm3"):
        unmaximize.append((wm, google_runs(os.path.join(results, f"x11_unmaximize_{wm}.json"))))
    for wm, benchmarks in unmaximize:
        for name, runs in benchmarks.items():
            if not name.startswith("snap_out_of_maximize/"):
                continue
            kind = name.split("/")[1]
            label = {"plain": "a plain window", "gtk3": "GTK 3", "gtk4": "GTK 4"}.get(kind, kind)
            table.timed(f"X11 snap out of Maximize, command → frame in place ({wm}, {label})",
                        runs, target="≤ 20 ms" if kind == "plain" else "≤ 25 ms")

    for file, desktop in (("kwin_snap_latency.json", "KWin 5.27"),
                          ("gnome_shell_snap_latency.json", "GNOME Shell 43")):
        for name, runs in google_runs(os.path.join(results, file)).items():
            table.timed(f"Wayland snap latency, command → frame in place ({desktop})", runs)
    for file, desktop in (("sway_snap_latency.json", "sway 1.7, XWayland window"),
                          ("i3_snap_latency.json", "i3 4.22")):
        for name, runs in google_runs(os.path.join(results, file)).items():
            table.timed(f"Tiling snap latency through the i3 IPC, command → window in place "
                        f"({desktop})", runs)

    first_paint_rows(table, text(os.path.join(results, "first_paint.txt")))
    settled_start_rows(table, text(os.path.join(results, "first_paint_settled.txt")))
    engine_setting_rows(table, text(os.path.join(results, "engine_settings.txt")))
    stalled_paint_rows(table, text(os.path.join(results, "first_paint_stalled.txt")))
    roundtrip_rows(table, text(os.path.join(results, "invoke_roundtrip.txt")))
    handler_rows(table, results)
    growth_rows(table, text(os.path.join(results, "snap_growth.txt")))
    poll_rows(table, text(os.path.join(results, "invoke_roundtrip.txt")), "X11")
    for file, desktop in (("invoke_roundtrip_kwin.txt", "KWin 5.27"),
                          ("invoke_roundtrip_gnome_shell.txt", "GNOME Shell 43")):
        roundtrip_rows(table, text(os.path.join(results, file)), desktop)
        poll_rows(table, text(os.path.join(results, file)), desktop)
    for name, desktop in (("x11", "X11"), ("kwin", "KWin 5.27"),
                          ("gnome_shell", "GNOME Shell 43")):
        title_read_rows(table, results, name, desktop)
    idle_rows(table, text(os.path.join(results, "idle_cpu.txt")))

    for line in text(os.path.join(results, "sizes.txt")).splitlines():
        label, _, path = line.partition("\t")
        if os.path.exists(path):
            size = os.path.getsize(path)
            target = "≤ 1 MB" if label.startswith("quiltmark.exe") else ""
            table.add(f"size: {label}", fmt_size(size), f"{size} bytes", "", "", target)
    table.print()
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1]) if len(sys.argv) == 2 else 2)
