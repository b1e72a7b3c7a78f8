#!/usr/bin/env python3
"""VORLANE's output and waiting measured against picocom (and minicom for memory), in one run.

Every program runs in a tmux server of its own (80x25, TERM=xterm-256color); what it writes to its
terminal is counted exactly with tmux's pipe-pane. Its serial line is a pseudo-terminal of this
script's: for VORLANE a relay between it and pk232sim that can add received text as host frames on
channel 0 between the simulator's own frames, never begun while a command or poll of the program
waits for its reply (a controller with host polling on sends nothing else then), and at the line
rate 30 ms after the frame before (time for the program to take it in, so that a command it sends
meets at most the frame already on its way); for picocom the same text written raw. The relay
counts every byte the program received.

Runs (figures are per MiB received, 1 MiB = 1048576 line bytes, framing and the controller's own
traffic included):
  flood      text as fast as the program takes it: CPU s per MiB, terminal bytes per byte
             received, write calls per MiB (/proc/PID/io syscw, every thread and descriptor);
             ends when the last line is on the screen, and checks the screen's last lines;
  line       the 9600-baud line rate (960 bytes/s, a chunk every 10 ms): CPU % of one CPU;
  idle       nothing received: CPU % and terminal bytes per second on the main menu and on the
             polled PACKET screen (picocom: its idle terminal);
  memory     peak resident set (VmHWM) of each program, with minicom on the same kind of line.
The PACKET screen is measured, and the dumb terminal ("Dumb Terminal" in the main menu) where the
build has it.

  bench/against_picocom.py [--build DIR] [--mib N] [--seconds N] [--runs flood,line,idle,memory]
                           [--keep DIR]

With --keep, the exact terminal output of each measured phase is kept in DIR (flood-*.out,
line-*.out, idle-*.out, one file per program and screen) to see what went out.
"""
import argparse
import fcntl
import os
import pty
import re
import select
import shlex
import shutil
import subprocess
import sys
import tempfile
import termios
import threading
import time
import tty

TICKS_PER_S = os.sysconf("SC_CLK_TCK")
MiB = 1024 * 1024
LINE_RATE = 960  # bytes per second at 9600 baud, 8N1
CHUNK_S = 0.010  # the paced feeder writes what 10 ms allow, as pk232sim's pace does
# At the line rate, the quiet time between injected frames: the program's reader lets a frame's
# bytes gather up to 20 ms, so a command it sends in that time may not yet have seen the frame.
FRAME_GAP_S = 0.030
SOH, DLE, ETB = 0x01, 0x10, 0x17
KEEP_DIR = None  # --keep: where each phase's terminal output is kept


# ---------------------------------------------------------------------------------------------
# Process figures


def cpu_ns(pid):
    """Run time of the process's live threads (schedstat) in ns, else utime+stime in ns."""
    total = 0
    try:
        for task in os.listdir("/proc/%d/task" % pid):
            try:
                with open("/proc/%d/task/%s/schedstat" % (pid, task)) as f:
                    total += int(f.read().split()[0])
            except (OSError, ValueError, IndexError):
                continue
        return total
    except OSError:
        return 0


def stat_ticks(pid):
    with open("/proc/%d/stat" % pid) as f:
        text = f.read()
    fields = text[text.rindex(")") + 2:].split()
    return int(fields[11]) + int(fields[12])


def io_counts(pid):
    """(write calls, bytes written) of the whole process."""
    values = {}
    with open("/proc/%d/io" % pid) as f:
        for line in f:
            key, _, value = line.partition(":")
            values[key] = int(value)
    return values["syscw"], values["wchar"]


def memory(pid):
    """Peak and current resident set, and the private part now (smaps_rollup), in KiB."""
    figures = {}
    with open("/proc/%d/status" % pid) as f:
        for line in f:
            key, _, value = line.partition(":")
            if key in ("VmHWM", "VmRSS", "RssAnon", "RssFile"):
                figures[key] = int(value.split()[0])
    try:
        with open("/proc/%d/smaps_rollup" % pid) as f:
            private = 0
            for line in f:
                key, _, value = line.partition(":")
                if key in ("Private_Clean", "Private_Dirty"):
                    private += int(value.split()[0])
            figures["Private"] = private
    except OSError:
        pass
    return figures


