#!/usr/bin/env python3
"""Idle CPU of a program and all its descendants (for Quiltmark: the GTK
process and WebKit's web and network processes), measured from outside.

Starts the command in a process group of its own, lets it settle, then
follows the run time of every thread in the process tree for the period.
Run time is read from /proc/PID/task/TID/schedstat, in nanoseconds: the
per-process user and system times in /proc/PID/stat come in 10 ms clock
ticks, and rounding three processes to ticks is as large as the whole idle
figure. Threads are read every quarter second and their increments summed,
so a thread that ends loses at most its last quarter second; threads and
processes that start during the period count from zero.

Prints one line per slice, one line per process (by name, largest first)
and a last line with the whole period:

    idle_cpu: slice 3: 0.041 % of a core
    idle_cpu: WebKitWebProcess: 0.030 % of a core
    idle_cpu: total over 60 s: 0.043 % of a core (median slice 0.041, min 0.030, max 0.060)

usage: idle_cpu.py [--settle S] [--seconds S] [--slices N] -- command [args...]
"""
import os
import signal
import statistics
import subprocess
import sys
import time

READ_EVERY_S = 0.25


def children_of():
    """Maps each process id to its child process ids, from /proc."""
    tree = {}
    for entry in os.listdir("/proc"):
        if not entry.isdigit():
            continue
        try:
            with open(f"/proc/{entry}/stat") as stat:
                # The name may hold blanks and parentheses: split after its last ')'.
                fields = stat.read().rsplit(")", 1)[1].split()
        except OSError:
            continue  # gone meanwhile
        tree.setdefault(int(fields[1]), []).append(int(entry))
    return tree


def process_name(pid):
    """The program's file name (comm is cut to 15 characters)."""
    try:
        with open(f"/proc/{pid}/cmdline", "rb") as cmdline:
            return os.path.basename(cmdline.read().split(b"\0")[0].decode(errors="replace"))
    except OSError:
        return "?"


def thread_times(root):
    """Run time so far, in ns, of every thread of root and its descendants,
    keyed by (pid, tid)."""
    tree = children_of()
    times, pending = {}, [root]
    while pending:
        pid = pending.pop()
        pending.extend(tree.get(pid, []))
        try:
            tids = os.listdir(f"/proc/{pid}/task")
        except OSError:
            continue
        for tid in tids:
            try:
                with open(f"/proc/{pid}/task/{tid}/schedstat") as schedstat:
                    times[(pid, int(tid))] = int(schedstat.read().split()[0])
            except OSError:
                continue  # ended meanwhile
    return times


class Meter:
    """Sums the run time that each process of the tree adds from the start."""

    def __init__(self, root):
        self.root = root
        self.last = thread_times(root)
        self.by_pid, self.names = {}, {}

    def read(self):
        now = thread_times(self.root)
        for key, value in now.items():
            pid = key[0]
            if pid not in self.names:
                self.names[pid] = process_name(pid)
            self.by_pid[pid] = self.by_pid.get(pid, 0) + value - self.last.get(key, 0)
        self.last = now
        return sum(self.by_pid.values())


def main(argv):
    settle, seconds, slices = 10.0, 60.0, 6
    if "--" not in argv:
        print(__doc__, file=sys.stderr)
        return 2
    split = argv.index("--")
    options, command = argv[1:split], argv[split + 1:]
    for name, value in zip(options[::2], options[1::2]):
        if name == "--settle":
            settle = float(value)
        elif name == "--seconds":
            seconds = float(value)
        elif name == "--slices":
            slices = int(value)
    process = subprocess.Popen(command, start_new_session=True,
                               stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    try:
        time.sleep(settle)
        if process.poll() is not None:
            print(f"idle_cpu: {command[0]} ended early ({process.returncode})", file=sys.stderr)
            return 1
        meter = Meter(process.pid)
        length = seconds / slices
        shares = []
        begin = time.monotonic()
        before, at, total_ns = 0, begin, 0
        for index in range(slices):
            end = begin + length * (index + 1)
            while (remaining := end - time.monotonic()) > 0:
                time.sleep(min(READ_EVERY_S, remaining))
                total_ns = meter.read()
            now = time.monotonic()
            shares.append(100.0 * (total_ns - before) / 1e9 / (now - at))
            print(f"idle_cpu: slice {index + 1}: {shares[-1]:.3f} % of a core", flush=True)
            before, at = total_ns, now
        by_name = {}
        for pid, ns in meter.by_pid.items():
            name = meter.names.get(pid, "?")
            by_name[name] = by_name.get(name, 0) + ns
        for name, ns in sorted(by_name.items(), key=lambda item: -item[1]):
            print(f"idle_cpu: {name}: {100.0 * ns / 1e9 / (at - begin):.3f} % of a core")
        total = 100.0 * before / 1e9 / (at - begin)
        print(f"idle_cpu: total over {at - begin:.0f} s: {total:.3f} % of a core "
              f"(median slice {statistics.median(shares):.3f}, min {min(shares):.3f}, "
              f"max {max(shares):.3f})")
        return 0
    finally:
        os.killpg(process.pid, signal.SIGTERM)
        process.wait()


if __name__ == "__main__":
    sys.exit(main(sys.argv))
