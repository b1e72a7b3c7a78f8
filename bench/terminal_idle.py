#!/usr/bin/env python3
"""Idle CPU of the PACKET screen: what the real program costs while it sits on a terminal screen
and polls the controller, against the same process sitting in the main menu, where nothing is
polled.

build/vorlane runs in a tmux server of its own (80x25). The banner's box is dismissed, the main
menu is measured, the PACKET screen is opened and measured, and the main menu is measured once
more after leaving it; each phase lasts --seconds of wall time after --settle seconds of quiet.
CPU time is read from /proc/<pid>/stat (utime + stime, all threads, in clock ticks) and, more
finely, from the sum of /proc/<pid>/task/*/schedstat (nanoseconds) where the kernel has it.

Two runs:
  sim      vorlane --sim: the simulated controller is a thread inside the measured process;
  device   vorlane --device PATH against a separate pk232sim, so the program and the controller
           are measured apart.
A third, short run with --trace checks from the trace that the PACKET screen really polls (the
general polls "GG" and their spacing) and that the main menu polls nothing.

  bench/terminal_idle.py [--build DIR] [--seconds N] [--settle N] [--runs sim,device,check]
"""
import argparse
import os
import re
import shlex
import shutil
import statistics
import subprocess
import sys
import tempfile
import time

TICKS_PER_S = os.sysconf("SC_CLK_TCK")


def stat_ticks(pid):
    """utime + stime of the whole process, in clock ticks."""
    with open("/proc/%d/stat" % pid) as f:
        text = f.read()
    # The command name may hold blanks and parentheses; the fields start after the last ')'.
    fields = text[text.rindex(")") + 2:].split()
    return int(fields[11]) + int(fields[12])


def schedstat_ns(pid):
    """Run time of all live threads in nanoseconds, or None where the kernel does not keep it."""
    total = 0
    try:
        tasks = os.listdir("/proc/%d/task" % pid)
    except OSError:
        return None
    for task in tasks:
        try:
            with open("/proc/%d/task/%s/schedstat" % (pid, task)) as f:
                total += int(f.read().split()[0])
        except (OSError, ValueError, IndexError):
            # A thread that ended between the listing and the read.
            continue
    return total


class Sample:
    def __init__(self, pids):
        self.wall = time.monotonic()
        self.ticks = {pid: stat_ticks(pid) for pid in pids}
        self.ns = {pid: schedstat_ns(pid) for pid in pids}


class Phase:
    """CPU seconds per wall second of each measured process over one phase."""

    def __init__(self, name, before, after):
        self.name = name
        self.wall = after.wall - before.wall
        self.ticks = {p: after.ticks[p] - before.ticks[p] for p in before.ticks}
        self.stat = {p: self.ticks[p] / TICKS_PER_S / self.wall for p in before.ticks}
        self.sched = {}
        for p in before.ns:
            if before.ns[p] is None or after.ns[p] is None:
                self.sched[p] = None
            else:
                self.sched[p] = (after.ns[p] - before.ns[p]) / 1e9 / self.wall


def measure(name, pids, seconds, alive):
    before = Sample(pids)
    deadline = before.wall + seconds
    while time.monotonic() < deadline:
        time.sleep(min(0.5, max(0.0, deadline - time.monotonic())))
        if not alive():
            raise RuntimeError("the program ended during the %s phase" % name)
    return Phase(name, before, Sample(pids))


class Tmux:
    def __init__(self, work):
        self.sock = "vorlane-bench-%d" % os.getpid()
        self.work = work

    def run(self, *args, check=True):
        return subprocess.run(["tmux", "-L", self.sock, "-f", "/dev/null"] + list(args),
                              check=check, capture_output=True, text=True)

    def start(self, argv):
        # exec, so that the pane's process is the program itself and not a shell around it.
        command = "cd %s && TERM=xterm-256color exec %s" % (shlex.quote(self.work),
                                                            shlex.join(argv))
        self.run("new-session", "-d", "-s", "bench", "-x", "80", "-y", "25", command)
        panes = self.run("list-panes", "-t", "bench", "-F", "#{pane_pid}", check=False)
        if panes.returncode != 0:
            raise RuntimeError("%s ended at once" % argv[0])
        self.pid = int(panes.stdout)
        self.server_pid = int(self.run("display-message", "-p", "-t", "bench", "#{pid}").stdout)

    def screen(self):
        return self.run("capture-pane", "-p", "-t", "bench").stdout

    def keys(self, *keys):
        self.run("send-keys", "-t", "bench", *keys)

    def wait_for(self, pattern, timeout=30.0, absent=None):
        deadline = time.time() + timeout
        text = ""
        while time.time() < deadline:
            text = self.screen()
            if re.search(pattern, text) and not (absent and re.search(absent, text)):
                return text
            time.sleep(0.1)
        raise RuntimeError("timed out waiting for %r; the screen shows:\n%s" % (pattern, text))

    def close(self):
        self.run("kill-server", check=False)


def alive(pid):
    try:
        with open("/proc/%d/stat" % pid) as f:
            return f.read().split(") ")[-1][:1] not in ("Z", "X")
    except OSError:
        return False