def alive(pid):
    try:
        with open("/proc/%d/stat" % pid) as f:
            return f.read().split(") ")[-1][:1] not in ("Z", "X")
    except OSError:
        return False


class Snapshot:
    def __init__(self, pid, term_bytes):
        self.wall = time.monotonic()
        self.ns = cpu_ns(pid)
        self.ticks = stat_ticks(pid)
        self.syscw, self.wchar = io_counts(pid)
        self.term = term_bytes


def keep_output(s, run, screen, start, end):
    """With --keep, copies the terminal output of one phase (log offsets start .. end)."""
    if KEEP_DIR is None:
        return
    name = "%s-%s.out" % (run, re.sub(r"[^A-Za-z0-9]+", "-", screen).strip("-").lower())
    with open(s.tmux.log, "rb") as f:
        f.seek(start)
        data = f.read(max(0, end - start))
    with open(os.path.join(KEEP_DIR, name), "wb") as f:
        f.write(data)


class Figures:
    def __init__(self, before, after, received):
        self.wall = after.wall - before.wall
        self.cpu_s = (after.ns - before.ns) / 1e9
        self.ticks = after.ticks - before.ticks
        self.writes = after.syscw - before.syscw
        self.term = after.term - before.term
        self.received = received

    def per_mib(self, value):
        return value * MiB / self.received if self.received else float("nan")


# ---------------------------------------------------------------------------------------------
# tmux


class Tmux:
    def __init__(self, name, work):
        self.sock = "vorlane-peer-%s-%d" % (name, os.getpid())
        self.work = work
        self.log = os.path.join(work, "terminal.out")

    def run(self, *args, check=True):
        return subprocess.run(["tmux", "-L", self.sock, "-f", "/dev/null"] + list(args),
                              check=check, capture_output=True, text=True)

    def start(self, argv, env=None):
        prefix = " ".join("%s=%s" % (k, shlex.quote(v)) for k, v in (env or {}).items())
        command = "cd %s && TERM=xterm-256color %s exec %s" % (shlex.quote(self.work), prefix,
                                                               shlex.join(argv))
        self.run("new-session", "-d", "-s", "bench", "-x", "80", "-y", "25", command)
        open(self.log, "wb").close()
        self.run("pipe-pane", "-O", "-t", "bench", "cat >> %s" % shlex.quote(self.log))
        panes = self.run("list-panes", "-t", "bench", "-F", "#{pane_pid}", check=False)
        if panes.returncode != 0:
            raise RuntimeError("%s ended at once" % argv[0])
        self.pid = int(panes.stdout)

    def term_bytes(self):
        return os.path.getsize(self.log)

    def settle_output(self, most_s=3.0):
        """Waits until the terminal output counted stops growing (pipe-pane lags a little), or
        most_s seconds for a program that keeps writing."""
        last = -1
        deadline = time.monotonic() + most_s
        while True:
            time.sleep(0.3)
            now = self.term_bytes()
            if now == last or time.monotonic() > deadline:
                return now
            last = now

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


# ---------------------------------------------------------------------------------------------
# The serial line: a pseudo-terminal whose master is fed by a relay thread


def raw_fd(fd):
    tty.setraw(fd)
    attrs = termios.tcgetattr(fd)
    attrs[4] = attrs[5] = termios.B9600
    termios.tcsetattr(fd, termios.TCSANOW, attrs)


def text_line(number):
    """62 characters, different on every line, with CR LF."""
    words = ("CQ", "DE", "KB2ABC", "QTH", "NEW YORK", "RST", "599", "NAME", "JOE", "PSE", "TNX")
    line = "%06d" % number
    word = number
    while len(line) < 62:
        line += " " + words[word % len(words)]
        word = word * 7 + 3
    return line[:62] + "\r\n"


