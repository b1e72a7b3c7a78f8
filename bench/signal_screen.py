#!/usr/bin/env python3
"""CPU and poll rate of the Signal Analysis screen against the PACKET screen, on the same simulated
controller: the two screens that poll it while the operator watches.

build/vorlane runs in a tmux server of its own (80x25), as in terminal_idle.py. The banner's box
is dismissed, the PACKET screen is opened and measured, then the Signal Analysis screen (the main
menu's sixth entry), each for --seconds of wall time after --settle seconds of quiet. CPU time is
read from /proc (stat ticks and the finer schedstat, all threads).

Runs:
  sim      vorlane --sim: the simulated controller is a thread inside the measured process;
  device   vorlane --device PATH against a separate pk232sim, measured apart;
  rate     vorlane --sim --trace: the general polls "GG" the program sent on each screen, per
           second, with their spacing (a run of its own, since writing the trace costs CPU).

  bench/signal_screen.py [--build DIR] [--seconds N] [--settle N] [--runs sim,device,rate]

Exit code 1 when the rate run finds the Signal Analysis screen polling more than 10 times a second
or not at all.
"""
import os
import shutil
import statistics
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from terminal_idle import (MENU, TICKS_PER_S, TRACE_LINE, Tmux, alive,  # noqa: E402
                           exit_program, measure, open_packet, parse_arguments, print_phases,
                           to_main_menu)
from terminal_idle import leave_packet as back_to_menu  # noqa: E402

SIGNAL = r"Signal Analysis"
SIGNAL_ENTRY = 5  # the main menu's entries from 0: PACKET Screen ... SIGNAL Screen


def open_signal(t):
    for _ in range(SIGNAL_ENTRY):
        t.keys("Down")
        time.sleep(0.2)
    t.keys("Enter")
    t.wait_for(SIGNAL, absent=MENU, timeout=30)


def station_dir():
    """A directory of its own with a station's settings files, so no first-run question is asked."""
    work = tempfile.mkdtemp(prefix="vorlane-bench-")
    station = os.path.join(os.path.dirname(os.path.dirname(os.path.abspath(__file__))), "tests",
                           "e2e", "station")
    for name in os.listdir(station):
        shutil.copy(os.path.join(station, name), work)
    return work


def screens(t, settle, during):
    """Runs during(name) on the PACKET screen and then on the Signal Analysis screen."""
    results = []
    open_packet(t)
    time.sleep(settle)
    results.append(during("PACKET screen"))
    back_to_menu(t)
    time.sleep(settle)
    open_signal(t)
    time.sleep(settle)
    results.append(during("SIGNAL screen"))
    back_to_menu(t)
    return results


def ratio(a, b):
    if a is None or b is None:
        return "n/a"
    if b <= 0:
        return "n/a (PACKET 0)"
    return "%.3g" % (a / b)


def report(title, phases, columns):
    print_phases(title, phases, columns)
    packet, sig = phases
    for name, pid in columns:
        print("  %s: SIGNAL screen / PACKET screen = %s by stat, %s by schedstat" %
              (name, ratio(sig.stat[pid], packet.stat[pid]), ratio(sig.sched[pid], packet.sched[pid])))
    print()


def run_cpu(build, seconds, settle, device):
    work = station_dir()
    sim = None
    t = Tmux(work)
    try:
        argv = [os.path.join(build, "vorlane"), "--sim"]
        if device:
            sim = subprocess.Popen([os.path.join(build, "pk232sim"), "--control"],
                                   stdin=subprocess.PIPE, stdout=subprocess.PIPE, text=True)
            path = sim.stdout.readline().strip()
            if not path.startswith("/dev/"):
                raise RuntimeError("pk232sim printed no device path: %r" % path)
            argv = [os.path.join(build, "vorlane"), "--device", path]
        t.start(argv)
        to_main_menu(t)
        pids = [t.pid] + ([sim.pid] if sim else []) + [t.server_pid]
        alive_all = lambda: all(alive(p) for p in pids)
        phases = screens(t, settle, lambda name: measure(name, pids, seconds, alive_all))
        if not exit_program(t, t.pid):
            raise RuntimeError("vorlane did not end after Exit Program")
        columns = [("vorlane", t.pid)] + ([("pk232sim", sim.pid)] if sim else []) + \
            [("tmux server", t.server_pid)]
        title = ("vorlane --device %s (pk232sim is a separate process)" % argv[-1] if device else
                 "vorlane --sim (the simulated controller is a thread of the measured process)")
        report(title, phases, columns)
    finally:
        t.close()
        if sim is not None:
            try:
                sim.stdin.close()
                sim.wait(timeout=5)
            except (OSError, subprocess.TimeoutExpired):
                sim.terminate()
                sim.wait(timeout=5)
        shutil.rmtree(work, ignore_errors=True)


def run_rate(build, seconds, settle):
    """The general polls of each screen from the trace; returns the Signal screen's per second."""
    work = station_dir()
    t = Tmux(work)
    trace = os.path.join(work, "trace.log")

    def lines_now():
        time.sleep(0.3)  # the trace is line-buffered: a frame is in it once complete
        with open(trace, encoding="latin-1") as f:
            return sum(1 for _ in f)

    try:
        t.start([os.path.join(build, "vorlane"), "--sim", "--trace", trace])
        to_main_menu(t)

        def during(name):
            first = lines_now()
            time.sleep(seconds)
            return name, first, lines_now()

        spans = screens(t, settle, during)
        if not exit_program(t, t.pid):
            raise RuntimeError("vorlane did not end after Exit Program")
        with open(trace, encoding="latin-1") as f:
            lines = [line.rstrip("\n") for line in f]
        print("general polls (vorlane --sim --trace), %.0f s per screen" % seconds)
        rates = {}
        for name, first, last in spans:
            times = []
            for line in lines[first:last]:
                m = TRACE_LINE.match(line)
                if m and m.group(2) == "tx" and m.group(4) == "4F" and m.group(5) == "GG":
                    times.append(int(m.group(1)))
            gaps = [b - a for a, b in zip(times, times[1:])]
            span_ms = (times[-1] - times[0]) if len(times) > 1 else 0
            rate = (len(times) - 1) * 1000.0 / span_ms if span_ms > 0 else 0.0
            rates[name] = rate
            if gaps:
                print("  %-14s %6d polls, %8.1f a second, gap median %d ms, min %d, max %d" %
                      (name, len(times), rate, statistics.median(gaps), min(gaps), max(gaps)))
            else:
                print("  %-14s %6d polls" % (name, len(times)))
        print()
        return rates.get("SIGNAL screen", 0.0)
    finally:
        t.close()
        shutil.rmtree(work, ignore_errors=True)


def main():
    args, runs = parse_arguments(__doc__.split("\n\n")[0], "screen", ("sim", "device", "rate"))

    print("%s, %d CPUs, %d clock ticks per second, %.0f s per screen" %
          (time.strftime("%Y-%m-%d %H:%M UTC", time.gmtime()), os.cpu_count(), TICKS_PER_S,
           args.seconds))
    print()
    ok = True
    if "sim" in runs:
        run_cpu(args.build, args.seconds, args.settle, device=False)
    if "device" in runs:
        run_cpu(args.build, args.seconds, args.settle, device=True)
    if "rate" in runs:
        rate = run_rate(args.build, min(args.seconds, 10.0), args.settle)
        if not 0 < rate <= 10:
            print("the Signal Analysis screen polled %.1f times a second" % rate)
            ok = False
    return 0 if ok else 1


if __name__ == "__main__":
    sys.exit(main())