def process_name(pid):
    with open("/proc/%d/comm" % pid) as f:
        return f.read().strip()


MENU = r"Communications Menu"
# The PACKET screen: its divider and the channel field of its status box, with the menu gone.
PACKET = r"(?s)ESC to Exit.*Packet .*CH:\d"


def to_main_menu(t):
    t.wait_for(r"Hit Any Key to Continue")
    t.keys("x")
    t.wait_for(MENU, timeout=60)


def open_packet(t):
    t.keys("Enter")
    t.wait_for(PACKET, absent=MENU, timeout=30)


def leave_packet(t):
    t.keys("Escape")
    t.wait_for(MENU, timeout=30)


def exit_program(t, pid):
    # The menu's last entry is "Exit Program".
    t.keys("NPage")
    time.sleep(0.3)
    t.keys("Enter")
    deadline = time.time() + 20
    while alive(pid) and time.time() < deadline:
        time.sleep(0.1)
    return not alive(pid)


def run_phases(t, pids, seconds, settle):
    alive_all = lambda: all(alive(p) for p in pids)
    phases = []
    time.sleep(settle)
    phases.append(measure("main menu", pids, seconds, alive_all))
    open_packet(t)
    time.sleep(settle)
    phases.append(measure("PACKET screen", pids, seconds, alive_all))
    screen = t.screen()
    if not re.search(PACKET, screen):
        raise RuntimeError("the PACKET screen went away while measured:\n" + screen)
    leave_packet(t)
    time.sleep(settle)
    phases.append(measure("main menu again", pids, seconds, alive_all))
    return phases


def fmt_rate(value):
    return "   n/a  " if value is None else "%8.5f" % value


def ratio(a, b):
    if a is None or b is None:
        return "n/a"
    if b <= 0:
        return "inf (menu 0)" if a > 0 else "n/a (both 0)"
    return "%.3g" % (a / b)


def print_phases(title, phases, columns):
    """The title and a table of the phases: wall time and, per column (name, pid), CPU seconds a
    wall second by stat (with its ticks) and by schedstat."""
    print(title)
    print("  %-16s %6s  " % ("phase", "wall s") +
          "  ".join("%-30s" % ("%s CPU s/wall s" % name) for name, _ in columns))
    print("  %-16s %6s  " % ("", "") +
          "  ".join("%-30s" % "stat (ticks)   schedstat" for _ in columns))
    for ph in phases:
        cells = []
        for _, pid in columns:
            cells.append("%s (%4d)  %s" % (fmt_rate(ph.stat[pid]), ph.ticks[pid],
                                           fmt_rate(ph.sched[pid])))
        print("  %-16s %6.1f  " % (ph.name, ph.wall) + "  ".join("%-30s" % c for c in cells))


def report(title, phases, columns):
    print_phases(title, phases, columns)
    packet = phases[1]
    menus = [phases[0], phases[2]]
    for name, pid in columns:
        menu_stat = statistics.mean(ph.stat[pid] for ph in menus)
        scheds = [ph.sched[pid] for ph in menus]
        menu_sched = None if None in scheds else statistics.mean(scheds)
        print("  %s: PACKET screen / main menu = %s by stat, %s by schedstat" %
              (name, ratio(packet.stat[pid], menu_stat), ratio(packet.sched[pid], menu_sched)))
    print()


def run_sim(build, seconds, settle):
    work = tempfile.mkdtemp(prefix="vorlane-bench-")
    t = Tmux(work)
    try:
        t.start([os.path.join(build, "vorlane"), "--sim"])
        if process_name(t.pid) != "vorlane":
            raise RuntimeError("the pane runs %r, not vorlane" % process_name(t.pid))
        to_main_menu(t)
        phases = run_phases(t, [t.pid, t.server_pid], seconds, settle)
        if not exit_program(t, t.pid):
            raise RuntimeError("vorlane did not end after Exit Program")
        report("vorlane --sim (the simulated controller is a thread of the measured process)",
               phases, [("vorlane", t.pid), ("tmux server", t.server_pid)])
    finally:
        t.close()
        shutil.rmtree(work, ignore_errors=True)


def run_device(build, seconds, settle):
    work = tempfile.mkdtemp(prefix="vorlane-bench-")
    sim = subprocess.Popen([os.path.join(build, "pk232sim"), "--control"], stdin=subprocess.PIPE,
                           stdout=subprocess.PIPE, text=True)
    t = Tmux(work)
    try:
        path = sim.stdout.readline().strip()
        if not path.startswith("/dev/"):
            raise RuntimeError("pk232sim printed no device path: %r" % path)
        t.start([os.path.join(build, "vorlane"), "--device", path])
        to_main_menu(t)
        phases = run_phases(t, [t.pid, sim.pid, t.server_pid], seconds, settle)
        if not exit_program(t, t.pid):
            raise RuntimeError("vorlane did not end after Exit Program")
        report("vorlane --device %s (pk232sim is a separate process)" % path, phases,
               [("vorlane", t.pid), ("pk232sim", sim.pid), ("tmux server", t.server_pid)])
    finally:
        t.close()
        try:
            sim.stdin.close()
        except OSError:
            pass
        try:
            sim.wait(timeout=5)
        except subprocess.TimeoutExpired:
            sim.terminate()
            sim.wait(timeout=5)
        shutil.rmtree(work, ignore_errors=True)


