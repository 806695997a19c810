#!/usr/bin/env python3
"""Idle CPU of programs and all their descendants (for Quiltmark: the GTK
process and WebKit's web and network processes), measured from outside, of
several programs running side by side over the same period: every slice of
the period is measured for each of them, so a busy moment of the shared
machine falls on all alike.

Starts each command in a process group of its own (one second apart), lets
them settle, then follows the run time of every thread in each process tree.
Run time is read from /proc/PID/task/TID/schedstat, in nanoseconds: the
per-process user and system times in /proc/PID/stat come in 10 ms clock
ticks, and rounding three processes to ticks is as large as the whole idle
figure. Threads are read every quarter second and their increments summed,
so a thread that ends loses at most its last quarter second; threads and
processes that start during the period count from zero.

The figure is CPU per poll: the pages poll every --poll seconds (2), so the
run time of the period divided by the polls in it; a page that does not poll
still wakes its timer that often. Prints, per program (named by its
command's file name): one line per slice, one per process and per thread
(largest first), and a last line with the whole period:

    idle_cpu: quiltmark: slice 3: 4.012 ms per poll
    idle_cpu: quiltmark: process WebKitWebProcess: 2.100 ms per poll
    idle_cpu: quiltmark: thread WebKitWebProcess/WebKitWebProces: 1.500 ms per poll
    idle_cpu: quiltmark: total over 300 s, 150 polls: 4.100 ms per poll, 0.205 % of a core
        (slices: median 4.050, min 3.900, max 4.800)

usage: idle_cpu.py [--settle S] [--seconds S] [--slices N] [--poll S]
                   -- command [args...] [-- command [args...]]...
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


def thread_name(pid, tid):
    try:
        with open(f"/proc/{pid}/task/{tid}/comm") as comm:
            return comm.read().strip()
    except OSError:
        return "?"


def thread_times(root, tree):
    """Run time so far, in ns, of every thread of root and its descendants,
    keyed by (pid, tid)."""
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
    """Sums the run time that each thread of one tree adds from the start."""

    def __init__(self, root, tree):
        self.root = root
        self.last = thread_times(root, tree)
        self.by_thread, self.names = {}, {}

    def read(self, tree):
        now = thread_times(self.root, tree)
        for key, value in now.items():
            if key not in self.names:
                self.names[key] = (process_name(key[0]), thread_name(*key))
            self.by_thread[key] = self.by_thread.get(key, 0) + value - self.last.get(key, 0)
        self.last = now
        return sum(self.by_thread.values())

    def totals(self, part):
        """ns by process name (part 0) or by process/thread name (part 1)."""
        sums = {}
        for key, ns in self.by_thread.items():
            process, thread = self.names.get(key, ("?", "?"))
            name = process if part == 0 else f"{process}/{thread}"
            sums[name] = sums.get(name, 0) + ns
        return sorted(sums.items(), key=lambda item: -item[1])


def parse(argv):
    options = {"--settle": 30.0, "--seconds": 300.0, "--slices": 10, "--poll": 2.0}
    if "--" not in argv:
        return None
    split = argv.index("--")
    flags, rest = argv[1:split], argv[split:]
    for name, value in zip(flags[::2], flags[1::2]):
        if name not in options:
            return None
        options[name] = type(options[name])(value)
    commands = []
    for word in rest:
        if word == "--":
            commands.append([])
        else:
            commands[-1].append(word)
    commands = [command for command in commands if command]
    return (options, commands) if commands else None


def main(argv):
    parsed = parse(argv)
    if parsed is None:
        print(__doc__, file=sys.stderr)
        return 2
    options, commands = parsed
    labels = [os.path.basename(command[0]) for command in commands]
    processes = []
    try:
        for command in commands:
            processes.append(subprocess.Popen(command, start_new_session=True,
                                              stdout=subprocess.DEVNULL,
                                              stderr=subprocess.DEVNULL))
            time.sleep(1.0)
        time.sleep(options["--settle"])
        for process, label in zip(processes, labels):
            if process.poll() is not None:
                print(f"idle_cpu: {label} ended early ({process.returncode})", file=sys.stderr)
                return 1
        tree = children_of()
        meters = [Meter(process.pid, tree) for process in processes]
        slices, poll = options["--slices"], options["--poll"]
        length = options["--seconds"] / slices
        per_poll = [[] for _ in meters]
        begin = time.monotonic()
        before, at = [0] * len(meters), begin
        totals = [0] * len(meters)
        for index in range(slices):
            end = begin + length * (index + 1)
            while (remaining := end - time.monotonic()) > 0:
                time.sleep(min(READ_EVERY_S, remaining))
                tree = children_of()
                totals = [meter.read(tree) for meter in meters]
            now = time.monotonic()
            for m, label in enumerate(labels):
                per_poll[m].append((totals[m] - before[m]) / 1e6 / ((now - at) / poll))
                print(f"idle_cpu: {label}: slice {index + 1}: {per_poll[m][-1]:.3f} ms per poll",
                      flush=True)
            before, at = list(totals), now
        seconds = at - begin
        polls = seconds / poll
        for m, (meter, label) in enumerate(zip(meters, labels)):
            for part, kind in ((0, "process"), (1, "thread")):
                for name, ns in meter.totals(part):
                    if ns / 1e6 / polls >= 0.005:
                        print(f"idle_cpu: {label}: {kind} {name}: "
                              f"{ns / 1e6 / polls:.3f} ms per poll")
            shares = per_poll[m]
            print(f"idle_cpu: {label}: total over {seconds:.0f} s, {polls:.0f} polls: "
                  f"{before[m] / 1e6 / polls:.3f} ms per poll, "
                  f"{100.0 * before[m] / 1e9 / seconds:.3f} % of a core "
                  f"(slices: median {statistics.median(shares):.3f}, min {min(shares):.3f}, "
                  f"max {max(shares):.3f})")
        return 0
    finally:
        for process in processes:
            os.killpg(process.pid, signal.SIGTERM)
            process.wait()


if __name__ == "__main__":
    sys.exit(main(sys.argv))