class Line:
    """The program's serial line. With upstream set (pk232sim's device) everything is relayed both
    ways; injected text goes between the upstream's host frames (framed) or raw."""

    def __init__(self, upstream=None):
        self.master, self.slave = pty.openpty()
        raw_fd(self.slave)
        self.path = os.ttyname(self.slave)
        self.upstream = None
        if upstream:
            self.upstream = os.open(upstream, os.O_RDWR | os.O_NOCTTY)
            raw_fd(self.upstream)
        for fd in (self.master, self.upstream):
            if fd is not None:
                fcntl.fcntl(fd, fcntl.F_SETFL, fcntl.fcntl(fd, fcntl.F_GETFL) | os.O_NONBLOCK)
        self.lock = threading.Lock()
        self.out = bytearray()      # waiting to go to the program
        self.pending_text = []      # lines to inject, oldest first
        self.framed = True
        self.pace = 0               # bytes per second, 0 for flat out
        self.received = 0           # bytes the program has been sent
        self.text_sent = 0          # of those, injected text (without framing)
        self.in_frame = False
        self.escaped = False
        self.control_next = False   # the upstream's next byte is a frame's control byte
        self.control = 0            # the control byte of the upstream's frame being relayed
        # The program's frames, followed the same way: a command (control 0x40 to 0x4F, the general
        # poll among them) is open until the upstream's reply to it has passed, and no text is
        # injected meanwhile. A controller with host polling on sends nothing but replies while a
        # command waits; a program that holds one frame across a command wait would lose the rest.
        self.program = {"in_frame": False, "escaped": False, "control_next": False}
        self.command_open = False
        self.injecting = False      # out holds injected text
        self.frame_done = 0.0       # when the last injected text had gone out
        self.stop = False
        self.thread = threading.Thread(target=self.serve, daemon=True)
        self.thread.start()

    def track(self, data):
        """Follows the upstream's frames, so that text is only injected between them, and ends the
        open command when its reply has passed."""
        for byte in data:
            if self.control_next:
                self.control_next = False
                self.control = byte
            if self.escaped:
                self.escaped = False
            elif byte == DLE and self.in_frame:
                self.escaped = True
            elif byte == SOH:
                self.in_frame = True
                self.control_next = True
            elif byte == ETB:
                self.in_frame = False
                if 0x40 <= self.control <= 0x4F or self.control == 0x5F:
                    self.command_open = False

    def track_program(self, data):
        """Follows the program's frames: a command frame opens an exchange."""
        p = self.program
        for byte in data:
            if p["control_next"]:
                p["control_next"] = False
                if 0x40 <= byte <= 0x4F:
                    self.command_open = True
            if p["escaped"]:
                p["escaped"] = False
            elif byte == DLE and p["in_frame"]:
                p["escaped"] = True
            elif byte == SOH:
                p["in_frame"] = True
                p["control_next"] = True
            elif byte == ETB:
                p["in_frame"] = False

    def inject(self, lines, framed):
        with self.lock:
            self.framed = framed
            self.pending_text.extend(lines)

    def drained(self):
        with self.lock:
            return not self.pending_text and not self.out

    def next_injection(self):
        # Two lines a frame (128 bytes of text), as a packet station's long lines arrive.
        lines = self.pending_text[:2] if self.framed else self.pending_text[:16]
        del self.pending_text[:len(lines)]
        text = "".join(lines).encode("ascii")
        self.text_sent += len(text)
        return bytes([SOH, 0x30]) + text + bytes([ETB]) if self.framed else text

    def take_program(self):
        """Relays what the program has written upstream, following its frames. Call holding
        the lock."""
        try:
            data = os.read(self.master, 65536)
        except OSError:  # nothing waiting (non-blocking), or the program has gone
            data = b""
        if data and self.upstream is not None:
            self.track_program(data)
            os.write(self.upstream, data)

    def serve(self):
        allowance = 0.0
        last = time.monotonic()
        while not self.stop:
            now = time.monotonic()
            with self.lock:
                if self.pace:
                    allowance = min(allowance + (now - last) * self.pace, self.pace * CHUNK_S)
                else:
                    allowance = float(1 << 20)
                last = now
                while allowance >= 1:
                    if not self.out:
                        # Text is begun only when everything before it has gone out, after a
                        # fresh look at what the program wrote: a command it has sent closes
                        # the way. At the line rate a frame also waits until the program has had
                        # time to take in the one before (FRAME_GAP_S), so that a command sent
                        # meanwhile meets at most the frame already on its way, as from a
                        # controller with host polling on, which sends nothing of its own then.
                        self.take_program()
                        if (not self.pending_text or self.in_frame or
                                (self.framed and self.command_open)):
                            break
                        if (self.framed and self.pace and self.pace <= LINE_RATE and
                                time.monotonic() - self.frame_done < FRAME_GAP_S):
                            break
                        self.out += self.next_injection()
                        self.injecting = True
                    count = min(len(self.out), int(allowance))
                    try:
                        written = os.write(self.master, bytes(self.out[:count]))
                    except BlockingIOError:
                        written = 0
                    del self.out[:written]
                    allowance -= written
                    self.received += written
                    if self.injecting and not self.out:
                        self.injecting = False
                        self.frame_done = time.monotonic()
                    if written < count:
                        break  # the program's side is full
                waiting = bool(self.out) or bool(self.pending_text)
            readers = [self.master] + ([self.upstream] if self.upstream is not None else [])
            writers = [self.master] if waiting and not self.pace else []
            timeout = CHUNK_S if (waiting and self.pace) else 0.2
            ready, writable, _ = select.select(readers, writers, [], timeout)
            if self.master in ready:
                with self.lock:
                    self.take_program()
            if self.upstream is not None and self.upstream in ready:
                try:
                    data = os.read(self.upstream, 65536)
                except OSError:
                    data = b""
                if data:
                    with self.lock:
                        # The upstream's bytes go out first; injected text waits behind them.
                        self.track(data)
                        self.out += data

    def close(self):
        self.stop = True
        self.thread.join(timeout=2)
        for fd in (self.master, self.slave, self.upstream):
            if fd is not None:
                os.close(fd)