TRACE_LINE = re.compile(r'^\s*(\d+) (tx|rx) (\w+)(?: ([0-9A-F]{2}))? "(.*)"')


def run_check(build, seconds, settle):
    """A traced run: the general polls seen in the main menu and on the PACKET screen."""
    work = tempfile.mkdtemp(prefix="vorlane-bench-")
    t = Tmux(work)
    trace = os.path.join(work, "trace.log")
    try:
        t.start([os.path.join(build, "vorlane"), "--sim", "--trace", trace])
        to_main_menu(t)
        time.sleep(settle)
        marks = {}

        def mark(name):
            # The trace's clock is the program's, not ours: a phase is bounded by the number of
            # lines in the file when it began and ended. The file is line-buffered, so a frame
            # is in it as soon as it is complete.
            time.sleep(0.3)
            with open(trace, encoding="latin-1") as f:
                marks[name] = sum(1 for _ in f)

        mark("menu start")
        time.sleep(seconds)
        mark("menu end")
        open_packet(t)
        time.sleep(settle)
        mark("packet start")
        time.sleep(seconds)
        mark("packet end")
        leave_packet(t)
        if not exit_program(t, t.pid):
            raise RuntimeError("vorlane did not end after Exit Program")
        with open(trace, encoding="latin-1") as f:
            lines = [line.rstrip("\n") for line in f]

        def polls(first, last):
            times = []
            for line in lines[first:last]:
                m = TRACE_LINE.match(line)
                if m and m.group(2) == "tx" and m.group(4) == "4F" and m.group(5) == "GG":
                    times.append(int(m.group(1)))
            return times

        menu_polls = polls(marks["menu start"], marks["menu end"])
        packet_polls = polls(marks["packet start"], marks["packet end"])
        gaps = [b - a for a, b in zip(packet_polls, packet_polls[1:])]
        print("traced check (vorlane --sim --trace), %d s per phase" % seconds)
        print("  main menu:     %d general polls" % len(menu_polls))
        if gaps:
            print("  PACKET screen: %d general polls, gap median %d ms, min %d ms, max %d ms" %
                  (len(packet_polls), statistics.median(gaps), min(gaps), max(gaps)))
        else:
            print("  PACKET screen: %d general polls" % len(packet_polls))
        print()
        # Polled at all, and not by the menu; the spacing is printed for the reader to judge.
        return len(menu_polls) == 0 and len(packet_polls) >= seconds
    finally:
        t.close()
        shutil.rmtree(work, ignore_errors=True)


def parse_arguments(description, unit, run_names):
    """The benchmarks' command line: --build, --seconds and --settle (per unit, "phase" or
    "screen") and --runs, a comma-separated choice of run_names; checked, with the build's
    programs and tmux there. Returns the arguments and the list of runs."""
    root = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
    parser = argparse.ArgumentParser(description=description)
    parser.add_argument("--build", default=os.path.join(root, "build"),
                        help="build directory with vorlane and pk232sim (default: build/)")
    parser.add_argument("--seconds", type=float, default=20.0, help="wall seconds per " + unit)
    parser.add_argument("--settle", type=float, default=3.0,
                        help="seconds of quiet before each " + unit)
    parser.add_argument("--runs", default=",".join(run_names),
                        help="which runs, comma-separated: " + ", ".join(run_names))
    args = parser.parse_args()
    args.build = os.path.abspath(args.build)  # the program starts in a directory of its own
    if args.seconds <= 0 or args.settle < 0:
        parser.error("--seconds must be above 0 and --settle not below 0")
    runs = [r for r in args.runs.split(",") if r]
    unknown = [r for r in runs if r not in run_names]
    if unknown:
        parser.error("unknown run %s" % ", ".join(unknown))
    for program in ("vorlane", "pk232sim"):
        if not os.access(os.path.join(args.build, program), os.X_OK):
            parser.error("%s not found in %s" % (program, args.build))
    if shutil.which("tmux") is None:
        parser.error("tmux is not installed")
    return args, runs


def main():
    args, runs = parse_arguments(__doc__.split("\n\n")[0], "phase", ("sim", "device", "check"))

    print("%s, %d CPUs, %d clock ticks per second, %.0f s per phase" %
          (time.strftime("%Y-%m-%d %H:%M UTC", time.gmtime()), os.cpu_count(), TICKS_PER_S,
           args.seconds))
    print()
    ok = True
    if "sim" in runs:
        run_sim(args.build, args.seconds, args.settle)
    if "device" in runs:
        run_device(args.build, args.seconds, args.settle)
    if "check" in runs:
        if not run_check(args.build, min(args.seconds, 5.0), args.settle):
            print("the traced check did not see polling on the PACKET screen only")
            ok = False
    return 0 if ok else 1


if __name__ == "__main__":
    sys.exit(main())
