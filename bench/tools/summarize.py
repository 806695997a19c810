#!/usr/bin/env python3
"""Prints the one table of scripts/bench from the raw results it saved.

Reads RESULTS_DIR: Google Benchmark JSON files (every repetition kept), the
text of invoke_roundtrip, first_paint and idle_cpu.py, and sizes.txt
("label<TAB>path" per line). Medians and spreads are computed here from the
individual repetitions; ratios compare figures of the same run. A missing
input leaves its rows out (e.g. after --benchmark_filter).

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


def google_runs(path):
    """name -> list of per-repetition times in ns (real time)."""
    if not os.path.exists(path):
        return {}
    with open(path) as file:
        data = json.load(file)
    scale = {"ns": 1.0, "us": 1e3, "ms": 1e6, "s": 1e9}
    runs = {}
    for entry in data.get("benchmarks", []):
        if entry.get("run_type") != "iteration":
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

    def add(self, measure, median, spread="", against="", ratio="", target=""):
        self.rows.append((measure, median, spread, against, ratio, target))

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
        header = ("Measure", "Quiltmark (median)", "Spread", "Compared with (same run)",
                  "Ratio", "Target")
        print("| " + " | ".join(header) + " |")
        print("|" + "|".join("---" for _ in header) + "|")
        for row in self.rows:
            print("| " + " | ".join(row) + " |")


def main(results):
    table = Table()
    core = google_runs(os.path.join(results, "core_bench.json"))
    for action in ("left-half", "maximize", "Left-Half"):
        runs = core.get(f"BM_snap_layout/{action}")
        if runs:
            kind = " (unrecognized)" if action == "Left-Half" else ""
            table.timed(f"`snap_layout` \"{action}\"{kind}", runs)
    if core.get("BM_dispatch_snap_window"):
        table.timed("command dispatch, `snap_window` (recording window control)",
                    core["BM_dispatch_snap_window"])
    bridge = google_runs(os.path.join(results, "shell_bridge_bench.json"))
    if bridge.get("route_get_active_window"):
        table.timed("bridge message in → reply out, `get_active_window`",
                    bridge["route_get_active_window"])
    assets = google_runs(os.path.join(results, "asset_store_bench.json"))
    if assets.get("store_get") and assets.get("bare_brotli_decode"):
        table.timed("Get(\"/index.html\")", assets["store_get"], assets["bare_brotli_decode"],
                    "bare libbrotli decode")

    invoke = re.search(r"median ([\d.]+) ms, p90 ([\d.]+) ms, mean [\d.]+ ms, min ([\d.]+) ms",
                       text(os.path.join(results, "invoke_roundtrip.txt")))
    if invoke:
        median, p90, low = (float(v) for v in invoke.groups())
        table.add("invoke round trip page → native → page (WebKitGTK)", f"{median:.3f} ms",
                  f"min {low:.3f} – p90 {p90:.3f} ms", "", "", "≤ 0.25 ms")

    snaps = google_runs(os.path.join(results, "x11_snap_latency.json"))
    for name, runs in snaps.items():
        table.timed("X11 snap latency, command → frame in place (openbox)", runs)
    for file, desktop in (("kwin_snap_latency.json", "KWin 5.27"),
                          ("gnome_shell_snap_latency.json", "GNOME Shell 43")):
        for name, runs in google_runs(os.path.join(results, file)).items():
            table.timed(f"Wayland snap latency, command → frame in place ({desktop})", runs)

    paint = text(os.path.join(results, "first_paint.txt"))
    per_program = {}
    for line in paint.splitlines():
        run = re.match(r"(\S+): first paint ([\d.]+) ms, idle RSS ([\d.]+) MiB, PSS ([\d.]+) MiB",
                       line)
        if run:
            program = "MiniBrowser" if run.group(1).endswith("MiniBrowser") else "Quiltmark"
            values = per_program.setdefault(program, ([], [], []))
            for index in range(3):
                values[index].append(float(run.group(index + 2)))
    if "Quiltmark" in per_program and "MiniBrowser" in per_program:
        ours, theirs = per_program["Quiltmark"], per_program["MiniBrowser"]
        for index, (measure, unit, target) in enumerate(
                (("cold start to first paint", "ms", "≤ 1.05×"),
                 ("idle resident memory, all processes (RSS)", "MiB", "≤ 1.0×"),
                 ("idle proportional memory, all processes (PSS)", "MiB", ""))):
            low, high = quartiles(ours[index])
            median, other = statistics.median(ours[index]), statistics.median(theirs[index])
            table.add(f"{measure}, {len(ours[index])} runs", f"{median:.1f} {unit}",
                      f"IQR {low:.1f} – {high:.1f} {unit}", f"MiniBrowser {other:.1f} {unit}",
                      f"{median / other:.2f}×", target)

    pattern = (r"total over (\d+) s: ([\d.]+) % of a core \(median slice ([\d.]+), "
               r"min ([\d.]+), max ([\d.]+)\)")

    def idle_row(file, label, other="", ratio="", target=""):
        found = re.search(pattern, text(os.path.join(results, file)))
        if found:
            seconds, total, median, low, high = found.groups()
            table.add(f"idle CPU over {seconds} s, {label}", f"{total} % of a core",
                      f"10 s slices: median {median}, {low} – {high} %", other, ratio, target)

    theirs = re.search(pattern, text(os.path.join(results, "idle_cpu_minibrowser.txt")))
    ours = re.search(pattern, text(os.path.join(results, "idle_cpu.txt")))
    other, ratio = "", ""
    if theirs:
        other = f"MiniBrowser {theirs.group(2)} %"
        if ours and float(theirs.group(2)) > 0:
            ratio = f"{float(ours.group(2)) / float(theirs.group(2)):.2f}×"
    idle_row("idle_cpu.txt", "all processes (page polls every 2 s)", other, ratio, "≤ 0.1 %")
    idle_row("idle_cpu_empty_timer.txt", "MiniBrowser, page with only an empty 2 s timer")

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