# ---------------------------------------------------------------------------------------------
# The programs


MENU = r"Communications Menu"
PACKET = r"(?s)ESC to Exit.*Packet .*CH:\d"


class Sim:
    def __init__(self, build):
        self.proc = subprocess.Popen([os.path.join(build, "pk232sim"), "--traffic", "0"],
                                     stdin=subprocess.PIPE, stdout=subprocess.PIPE, text=True)
        self.path = self.proc.stdout.readline().strip()
        if not self.path.startswith("/dev/"):
            raise RuntimeError("pk232sim printed no device path: %r" % self.path)

    def close(self):
        try:
            self.proc.stdin.close()
        except OSError:
            pass
        self.proc.terminate()
        try:
            self.proc.wait(timeout=5)
        except subprocess.TimeoutExpired:
            self.proc.kill()


class Session:
    """One program in tmux on a line of its own."""

    def __init__(self, name, build, kind):
        self.name = name
        self.kind = kind
        self.work = tempfile.mkdtemp(prefix="vorlane-peer-")
        self.sim = Sim(build) if kind == "vorlane" else None
        self.line = Line(self.sim.path if self.sim else None)
        self.tmux = Tmux(name, self.work)
        if kind == "vorlane":
            argv = [os.path.join(build, "vorlane"), "--device", self.line.path]
            root = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
            # A station's settings files, so the run asks no first-run questions.
            station = os.path.join(root, "tests", "e2e", "station")
            for name in os.listdir(station):
                shutil.copy(os.path.join(station, name), self.work)
            self.tmux.start(argv, env={"VORLANE_DATA": os.path.join(root, "data")})
            self.tmux.wait_for(r"Hit Any Key to Continue", timeout=60)
            self.tmux.keys("x")
            self.tmux.wait_for(MENU, timeout=60)
        elif kind == "picocom":
            self.tmux.start(["picocom", "--quiet", "--baud", "9600", "--noreset", "--nolock",
                             self.line.path])
        elif kind == "minicom":
            self.tmux.start(["minicom", "--noinit", "--device", self.line.path, "--baudrate",
                             "9600", "--color=on"], env={"HOME": self.work, "MINICOM": ""})
        self.pid = self.tmux.pid

    def snapshot(self):
        return Snapshot(self.pid, self.tmux.term_bytes())

    def close(self):
        if self.kind == "vorlane" and alive(self.pid):
            self.tmux.keys("Escape")
            time.sleep(0.5)
            self.tmux.wait_for(MENU, timeout=30)
            self.tmux.keys("NPage")
            time.sleep(0.3)
            self.tmux.keys("Enter")
            deadline = time.time() + 20
            while alive(self.pid) and time.time() < deadline:
                time.sleep(0.1)
            if alive(self.pid):
                print("  (%s did not end after Exit Program)" % self.name)
        self.tmux.close()
        self.line.close()
        if self.sim:
            self.sim.close()
        shutil.rmtree(self.work, ignore_errors=True)


