#!/usr/bin/env python3
"""Idle CPU of a program and all its descendants (for Quiltmark: the GTK
process and WebKit's web and network processes), measured from outside.

Starts the command in a process group of its own, lets it settle, then reads
the CPU time of every process in the tree (/proc/PID/stat: user and system
time, which keep the time of threads that have ended, whereas the per-thread
counters would lose it) at the start and end of each slice. Prints one line
per slice and a last line with the whole period:

    idle_cpu: slice 3: 0.041 % of a core
    idle_cpu: total over 60 s: 0.043 % of a core (median slice 0.041, min 0.030, max 0.060)

usage: idle_cpu.py [--settle S] [--seconds S] [--slices N] -- command [args...]
"""
import os
import signal
import statistics
import subprocess
import sys
import time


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


def cpu_ns(root):
    """CPU time so far of root and its descendants, in ns: user and system
    time of each process, its ended threads included, plus that of its
    children that have ended and been waited for (clock ticks, 10 ms)."""
    tree = children_of()
    tick_ns = 1e9 / os.sysconf("SC_CLK_TCK")
    total, pending = 0, [root]
    while pending:
        pid = pending.pop()
        pending.extend(tree.get(pid, []))
        try:
            with open(f"/proc/{pid}/stat") as stat:
                fields = stat.read().rsplit(")", 1)[1].split()
        except OSError:
            continue
        # utime, stime, cutime, cstime: fields 14-17 of stat, 12-15 after the name.
        total += sum(int(value) for value in fields[11:15]) * tick_ns
    return total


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
        length = seconds / slices
        shares = []
        start_ns = cpu_ns(process.pid)
        begin = time.monotonic()
        before, at = start_ns, begin
        for index in range(slices):
            time.sleep(max(0.0, begin + length * (index + 1) - time.monotonic()))
            now_ns, now = cpu_ns(process.pid), time.monotonic()
            shares.append(100.0 * (now_ns - before) / 1e9 / (now - at))
            print(f"idle_cpu: slice {index + 1}: {shares[-1]:.3f} % of a core", flush=True)
            before, at = now_ns, now
        total = 100.0 * (before - start_ns) / 1e9 / (at - begin)
        print(f"idle_cpu: total over {at - begin:.0f} s: {total:.3f} % of a core "
              f"(median slice {statistics.median(shares):.3f}, min {min(shares):.3f}, "
              f"max {max(shares):.3f})")
        return 0
    finally:
        os.killpg(process.pid, signal.SIGTERM)
        process.wait()


if __name__ == "__main__":
    sys.exit(main(sys.argv))