def open_packet(s):
    s.tmux.keys("Enter")
    s.tmux.wait_for(PACKET, absent=MENU, timeout=30)


DUMB = "Dumb Terminal"


def has_dumb_terminal(build):
    """True when the build's dumb terminal is a screen of its own (not an entry that does
    nothing): its source says so."""
    root = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
    try:
        with open(os.path.join(root, "app", "mainmenu.cpp")) as f:
            return "DumbTerminal" in f.read()
    except OSError:
        return False


def open_dumb(s):
    for _ in range(6):
        s.tmux.keys("Down")
        time.sleep(0.1)
    s.tmux.keys("Enter")
    s.tmux.wait_for(r"Terminal Mode \.\.\. ESC to Exit", absent=MENU, timeout=30)
    time.sleep(2)  # the controller leaves host mode


# ---------------------------------------------------------------------------------------------
# Measurements


def flood(s, screen, mib, framed, rate):
    count = int(mib * MiB / 64)
    lines = [text_line(n) for n in range(count)]
    s.tmux.settle_output()
    received_before = s.line.received
    before = s.snapshot()
    s.line.pace = rate
    s.line.inject(lines, framed)
    last = lines[-1].strip()
    deadline = time.time() + 600
    while time.time() < deadline:
        if s.line.drained() and last in s.tmux.screen():
            break
        if not alive(s.pid):
            raise RuntimeError("%s ended during the flood" % s.name)
        time.sleep(0.2)
    else:
        raise RuntimeError("%s: the last line never showed" % s.name)
    after_wall = time.monotonic()
    s.line.pace = 0
    s.tmux.settle_output()
    after = s.snapshot()
    after.wall = after_wall
    figures = Figures(before, after, s.line.received - received_before)
    # The screen shows the last lines in order.
    shown = s.tmux.screen()
    want = [l.strip() for l in lines[-4:]]
    at = [shown.find(w) for w in want]
    figures.ok = all(a >= 0 for a in at) and at == sorted(at)
    figures.screen = screen
    keep_output(s, "flood", screen, before.term, after.term)
    return figures


def line_rate(s, screen, seconds, framed):
    s.tmux.settle_output()
    count = int(LINE_RATE * (seconds + 30) / 64)
    s.line.pace = LINE_RATE
    s.line.inject([text_line(n) for n in range(count)], framed)
    time.sleep(3)
    received_before = s.line.received
    before = s.snapshot()
    time.sleep(seconds)
    after = s.snapshot()
    figures = Figures(before, after, s.line.received - received_before)
    with s.line.lock:
        s.line.pending_text.clear()
    s.line.pace = 0
    figures.screen = screen
    keep_output(s, "line", screen, before.term, after.term)
    return figures


def idle(s, screen, seconds):
    time.sleep(3)
    s.tmux.settle_output()
    received_before = s.line.received
    before = s.snapshot()
    time.sleep(seconds)
    after = s.snapshot()
    after.term = s.tmux.settle_output()
    figures = Figures(before, after, s.line.received - received_before)
    figures.screen = screen
    keep_output(s, "idle", screen, before.term, after.term)
    return figures


def show_flood(f):
    print("  %-22s %8.3f MiB received  %7.3f CPU s/MiB  %7.3f term bytes/byte  %8.0f writes/MiB"
          "  %s" % (f.screen, f.received / MiB, f.per_mib(f.cpu_s), f.term / f.received,
                    f.per_mib(f.writes), "screen ok" if f.ok else "SCREEN WRONG"))


def show_rate(f):
    print("  %-22s %6.0f bytes/s received  %7.4f %% CPU (%d ticks)  %7.2f term bytes/byte"
          "  %6.1f writes/s" % (f.screen, f.received / f.wall, 100 * f.cpu_s / f.wall, f.ticks,
                                f.term / f.received if f.received else 0, f.writes / f.wall))


def show_idle(f):
    print("  %-22s %7.4f %% CPU (%d ticks)  %7.1f term bytes/s  %6.1f writes/s  (%d bytes "
          "received)" % (f.screen, 100 * f.cpu_s / f.wall, f.ticks, f.term / f.wall,
                         f.writes / f.wall, f.received))


def ratio(a, b):
    if b == 0:
        return "inf" if a else "1 (both 0)"
    return "%.3g" % (a / b)


# The screens measured side by side: key, tmux session name, how the screen is opened (None:
# picocom's terminal, a second to start), its label, and whether received text comes framed.
SCREENS = (
    ("picocom", "picocom", None, "picocom", False),
    ("packet", "vorlane", open_packet, "VORLANE PACKET", True),
    ("dumb", "vorlane-dumb", open_dumb, "VORLANE dumb terminal", False),
)


def run_screens(args, dumb, measure, show, peaks=None):
    """measure(session, label, framed) on picocom, the PACKET screen and the dumb terminal (where
    the build has it), each in a session of its own; shows and returns the figures by key. With
    peaks, picocom's and the PACKET screen's peak memory afterwards go in it."""
    figures = {}
    for key, name, opener, label, framed in SCREENS:
        if key == "dumb" and not dumb:
            continue
        s = Session(name, args.build, "picocom" if opener is None else "vorlane")
        try:
            if opener is None:
                time.sleep(1)
            else:
                opener(s)
            figures[key] = measure(s, label, framed)
            show(figures[key])
            if peaks is not None and key in ("picocom", "packet"):
                peaks["picocom" if key == "picocom" else "vorlane"] = memory(s.pid)
        finally:
            s.close()
    return figures


def main():
    root = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--build", default=os.path.join(root, "build"))
    parser.add_argument("--mib", type=float, default=1.0, help="MiB of text per flood")
    parser.add_argument("--flood-rate", type=int, default=65536,
                        help="bytes per second of a flood (the receive ring holds 32 KB: a "
                        "program that falls behind loses text, which the flood's check shows)")
    parser.add_argument("--seconds", type=float, default=20.0, help="seconds per timed phase")
    parser.add_argument("--runs", default="flood,line,idle,memory")
    parser.add_argument("--keep", metavar="DIR",
                        help="keep each phase's exact terminal output in DIR")
    args = parser.parse_args()
    if args.keep:
        global KEEP_DIR
        KEEP_DIR = os.path.abspath(args.keep)
        os.makedirs(KEEP_DIR, exist_ok=True)
    args.build = os.path.abspath(args.build)
    runs = set(r for r in args.runs.split(",") if r)
    for tool in ("tmux", "picocom", "minicom"):
        if shutil.which(tool) is None:
            parser.error("%s is not installed (sudo apt-get install tmux picocom minicom)" % tool)
    dumb = has_dumb_terminal(args.build)
    print("%s, %d CPUs, load %.2f; %s MiB floods, %.0f s phases; dumb terminal %s" %
          (time.strftime("%Y-%m-%d %H:%M UTC", time.gmtime()), os.cpu_count(),
           os.getloadavg()[0], args.mib, args.seconds, "measured" if dumb else "not in this build"))
    peaks = {}

    def vorlane_session(name):
        return Session(name, args.build, "vorlane")

    if "flood" in runs:
        print("\nflood through a pseudo-terminal, %d bytes/s" % args.flood_rate)
        f = run_screens(args, dumb, lambda s, label, framed: flood(s, label, args.mib, framed,
                                                                   args.flood_rate),
                        show_flood, peaks)
        p = f["picocom"]
        for v in (f[key] for key in ("packet", "dumb") if key in f):
            print("  %s / picocom: CPU per MiB %s, terminal bytes per byte %s, writes per MiB"
                  " %s" % (v.screen, ratio(v.per_mib(v.cpu_s), p.per_mib(p.cpu_s)),
                           ratio(v.term / v.received, p.term / p.received),
                           ratio(v.per_mib(v.writes), p.per_mib(p.writes))))

    if "line" in runs:
        print("\nthe 9600-baud line rate (%d bytes/s, a chunk every %d ms)" %
              (LINE_RATE, CHUNK_S * 1000))
        f = run_screens(args, dumb, lambda s, label, framed: line_rate(s, label, args.seconds,
                                                                       framed),
                        show_rate)
        p = f["picocom"]
        for v in (f[key] for key in ("packet", "dumb") if key in f):
            print("  %s / picocom: CPU %s" % (v.screen, ratio(v.cpu_s / v.wall,
                                                               p.cpu_s / p.wall)))

    if "idle" in runs:
        print("\nidle (nothing received)")
        s = Session("picocom", args.build, "picocom")
        try:
            show_idle(idle(s, "picocom", args.seconds))
        finally:
            s.close()
        s = vorlane_session("vorlane")
        try:
            show_idle(idle(s, "VORLANE main menu", args.seconds))
            open_packet(s)
            show_idle(idle(s, "VORLANE PACKET", args.seconds))
        finally:
            s.close()
        if dumb:
            s = vorlane_session("vorlane-dumb")
            try:
                open_dumb(s)
                show_idle(idle(s, "VORLANE dumb terminal", args.seconds))
            finally:
                s.close()

    if "memory" in runs:
        print("\npeak memory (KiB: VmHWM peak resident; now: resident, anonymous, private)")
        if "vorlane" not in peaks:
            s = vorlane_session("vorlane")
            try:
                open_packet(s)
                time.sleep(2)
                peaks["vorlane"] = memory(s.pid)
            finally:
                s.close()
        for kind in ("picocom", "minicom"):
            if kind in peaks:
                continue
            s = Session(kind, args.build, kind)
            try:
                time.sleep(2)
                s.line.inject([text_line(n) for n in range(200)], framed=False)
                time.sleep(2)
                peaks[kind] = memory(s.pid)
            finally:
                s.close()
        for kind in ("vorlane", "picocom", "minicom"):
            m = peaks[kind]
            print("  %-10s VmHWM %6d  VmRSS %6d  RssAnon %6d  Private %6d" %
                  (kind, m["VmHWM"], m["VmRSS"], m["RssAnon"], m.get("Private", 0)))
        print("  vorlane / minicom peak: %s; vorlane / picocom peak: %s" %
              (ratio(peaks["vorlane"]["VmHWM"], peaks["minicom"]["VmHWM"]),
               ratio(peaks["vorlane"]["VmHWM"], peaks["picocom"]["VmHWM"])))
    return 0


if __name__ == "__main__":
    sys.exit(main())
