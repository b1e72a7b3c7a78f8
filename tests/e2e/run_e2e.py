#!/usr/bin/env python3
"""End-to-end cases: build/vorlane in tmux, against pk232sim or the built-in simulated controller.

Each case runs in a tmux server of its own (a private socket), types at the program as a user
would and reads the screen back with capture-pane. Exit codes are collected through a small shell
wrapper that writes them to a file.
"""
import argparse
import json
import os
import pwd
import re
import shutil
import signal
import subprocess
import sys
import tempfile
import time

# The ordinary user the program runs as in the second pass (--as-user), or None: the tests' own.
RUN_AS = None
# Exit code of a case that cannot run here; CTest shows it as skipped.
SKIPPED = 77


def run_as_prefix():
    return ["runuser", "-u", RUN_AS, "--"] if RUN_AS else []


def make_dir(path):
    """A directory the program can write to, whichever user it runs as."""
    os.makedirs(path, exist_ok=True)
    if RUN_AS:
        entry = pwd.getpwnam(RUN_AS)
        os.chown(path, entry.pw_uid, entry.pw_gid)
    return path


# The files of a station that has run the program before; every case starts with them but those
# that show a first run in an empty directory.
STATION = os.path.join(os.path.dirname(os.path.abspath(__file__)), "station")
FIRST_RUN_CASES = {"first_run", "first_run_leave"}


def copy_station(work):
    for name in os.listdir(STATION):
        shutil.copy(os.path.join(STATION, name), work)
        if RUN_AS:  # the ordinary user's settings are theirs to rewrite
            entry = pwd.getpwnam(RUN_AS)
            os.chown(os.path.join(work, name), entry.pw_uid, entry.pw_gid)


# The tmux servers, controllers and ser2net servers a case started and has not closed yet:
# whatever way the case ends, main() closes them, so that a failure leaves no process behind.
LIVE = []


class Tmux:
    servers = 0

    def __init__(self, work, width=80, height=25):
        LIVE.append(self)
        Tmux.servers += 1
        self.sock = "vorlane-e2e-%d-%d" % (os.getpid(), Tmux.servers)
        self.work = work
        self.width, self.height = width, height

    def run(self, *args, check=True):
        # -u: UTF-8 whatever the locale of the machine running the tests. In the ordinary user's
        # pass the tmux server is theirs, as their terminal would be.
        return subprocess.run(run_as_prefix() +
                              ["tmux", "-u", "-L", self.sock, "-f", "/dev/null"] + list(args),
                              check=check, capture_output=True, text=True)

    def start(self, command):
        """Runs command in the pane; its exit code goes to a file, and the terminal's modes
        (stty -g) are kept from before and after it."""
        exit_file = os.path.join(self.work, "exit")
        for name in ("exit", "stty.before", "stty.after"):
            if os.path.exists(os.path.join(self.work, name)):
                os.unlink(os.path.join(self.work, name))
        wrapped = "stty -g > %s/stty.before; %s; echo $? > %s; stty -g > %s/stty.after; " \
                  "sleep 600" % (self.work, command, exit_file, self.work)
        env_prefix = "cd %s && LANG=C.UTF-8 TERM=xterm-256color " % self.work
        self.run("new-session", "-d", "-s", "e2e", "-x", str(self.width), "-y", str(self.height),
                 "sh", "-c", env_prefix + "sh -c '" + wrapped.replace("'", "'\\''") + "'")
        self.exit_file = exit_file

    def start_shell(self, shell):
        """Runs an interactive shell in the pane, as a user's terminal window would."""
        env_prefix = "cd %s && LANG=C.UTF-8 TERM=xterm-256color PS1='$ ' " % self.work
        self.run("new-session", "-d", "-s", "e2e", "-x", str(self.width), "-y", str(self.height),
                 "sh", "-c", env_prefix + "exec " + shell)
        self.exit_file = os.path.join(self.work, "exit")

    def modes(self):
        """The pane's modes that a program may leave behind: the alternate screen, the four
        kinds of mouse reporting, the cursor and keypad modes."""
        return self.run("display", "-p", "-t", "e2e",
                        "alternate=#{alternate_on} mouse=#{mouse_any_flag}#{mouse_all_flag}"
                        "#{mouse_button_flag}#{mouse_standard_flag} "
                        "keypad=#{keypad_cursor_flag}#{keypad_flag} cursor=#{cursor_flag}"
                        ).stdout.strip()

    def stty_kept(self):
        """True when the terminal's modes after the program equal those before it."""
        with open(os.path.join(self.work, "stty.before")) as f:
            before = f.read()
        with open(os.path.join(self.work, "stty.after")) as f:
            after = f.read()
        return before == after and before != ""

    def screen(self, attributes=False):
        return self.run("capture-pane", "-p", "-t", "e2e", *(["-e"] if attributes else [])).stdout

    def keys(self, *keys):
        self.run("send-keys", "-t", "e2e", *keys)

    def resize(self, width, height):
        self.run("resize-window", "-t", "e2e", "-x", str(width), "-y", str(height))

    def wait_for(self, pattern, timeout=20.0):
        deadline = time.time() + timeout
        text = ""
        while time.time() < deadline:
            text = self.screen()
            if re.search(pattern, text):
                return text
            time.sleep(0.1)
        raise AssertionError("timed out waiting for %r; the screen shows:\n%s" % (pattern, text))

    def wait_exit(self, timeout=30.0):
        deadline = time.time() + timeout
        while time.time() < deadline:
            if os.path.exists(self.exit_file):
                with open(self.exit_file) as f:
                    value = f.read().strip()
                if value:
                    return int(value)
            time.sleep(0.1)
        raise AssertionError("the program did not end; the screen shows:\n%s" % self.screen())

    def close(self):
        """Ends the tmux server and then whatever of the pane's processes outlived it (a program
        hung in its shut-down): they get about 2 s after the hang-up, then SIGKILL."""
        panes = self.run("list-panes", "-a", "-F", "#{pane_pid}", check=False).stdout.split()
        sessions = [int(pid) for pid in panes if pid.isdigit()]
        self.run("kill-server", check=False)
        deadline = time.time() + 2.0
        while session_processes(sessions) and time.time() < deadline:
            time.sleep(0.1)
        for group in sorted({pgrp for _, pgrp in session_processes(sessions)}):
            try:
                os.killpg(group, signal.SIGKILL)
            except (ProcessLookupError, PermissionError):
                pass
        if self in LIVE:
            LIVE.remove(self)


def session_processes(sessions):
    """(pid, process group) of the live processes (not zombies) in the given sessions; a pane's
    first process leads a session of its own, which holds everything the pane started."""
    found = []
    if not sessions:
        return found
    for entry in os.listdir("/proc"):
        if not entry.isdigit():
            continue
        try:
            with open("/proc/%s/stat" % entry) as f:
                text = f.read()
        except OSError:
            continue
        # The command name may hold blanks and parentheses; the fields start after the last ')'.
        fields = text[text.rindex(")") + 2:].split()
        if fields[0] != "Z" and int(fields[3]) in sessions:
            found.append((int(entry), int(fields[2])))
    return found


class Sim:
    """pk232sim on a pseudo-terminal of its own."""

    def __init__(self, build, state):
        # --control: the test stops it by closing its standard input. In the ordinary user's pass
        # the controller is theirs too (its pseudo-terminal is then theirs to open).
        owner = {}
        if RUN_AS:
            entry = pwd.getpwnam(RUN_AS)
            owner = {"user": entry.pw_uid, "group": entry.pw_gid, "extra_groups": []}
        self.proc = subprocess.Popen(
            [os.path.join(build, "pk232sim"), "--control", "--state", state],
            stdin=subprocess.PIPE, stdout=subprocess.PIPE, text=True, **owner)
        LIVE.append(self)
        self.path = self.proc.stdout.readline().strip()
        if not self.path.startswith("/dev/"):
            raise AssertionError("pk232sim printed no device path: %r" % self.path)

    def close(self):
        stop_sim(self)


def stop_sim(sim):
    """Stops a pk232sim --control by closing its standard input; killed if it lingers."""
    try:
        sim.proc.stdin.close()
    except OSError:
        pass
    try:
        sim.proc.wait(timeout=5)
    except subprocess.TimeoutExpired:
        sim.proc.kill()
        sim.proc.wait()
    if sim in LIVE:
        LIVE.remove(sim)


def sim_control(sim, line):
    """One line on pk232sim's control channel; its answer ("ok" when the command was taken)."""
    sim.proc.stdin.write(line + "\n")
    sim.proc.stdin.flush()
    return sim.proc.stdout.readline().strip()


def trace_lines(path):
    with open(path, encoding="latin-1") as f:
        return [line.rstrip("\n") for line in f]


def expect(condition, message):
    if not condition:
        raise AssertionError(message)


def key_start_box(t):
    """Presses a key if the start-up box is on the screen; True when it did."""
    if "Hit Any Key to Continue" in t.screen():
        t.keys("x")
        return True
    return False


def key_start_box_unless_ended(t, timeout=20.0):
    """Waits for the start-up box and presses a key, unless the program ends first; True when the
    key was pressed."""
    deadline = time.time() + timeout
    while not os.path.exists(t.exit_file) and time.time() < deadline:
        if key_start_box(t):
            return True
        time.sleep(0.1)
    return False


def open_menu(t):
    """Dismisses the start-up box and waits for the main menu; returns the screen."""
    t.wait_for(r"Hit Any Key to Continue")
    t.keys("x")
    screen = t.wait_for(r"Communications Menu", timeout=60)
    expect("Exit Program" in screen and "PACKET Screen" in screen, screen)
    return screen


def exit_from_menu(t):
    """Chooses "Exit Program" (the last item) and expects exit code 0."""
    t.keys("NPage")
    time.sleep(0.3)
    t.keys("Enter")
    code = t.wait_exit()
    expect(code == 0, "exit code %d, not 0" % code)


def run_to_menu_and_exit(t, menu_row=None):
    screen = open_menu(t)
    if menu_row is not None:
        row = screen.split("\n")[menu_row]
        expect("Communications Menu" in row,
               "the menu title is not on row %d:\n%s" % (menu_row, screen))
    exit_from_menu(t)
    return screen


def case_startup_exit(build, work):
    """The newcomer's path: banner, start-up box, link, main menu, Exit Program, terminal back."""
    t = Tmux(work)
    try:
        vorlane = os.path.join(build, "vorlane")
        t.start("printf 'before-1\\nbefore-2\\n'; sleep 1; %s --sim --trace t.log" % vorlane)
        time.sleep(0.5)
        before = t.screen()
        screen = t.wait_for(r"A Host Mode Program For The PK-232")
        expect("\u2588" in screen, "the banner's block letters are missing:\n" + screen)
        run_to_menu_and_exit(t)
        after = t.screen()
        expect(after == before, "the terminal did not come back as it was:\n--- before\n%s\n"
               "--- after\n%s" % (before, after))
        lines = trace_lines(os.path.join(work, "t.log"))
        text = "\n".join(lines)
        for needle in ["AW 8", "PAR 0", "RESTART", "HOST ON", "HPY", "DA", "XWN", "AIY", "AA0",
                       "ST$00", "XN$00", "XF$00", "SO$00", "HON"]:
            expect(needle in text, "the trace lacks %r:\n%s" % (needle, text[-3000:]))
        order = [text.find(n) for n in ["XWN", "AIY", "AA0", "ST$00", "XN$00", "XF$00", "SO$00"]]
        expect(order == sorted(order), "the set-up frames are out of order")
    finally:
        t.close()


def case_first_run(build, work):
    """A first run in an empty directory: the COM port list, the settings file, the download,
    the Configuration Menu, the defaults file; the second run asks nothing."""
    t = Tmux(work)
    vorlane = os.path.join(build, "vorlane")
    try:
        t.start("%s --sim" % vorlane)
        # The list is complete once its last item and the note under it are drawn. It offers
        # the machine's serial ports, COM1 (the built-in port, highlighted) whether or not.
        screen = t.wait_for(r"Enter Com Port #(.|\n)*Other device or tcp:HOST:PORT(.|\n)*"
                            r"This run uses")
        expect("COM Port 1  /dev/ttyS0" in screen, screen)
        for port in range(4):
            uart = "/sys/class/tty/ttyS%d/type" % port
            if os.path.exists("/dev/ttyS%d" % port) and (
                    not os.path.exists(uart) or open(uart).read().strip() != "0"):
                expect("COM Port %d  /dev/ttyS%d" % (port + 1, port) in screen, screen)
        expect(re.search(r"This run uses /dev/\S+ instead", screen), screen)
        t.keys("Enter")
        t.wait_for(r"Hit Any Key to Continue")
        with open(os.path.join(work, "PKDEF_.CFG"), "rb") as f:
            written = f.read()
        with open(os.path.join(STATION, "PKDEF_.CFG"), "rb") as f:
            expect(written == f.read(), "PKDEF_.CFG is not the built-in line: %r" % written)
        expect(not os.path.exists(os.path.join(work, "PKDEF_.DEF")), "PKDEF_.DEF came too early")
        t.keys("x")
        screen = t.wait_for(r"Configuration Menu(.|\n)*Return To Communications Menu", timeout=60)
        expect("SETUP Default Parameters" in screen and "Set COLOURS" in screen, screen)
        t.keys("NPage")
        time.sleep(0.3)
        t.keys("Enter")
        # The Configuration Menu's last item names the Communications Menu too.
        t.wait_for(r"PACKET Screen(.|\n)*Exit Program", timeout=30)
        with open(os.path.join(work, "PKDEF_.DEF"), "rb") as f:
            written = f.read()
        with open(os.path.join(STATION, "PKDEF_.DEF"), "rb") as f:
            expect(written == f.read(), "PKDEF_.DEF is not the built-in table: %r" % written)
        exit_from_menu(t)
    finally:
        t.close()
    t = Tmux(work)
    try:
        t.start("%s --sim" % vorlane)
        open_menu(t)
        screen = t.screen()
        expect("Enter Com Port" not in screen and "Configuration Menu" not in screen, screen)
        exit_from_menu(t)
    finally:
        t.close()


def case_host_mode_start(build, work):
    """A controller already in host mode gets nine "*", one CR, then HP Y and no HOST ON."""
    sim = Sim(build, "host")
    t = Tmux(work)
    try:
        t.start("%s --device %s --trace t.log" % (os.path.join(build, "vorlane"), sim.path))
        run_to_menu_and_exit(t)
        text = "\n".join(trace_lines(os.path.join(work, "t.log")))
        head = [l for l in text[:text.find("HPY")].split("\n") if " tx " in l]
        sent = "".join(l.split('"')[1] for l in head if " raw " in l)
        expect(sent == "*" * 9 + "\\x0D", "expected nine '*' and one CR before HP Y, saw %r"
               % sent)
        expect("HOST ON" not in text, "HOST ON was sent to a controller in host mode")
    finally:
        t.close()
        sim.close()


def case_silent_controller(build, work):
    """A silent controller: 12 HP Y transmissions, then the link error and exit code 3."""
    sim = Sim(build, "silent")
    t = Tmux(work)
    try:
        t.start("%s --device %s --trace t.log" % (os.path.join(build, "vorlane"), sim.path))
        t.wait_for(r"Hit Any Key to Continue")
        t.keys("x")
        code = t.wait_exit(timeout=40)
        expect(code == 3, "exit code %d, not 3" % code)
        screen = t.screen()
        expect("LINK ERROR...Program Abort" in screen, screen)
        expect(re.search(r"no answer from the PK-232 on %s at 9600 baud.*switched on.*baud rate"
                         r".*another program" % re.escape(sim.path), screen.replace("\n", "")),
               "no hint after the link error:\n" + screen)
        sent = [l for l in trace_lines(os.path.join(work, "t.log")) if "HPY" in l]
        expect(len(sent) == 12, "expected 12 HP Y transmissions, saw %d" % len(sent))
        expect(" frame " in sent[0] and all(" retry " in l for l in sent[1:]),
               "the first transmission goes plain, the other eleven behind two SOH:\n%s"
               % "\n".join(sent))
        times = [int(l.split()[0]) for l in sent]
        gaps = [b - a for a, b in zip(times, times[1:])]
        expect(all(700 <= g <= 1000 for g in gaps), "retransmissions not ~750 ms apart: %s" % gaps)
    finally:
        t.close()
        sim.close()


def case_bad_device(build, work):
    """A device that cannot be opened is reported before the screen is taken over (no banner, no
    key to press) with its name and the reason, exit code 3; a permission gets the group's hint."""
    global RUN_AS
    # A name of this run's own: its lock file is no other run's.
    missing = "vorlane-no-such-device-%d" % os.getpid()
    devices = [("/dev/" + missing, "No such file"),
               ("/etc/passwd", r"not a serial device \(a regular file\)")]
    sim = None
    if RUN_AS:
        # The root's controller: its pseudo-terminal is not the ordinary user's to open.
        user, RUN_AS = RUN_AS, None
        try:
            sim = Sim(build, "host")
        finally:
            RUN_AS = user
        # Its group (tty) may only write to it: no group to join, only root may open it.
        devices.append((sim.path, r"Permission denied; only root can open it"))
        if os.path.exists("/dev/ttyS0") and os.stat("/dev/ttyS0").st_mode & 0o066 == 0:
            devices.append(("/dev/ttyS0", r"Permission denied; only root can open it"))
    failures = []
    try:
        for device, reason in devices:
            t = Tmux(work)
            try:
                t.start("printf 'before\\n'; %s --device %s" % (os.path.join(build, "vorlane"),
                                                                   device))
                code = t.wait_exit(timeout=20)
                screen = t.screen()
                lines = [l for l in screen.split("\n") if l.strip()]
                said = "".join(lines[1:])  # one line, wrapped at the pane's width
                if (code != 3 or lines[:1] != ["before"] or not said.startswith("vorlane: ")
                        or "vorlane:" in said[1:] or device not in said
                        or not re.search(reason, said)):
                    failures.append("%s: exit %d, the screen shows:\n%s" % (device, code, screen))
            finally:
                t.close()
        locks = [f for d in ("/var/lock", "/run/lock") if os.path.isdir(d)
                 for f in os.listdir(d) if missing in f]
        if locks:
            failures.append("a lock file was left behind: %s" % locks)
    finally:
        if sim:
            sim.close()
    expect(not failures, "\n".join(failures))


def case_device_in_use(build, work):
    """A device another program holds is refused at once, before the screen is taken over,
    naming the device, exit code 3."""
    sim = Sim(build, "host")
    first = Tmux(work)
    second_work = make_dir(os.path.join(work, "second"))
    copy_station(second_work)
    second = Tmux(second_work)
    try:
        vorlane = os.path.join(build, "vorlane")
        first.start("%s --device %s" % (vorlane, sim.path))
        open_menu(first)
        second.start("%s --device %s" % (vorlane, sim.path))
        code = second.wait_exit(timeout=20)  # before the screen is taken over: no key to press
        expect(code == 3, "exit code %d, not 3" % code)
        screen = second.screen()
        expect(sim.path in screen and "in use" in screen, screen)
        exit_from_menu(first)  # the first program still owns the line and ends normally
    finally:
        second.close()
        first.close()
        sim.close()


def case_device_reuse(build, work):
    """One controller serves one program after another: the port is left as it was found."""
    sim = Sim(build, "host")
    try:
        vorlane = os.path.join(build, "vorlane")
        for run in range(2):
            t = Tmux(work)
            try:
                t.start("%s --device %s" % (vorlane, sim.path))
                run_to_menu_and_exit(t)
            except AssertionError as failure:
                raise AssertionError("run %d: %s" % (run + 1, failure))
            finally:
                t.close()
    finally:
        sim.close()


def run_device_loss(build, work, comes_back):
    """vorlane on a controller reached through a stable name (a symbolic link, as under
    /dev/serial/by-id), which goes away in the main menu and, with comes_back, returns under the
    same name; returns the tmux session, the trace and the second controller (or None)."""
    first = Sim(build, "host")
    t = Tmux(work)
    second = None
    try:
        link = os.path.join(work, "pk232")
        os.symlink(first.path, link)
        trace = os.path.join(work, "t.log")
        t.start("printf 'before\\n'; %s --device %s --trace %s" % (
            os.path.join(build, "vorlane"), link, trace))
        open_menu(t)
        # The adapter is pulled: its device and its stable name go (the pseudo-terminal's number
        # is soon another program's).
        os.unlink(link)
        first.close()
        t.wait_for(r"went away", timeout=3)  # noticed at once, in the menu
        if comes_back:
            second = Sim(build, "host")
            os.symlink(second.path, link)
    except BaseException:
        t.close()
        first.close()
        if second:
            second.close()
        raise
    return t, trace, second


def case_device_gone(build, work):
    """A device that goes away and stays away ends the program after the retry window with exit
    code 3, a message naming it, and the terminal restored."""
    t, _, _ = run_device_loss(build, work, False)
    try:
        code = t.wait_exit(timeout=20)
        screen = t.screen()
        said = "".join(screen.split("\n"))
        expect(code == 3, "exit code %d, not 3:\n%s" % (code, screen))
        expect(re.search(r"vorlane: the device \S*pk232 went away", said), screen)
        expect("alternate=0" in t.modes(), t.modes())
    finally:
        t.close()


def case_device_back(build, work):
    """A device that comes back under the same name within the retry window: the controller is
    found again and brought back as at the start, and the program goes on."""
    t, trace, second = run_device_loss(build, work, True)
    try:
        t.wait_for(r"Communications Menu(.|\n)*Exit Program", timeout=30)
        deadline = time.time() + 20
        while time.time() < deadline and "went away" in t.screen():
            time.sleep(0.2)
        exit_from_menu(t)  # the trace is complete once the line is closed
        all_lines = trace_lines(trace)
        polling_on = [n for n, l in enumerate(all_lines) if " tx " in l and '"HPY"' in l]
        expect(len(polling_on) >= 2, "the controller was not found again after the return:\n"
               + "\n".join(all_lines[-40:]))
        back = "\n".join(all_lines[polling_on[-1]:])
        for needle in ["DA", "XWN", "AIY", "AA0", "ST$00", "XN$00", "XF$00", "SO$00"]:
            expect(needle in back, "no %s after the return:\n%s" % (needle, back[-2000:]))
        lines = [l for l in trace_lines(trace) if " tx " in l]
        expect(any('"HON"' in l for l in lines[-2:]), "no HO N to the returned controller")
    finally:
        t.close()
        second.close()


def case_size_quit(build, work):
    """An 80x24 terminal shows what to do, and q, Esc or Ctrl-C there quits with 0 and gives the
    terminal back; from the running program (the window made smaller) too, after HO N."""
    failures = []
    vorlane = os.path.join(build, "vorlane")
    for key in ("q", "Escape", "C-c", "shrink"):
        t = Tmux(work, 80, 25 if key == "shrink" else 24)
        trace = os.path.join(work, "t-%s.log" % key)
        try:
            t.start("printf 'before\\n'; sleep 1; %s --sim --trace %s" % (vorlane, trace))
            time.sleep(0.5)
            before, modes = t.screen(), t.modes()
            if key == "shrink":
                open_menu(t)
                t.resize(80, 24)
            screen = t.wait_for(r"80x25; this one is 80x24")
            if not re.search(r"80x25(.|\n)*Press q or Esc to quit", screen):
                failures.append("%s: no advice:\n%s" % (key, screen))
            t.keys("q" if key == "shrink" else key)
            code = t.wait_exit(timeout=20)
            if code != 0 or t.modes() != modes or not t.stty_kept():
                failures.append("%s: exit %d, modes %s (before %s), tty modes back %s"
                                % (key, code, t.modes(), modes, t.stty_kept()))
            if key == "shrink" and not host_mode_left(trace):
                failures.append("shrink: HO N was not the last thing sent")
            if key != "shrink" and t.screen().rstrip("\n") != before.rstrip("\n")[:len(
                    t.screen().rstrip("\n"))]:
                failures.append("%s: the screen did not come back:\n%s" % (key, t.screen()))
        finally:
            t.close()
    expect(not failures, "\n".join(failures))


def case_newcomer_path(build, work):
    """PACKET: connect, talk, channels, stations heard; BAUDOT through Alt-Z; back to the menu."""
    t = Tmux(work)
    try:
        t.start("%s --sim" % os.path.join(build, "vorlane"))
        open_menu(t)
        t.keys("Enter")
        screen = t.wait_for(r"CONVERSE(.|\n)*\d\d:\d\dZ")  # the clock comes with the first poll
        for text in ("Packet", "Disconnected", "S:01 U:00 R:00 CH:0", "ESC to Exit"):
            expect(text in screen, "the PACKET screen lacks %r:\n%s" % (text, screen))
        t.keys("F3")
        t.wait_for(r"Enter Call Sign")
        t.keys("KB6SIM", "Enter")
        screen = t.wait_for(r"CONNECTED to KB6SIM", timeout=30)
        status = t.wait_for(r"Packet +HF +KB6SIM").split("\n")[-4]
        expect("KB6SIM" in status, status)
        t.keys("how is the weather", "Enter")
        t.wait_for(r"how is the weather")
        t.wait_for(r"S:0[2-9] U:0\d R:0\d", timeout=30)
        t.keys("F4")
        t.wait_for(r"DISCONNECTED", timeout=30)
        t.keys("Up")
        t.wait_for(r"CH:1")
        t.keys("Down")
        t.wait_for(r"CH:0")
        t.keys("End")
        t.wait_for(r"Stations Heard", timeout=30)
        t.keys("Enter")
        t.keys("M-z")
        t.wait_for(r"Choose a Mode")
        t.keys("Down", "Down", "Enter")
        t.wait_for(r"BAUDOT +45 +Baud(.|\n)*Recv")  # the direction comes with the first refresh
        t.keys("F3")
        t.wait_for(r"Xmit")
        t.keys("F4")
        t.wait_for(r"Recv")
        t.keys("Escape")
        t.wait_for(r"Communications Menu", timeout=30)
        highlighted = t.screen(attributes=True)
        expect(re.search(r"\x1b\[30m\x1b\[46m(\x1b\[[0-9;]*m)*B?(\x1b\[[0-9;]*m)*AUDOT Screen",
                         highlighted),
               "the menu did not come back on BAUDOT Screen:\n" + highlighted)
        exit_from_menu(t)
    finally:
        t.close()


def case_terminated(build, work):
    """SIGTERM from outside runs the normal shut-down: HO N, exit 128+15, terminal as it was."""
    t = Tmux(work)
    try:
        trace = os.path.join(work, "t.log")
        vorlane = os.path.join(build, "vorlane")
        t.start("printf 'before\\n'; sleep 1; %s --sim --trace %s" % (vorlane, trace))
        time.sleep(0.5)
        before = t.screen()
        open_menu(t)
        pids = subprocess.run(["pgrep", "-f", "^%s --sim --trace %s" % (vorlane, trace)],
                              capture_output=True, text=True).stdout.split()
        expect(len(pids) == 1, "expected one vorlane process, found %s" % pids)
        os.kill(int(pids[0]), 15)
        code = t.wait_exit()
        expect(code == 143, "exit code %d, not 143" % code)
        expect(t.screen() == before, "the terminal did not come back as it was")
        lines = trace_lines(trace)
        expect(any('"HON"' in l and " tx " in l for l in lines[-3:]),
               "HO N was not the last thing sent:\n" + "\n".join(lines[-3:]))
    finally:
        t.close()


def process_cwd(pid):
    try:
        return os.path.realpath("/proc/%s/cwd" % pid)
    except OSError:
        return None


def program_pid(pattern, cwd=None, timeout=10.0):
    """The one process whose command line starts with pattern (a regular expression) and, given
    cwd, that runs in that directory: other cases may run the same command at the same time."""
    deadline = time.time() + timeout
    pids = []
    while time.time() < deadline:
        pids = subprocess.run(["pgrep", "-f", "^" + pattern], capture_output=True,
                              text=True).stdout.split()
        if cwd is not None:
            pids = [pid for pid in pids if process_cwd(pid) == os.path.realpath(cwd)]
        if len(pids) == 1:
            return int(pids[0])
        time.sleep(0.1)
    raise AssertionError("expected one process %r, found %s" % (pattern, pids))


def wait_gone(pid, timeout=20.0):
    deadline = time.time() + timeout
    while time.time() < deadline:
        try:
            os.kill(pid, 0)
        except ProcessLookupError:
            return
        time.sleep(0.1)
    raise AssertionError("process %d is still running" % pid)


def host_mode_left(trace):
    """True when HO N went out after the last frame of the run, as its last word to the line."""
    lines = [l for l in trace_lines(trace) if " tx " in l]
    return bool(lines) and any('"HON"' in l for l in lines[-2:])


def run_and_signal(build, work, signals, gap_s):
    """Runs vorlane --sim to its main menu, sends the signals gap_s apart, and returns the exit
    code, whether HO N went out, whether the screen, the pane's modes and the tty modes came back
    as they were."""
    t = Tmux(work)
    try:
        trace = os.path.join(work, "t.log")
        if os.path.exists(trace):
            os.unlink(trace)
        vorlane = os.path.join(build, "vorlane")
        t.start("printf 'before\\n'; sleep 1; %s --sim --trace %s" % (vorlane, trace))
        time.sleep(0.5)
        before, modes_before = t.screen(), t.modes()
        open_menu(t)
        pid = program_pid("%s --sim --trace %s" % (vorlane, trace))
        for n, signal_number in enumerate(signals):
            if n > 0:
                time.sleep(gap_s)
            os.kill(pid, signal_number)
        code = t.wait_exit()
        # The shell reports a death by signal ("Segmentation fault"); that line is its own.
        after = "\n".join(l for l in t.screen().split("\n") if not re.match(
            r"(Segmentation fault|Aborted|Bus error|Floating point exception|Illegal instruction"
            r")( \(core dumped\))?$", l))
        return (code, os.path.exists(trace) and host_mode_left(trace),
                after.rstrip("\n") == before.rstrip("\n"),
                t.modes() == modes_before, t.stty_kept(), t.modes())
    finally:
        t.close()


def case_signals(build, work):
    """Every signal that ends a program runs the normal shut-down: HO N last on the line, exit
    128+N, the terminal as it was. A repeated hang-up or SIGTERM, or a second SIGINT close behind
    the first, does not cut it short."""
    cases = [
        ([signal.SIGINT, signal.SIGINT], 130),
        ([signal.SIGHUP, signal.SIGHUP], 129),
        ([signal.SIGTERM, signal.SIGTERM], 143),
        ([signal.SIGTERM, signal.SIGHUP], 143),
        ([signal.SIGQUIT], 131),
        ([signal.SIGUSR1], 128 + signal.SIGUSR1),
        ([signal.SIGUSR2], 128 + signal.SIGUSR2),
        ([signal.SIGALRM], 128 + signal.SIGALRM),
    ]
    failures = []
    for signals, expected in cases:
        name = "+".join(signal.Signals(s).name for s in signals)
        code, host_off, screen, modes, stty, now = run_and_signal(build, work, signals, 0.005)
        if (code, host_off, screen, modes, stty) != (expected, True, True, True, True):
            failures.append("%s: exit %d (want %d), HO N sent %s, screen back %s, modes back %s "
                            "(%s), tty modes back %s" % (name, code, expected, host_off, screen,
                                                         modes, now, stty))
    expect(not failures, "\n".join(failures))


def case_crash(build, work):
    """A crash gives the terminal back (normal screen, mouse reporting off, tty modes restored)
    and the program dies by the same signal."""
    failures = []
    for crash in (signal.SIGSEGV, signal.SIGABRT, signal.SIGBUS, signal.SIGFPE, signal.SIGILL):
        code, _, screen, modes, stty, now = run_and_signal(build, work, [crash], 0)
        if (code, screen, modes, stty) != (128 + crash, True, True, True):
            failures.append("%s: exit %d (want %d), screen back %s, modes back %s (%s), tty "
                            "modes back %s" % (signal.Signals(crash).name, code, 128 + crash,
                                               screen, modes, now, stty))
    expect(not failures, "\n".join(failures))


def case_hangup(build, work):
    """Closing the terminal window (the shell and the kernel each send SIGHUP) still takes the
    controller out of host mode, and the program ends."""
    misses = []
    for run in range(3):
        t = Tmux(work)
        trace = os.path.join(work, "hangup-%d.log" % run)
        vorlane = os.path.join(build, "vorlane")
        try:
            t.start_shell("bash --norc --noprofile -i")
            t.wait_for(r"\$")
            t.keys("%s --sim --trace %s" % (vorlane, trace), "Enter")
            open_menu(t)
            pid = program_pid("%s --sim --trace %s" % (vorlane, trace))
            t.run("kill-window", "-t", "e2e")
            wait_gone(pid)
        finally:
            t.close()
        if not host_mode_left(trace):
            misses.append("run %d:\n%s" % (run, "\n".join(trace_lines(trace)[-4:])))
    expect(not misses, "HO N was not the last thing sent after the hang-up:\n" +
           "\n".join(misses))


def case_refusals(build, work):
    """What the program cannot run with is refused once, with the reason, before anything is
    drawn: no terminal, an unknown terminal type, a terminal that cannot place the cursor, a
    usage error."""
    vorlane = os.path.join(build, "vorlane")
    failures = []
    result = subprocess.run([vorlane, "--sim"], stdin=subprocess.DEVNULL, capture_output=True,
                            text=True, timeout=20)
    lines = result.stderr.strip().split("\n")
    if result.returncode != 2 or len(lines) != 1 or "must be a terminal" not in lines[0]:
        failures.append("< /dev/null: exit %d, said %r" % (result.returncode, result.stderr))
    result = subprocess.run([vorlane, "--sim", "--device", "/dev/ttyS0"],
                            stdin=subprocess.DEVNULL, capture_output=True, text=True, timeout=20)
    if result.returncode != 2 or "--sim" not in result.stderr or "--device" not in result.stderr:
        failures.append("--sim --device: exit %d, said %r" % (result.returncode, result.stderr))
    result = subprocess.run([vorlane, "--help"], capture_output=True, text=True, timeout=20)
    if result.returncode != 0 or not re.search(r"\b2\b.*(usage|command line)", result.stdout):
        failures.append("--help does not list exit code 2:\n" + result.stdout)
    for term, reason in (("bogus", r"terminal type \"bogus\""),
                         ("dumb", r"\"dumb\".*cannot place the cursor")):
        t = Tmux(work)
        try:
            err = os.path.join(work, "err-%s" % term)
            t.start("printf 'before\\n'; TERM=%s %s --sim 2> %s" % (term, vorlane, err))
            code = t.wait_exit()
            with open(err) as f:
                said = f.read()
            modes = t.modes()
            if (code != 2 or len(said.strip().split("\n")) != 1 or not re.search(reason, said)
                    or "alternate=0" not in modes or "mouse=0000" not in modes):
                failures.append("TERM=%s: exit %d, said %r, modes %s" % (term, code, said, modes))
        finally:
            t.close()
    expect(not failures, "\n".join(failures))


def case_small_terminal(build, work):
    """A terminal smaller than 80x25 gets a clear message; the program goes on once it grows."""
    t = Tmux(work, 60, 20)
    try:
        t.start("%s --sim" % os.path.join(build, "vorlane"))
        t.wait_for(r"80x25")
        t.resize(80, 25)
        run_to_menu_and_exit(t)
    finally:
        t.close()


def case_tall_screen(build, work):
    """-H on a terminal of 43 rows: the 43-line screen, the menu lower down."""
    t = Tmux(work, 80, 43)
    try:
        t.start("%s --sim -H" % os.path.join(build, "vorlane"))
        run_to_menu_and_exit(t, (43 - 10) // 2 - 1)
    finally:
        t.close()


def case_large_terminal(build, work):
    """A terminal larger than the page shows the page at the top left."""
    t = Tmux(work, 120, 50)
    try:
        t.start("%s --sim -H" % os.path.join(build, "vorlane"))
        screen = run_to_menu_and_exit(t, (43 - 10) // 2 - 1)
        lines = screen.split("\n")
        expect(lines[0].startswith("    \u2588\u2588"), "the banner is not at the top left")
        expect(all(len(l.rstrip()) <= 80 for l in lines), "something was drawn right of column 80")
    finally:
        t.close()


def case_typing_in_prompts(build, work):
    """The function-key prefix on the PACKET screen, and a full prompt that keeps its keys."""
    t = Tmux(work)
    try:
        t.start("%s --sim --trace t.log" % os.path.join(build, "vorlane"))
        open_menu(t)
        t.keys("Enter")
        t.wait_for(r"CONVERSE(.|\n)*\d\d:\d\dZ")
        t.keys("C-f", "3")  # F3, Connect
        t.wait_for(r"Enter Call Sign")
        t.keys("Escape")
        t.keys("C-f", "s", "6")  # Shift-F6, the maildrop
        t.wait_for(r"Mail:ON")
        t.keys("M-z")
        t.wait_for(r"Choose a Mode")
        t.keys("Down", "Down", "Down", "Down", "Enter")
        t.wait_for(r"MORSE TX(.|\n)*Recv")
        t.keys("C-f", "2")  # F2, the Morse speed
        t.wait_for(r"Enter Speed for Morse")
        t.keys("100", "Enter")  # the field is full at "10": the last "0" beeps, Enter ends it
        t.wait_for(r"MSPEED|Recv")
        time.sleep(1.5)
        t.keys("Escape")
        t.wait_for(r"Communications Menu", timeout=30)
        exit_from_menu(t)
        lines = trace_lines(os.path.join(work, "t.log"))
        sent_mp = [l for l in lines if ' tx frame ' in l and '"MP' in l]
        expect(any('"MP10"' in l for l in sent_mp), "no MP10 in the trace:\n%s" % sent_mp)
        data = [l for l in lines if re.search(r" tx frame 2[0-9] ", l)]
        expect(not data, "typing for the prompt reached the air:\n%s" % "\n".join(data))
    finally:
        t.close()


ADIF_READER = os.path.join(os.path.dirname(os.path.abspath(__file__)), "adif")


def read_adif(path):
    """The records of an ADIF file as adif-parser-ts (npm, pinned in adif/package.json) reads them:
    a list of {TAG: value} per record. Installs the package first where it is missing."""
    if not os.path.isdir(os.path.join(ADIF_READER, "node_modules", "adif-parser-ts")):
        npm = shutil.which("npm")
        expect(npm is not None and shutil.which("node") is not None,
               "node and npm are needed to read the log (scripts/install-deps installs them)")
        subprocess.run([npm, "ci", "--no-audit", "--no-fund"], cwd=ADIF_READER, check=True,
                       stdout=subprocess.DEVNULL)
    out = subprocess.run(["node", os.path.join(ADIF_READER, "read_adif.js"), path], check=True,
                         stdout=subprocess.PIPE).stdout
    parsed = json.loads(out.decode("utf-8"))
    return [{tag.upper(): value for tag, value in record.items()}
            for record in parsed.get("records", [])]


def case_qso_log(build, work):
    """Home while connected to KB6SIM logs the contact; Alt-L shows it; the ADIF reads back."""
    t = Tmux(work)
    try:
        t.start("%s --sim" % os.path.join(build, "vorlane"))
        open_menu(t)
        t.keys("Enter")
        t.wait_for(r"CONVERSE(.|\n)*\d\d:\d\dZ")
        t.keys("F3")
        t.wait_for(r"Enter Call Sign")
        t.keys("KB6SIM", "Enter")
        t.wait_for(r"Packet +HF +KB6SIM", timeout=30)
        t.keys("Home")
        t.wait_for(r"QSO Log(.|\n)*KB6SIM")
        # A decimal comma is no frequency: the field is named and asked again, the rest kept.
        for key in ("Enter", "Enter", "Enter", "Enter", "Enter", "145,05", "Enter", "59", "Enter",
                    "57", "Enter", "Ren\u00e9", "Enter", "Los Gatos", "Enter", "nice signal",
                    "Enter"):
            t.keys(key)
        screen = t.wait_for(r"MHz or band: MHz \(14\.070\) or a band")
        expect("nice signal" in screen and "145,05" in screen, screen)
        t.keys("x")
        time.sleep(0.3)
        t.keys("145.05", "Enter")
        for _ in range(5):
            t.keys("Enter")
        time.sleep(0.5)
        t.keys("M-l")
        screen = t.wait_for(r"Mini Log(.|\n)*KB6SIM")
        expect("nice signal" in screen, screen)
        t.keys("Escape")
        time.sleep(0.3)
        t.keys("Escape")
        t.wait_for(r"Communications Menu", timeout=30)
        # Still connected to KB6SIM: Exit Program asks first; the first choice disconnects.
        t.keys("NPage")
        time.sleep(0.3)
        t.keys("Enter")
        t.wait_for(r"Stations Connected(.|\n)*Exit Anyway")
        t.keys("Enter")
        code = t.wait_exit()
        expect(code == 0, "exit code %d, not 0" % code)
        records = read_adif(os.path.join(work, "PKQSO.ADI"))
        expect(len(records) == 1, "records: %r" % records)
        r = records[0]
        for tag, value in (("CALL", "KB6SIM"), ("MODE", "PKT"), ("FREQ", "145.05"),
                           ("BAND", "2m"), ("RST_SENT", "59"), ("RST_RCVD", "57"),
                           ("NAME", "Rene"), ("QTH", "Los Gatos"), ("COMMENT", "nice signal")):
            expect(r.get(tag) == value, "%s is %r, not %r: %r" % (tag, r.get(tag), value, r))
        for tag, value in r.items():
            expect(all(" " <= c <= "~" for c in value), "%s is not ASCII: %r" % (tag, value))
        expect(re.fullmatch(r"20\d{6}", r.get("QSO_DATE", "")), "QSO_DATE %r" % r)
        expect(re.fullmatch(r"\d{4}", r.get("TIME_ON", "")), "TIME_ON %r" % r)
    finally:
        t.close()


def case_setup_and_parameters(build, work):
    """The four setup screens with a refused call, then a new baud rate and a new COM port, both
    of which reopen the line; run as an ordinary user where the test can (a user without the
    rights of root is refused a tty that is still held exclusively)."""
    import pwd
    import shutil
    command = "%s --sim" % os.path.join(build, "vorlane")
    if os.geteuid() == 0 and shutil.which("runuser"):
        try:
            pwd.getpwnam("nobody")
            os.chmod(work, 0o777)
            command = "runuser -u nobody -- env VORLANE_DATA=%s %s" % (
                os.environ.get("VORLANE_DATA", ""), command)
        except KeyError:
            pass
    t = Tmux(work)
    try:
        t.start(command)
        open_menu(t)
        t.keys(*(["Down"] * 8))
        time.sleep(0.3)
        t.keys("Enter")
        t.wait_for(r"Packet Setup Screen(.|\n)*MFILTER \[07\]\[13\]")
        t.keys(*(["Down"] * 9 + ["Right"]))
        time.sleep(0.3)
        t.keys("w1aw-99", "Enter")  # no SSID above 15
        t.wait_for(r"Error(.|\n)*Call Sign(.|\n)*Hit any Key")
        t.keys("x")
        t.wait_for(r"MYC      W1AW-99")
        for title in ("AMTOR/BAUDOT/ASCII/MORSE Setup Screen", "FAX/NAVTEX/TDM Setup Screen",
                      "PK-232 Message Setup Screen", "Communications Menu"):
            t.keys("Escape")
            t.wait_for(re.escape(title))
        t.keys("Down", "Down", "Down")
        time.sleep(0.3)
        t.keys("Enter")
        t.wait_for(r"VORLANE Parameter Menu")
        t.keys("Down", "Down", "Down")
        time.sleep(0.3)
        t.keys("Enter")
        t.wait_for(r"Enter BAUD Rate")
        t.keys("Down")
        time.sleep(0.3)
        t.keys("Enter")
        t.wait_for(r"Specify Baud Rate +\(2400\)")
        t.keys("NPage")
        time.sleep(0.3)
        t.keys("Enter")
        t.wait_for(r"Communications Menu", timeout=30)
        t.keys("Enter")  # VORLANE Parameters again
        t.wait_for(r"VORLANE Parameter Menu")
        t.keys("Down", "Down")
        time.sleep(0.3)
        t.keys("Enter")
        # COM2 by its path, whether or not this machine has it in the list.
        t.wait_for(r"Enter Com Port #(.|\n)*Other device or tcp:HOST:PORT")
        t.keys("NPage")
        time.sleep(0.3)
        t.keys("Enter")
        t.wait_for(r"Enter Device Path or tcp:HOST:PORT")
        t.keys("/dev/ttyS1", "Enter")
        t.wait_for(r"Connect PK-232 to Proper Port")
        t.keys("x")
        t.wait_for(r"Specify Com Port +\(Port 2\)", timeout=30)
        t.keys("NPage")
        time.sleep(0.3)
        t.keys("Enter")
        t.wait_for(r"Communications Menu")
        exit_from_menu(t)
    finally:
        t.close()


def case_viewer_editor_shell(build, work):
    """PACKET: the mode's help, a message file in the viewer with a search that misses, an editor
    from VISUAL on it, and a shell; the controller is polled about every 1.15 s while the shell
    runs, and the screen comes back each time."""
    with open(os.path.join(work, "PKMES.1"), "wb") as f:
        f.write(b"Message one\r\nsecond line\r\n")
    editor = os.path.join(work, "editor.sh")
    with open(editor, "w") as f:
        f.write('#!/bin/sh\necho "edited by $0" >> "$1"\n')
    os.chmod(editor, 0o755)
    trace = os.path.join(work, "trace.log")
    t = Tmux(work)
    try:
        t.start("VISUAL=%s SHELL=/bin/sh PS1='shell$ ' %s --sim --trace %s"
                % (editor, os.path.join(build, "vorlane"), trace))
        open_menu(t)
        t.keys("Enter")
        t.wait_for(r"CONVERSE(.|\n)*\d\d:\d\dZ")
        t.keys("M-h")
        t.wait_for(r"PACKET SCREEN(.|\n)*Hit Any Key to Continue")
        t.keys("x")
        t.wait_for(r"ESC to Exit")
        t.keys("C-F1")
        t.wait_for(r"Specify File to View")
        t.keys("Enter")
        screen = t.wait_for(r"Line #:0001  File:PKMES\.1")
        expect("Message one" in screen and "second line" in screen, screen)
        t.keys("F3")
        t.wait_for(r"Search String")
        t.keys("Enter")
        t.wait_for(r"Enter Search String")
        t.keys("nowhere", "Enter")
        t.keys("F3")
        t.wait_for(r"Search Next")
        t.keys("Down", "Enter")
        t.wait_for(r"No Match Found !")
        t.keys("x")
        t.keys("Escape")
        t.wait_for(r"ESC to Exit")
        t.keys("M-e")
        t.wait_for(r"Specify File to Edit")
        t.keys("Enter")
        t.wait_for(r"ESC to Exit")
        deadline = time.time() + 10
        while "edited by" not in open(os.path.join(work, "PKMES.1")).read():
            expect(time.time() < deadline, "the editor did not run on PKMES.1")
            time.sleep(0.1)
        t.keys("M-d")
        t.wait_for(r"shell\$")
        t.keys("echo in-the-shell", "Enter")
        t.wait_for(r"in-the-shell")
        time.sleep(5)
        t.keys("exit", "Enter")
        screen = t.wait_for(r"ESC to Exit(.|\n)*CONVERSE")
        expect("in-the-shell" not in screen, "the shell's text stayed on the screen:\n" + screen)
        t.keys("Escape")
        t.wait_for(r"Communications Menu", timeout=30)
        exit_from_menu(t)
        expect(t.stty_kept(), "the terminal's modes were not given back")
        polls = [int(line.split()[0]) for line in trace_lines(trace)
                 if line.split()[1:4] == ["tx", "frame", "4F"] and line.endswith('"GG"')]
        # The terminal polls about every 450 ms; only the tick poller leaves a second or so
        # between two polls (21 ticks of 1/18.2 s), several times while the shell ran.
        gaps = [b - a for a, b in zip(polls, polls[1:])]
        tick_gaps = [gap for gap in gaps if 900 <= gap <= 2000]
        expect(len(tick_gaps) >= 3, "no polls from the tick while the shell ran: %s" % gaps)
    finally:
        t.close()

class ListeningSim:
    """pk232sim --listen on a given TCP port, its messages (clients, line rates) kept in a file."""

    def __init__(self, build, port, state, log):
        self.log = log
        self.err = open(log, "a")
        self.proc = subprocess.Popen(
            [os.path.join(build, "pk232sim"), "--control", "--state", state,
             "--listen", "127.0.0.1:%d" % port],
            stdin=subprocess.PIPE, stdout=subprocess.PIPE, stderr=self.err, text=True)
        LIVE.append(self)
        where = self.proc.stdout.readline().strip()
        if not where.startswith("tcp:"):
            raise AssertionError("pk232sim printed no address: %r" % where)

    def messages(self):
        with open(self.log) as f:
            return f.read()

    def wait_message(self, pattern, timeout=20.0):
        deadline = time.time() + timeout
        while time.time() < deadline:
            if re.search(pattern, self.messages()):
                return
            time.sleep(0.1)
        raise AssertionError("pk232sim never said %r; it said:\n%s" % (pattern, self.messages()))

    def close(self):
        stop_sim(self)
        self.err.close()


def loopback_listener(backlog=1, port=0, rcvbuf=None):
    """A TCP socket listening on 127.0.0.1 (port 0: one the system picks), and its port. rcvbuf:
    the receive window its connections get, set before they are made."""
    import socket
    listener = socket.socket()
    listener.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
    if rcvbuf is not None:
        listener.setsockopt(socket.SOL_SOCKET, socket.SO_RCVBUF, rcvbuf)
    listener.bind(("127.0.0.1", port))
    listener.listen(backlog)
    return listener, listener.getsockname()[1]


def free_tcp_port():
    import socket
    with socket.socket() as s:
        s.bind(("127.0.0.1", 0))
        return s.getsockname()[1]


def case_network_device(build, work):
    """vorlane --device tcp:HOST:PORT against pk232sim --listen: the main menu over RFC 2217, the
    connection cut and the simulated controller back on the same port within the retry window, a
    new baud rate that the server's line follows, and Exit Program with exit code 0."""
    port = free_tcp_port()
    first_log = os.path.join(work, "sim1.log")
    second_log = os.path.join(work, "sim2.log")
    sim = ListeningSim(build, port, "host", first_log)
    t = Tmux(work)
    try:
        t.start("%s --device tcp:127.0.0.1:%d --baud 9600 --trace t.log" %
                (os.path.join(build, "vorlane"), port))
        open_menu(t)
        sim.wait_message(r"line rate 9600")
        # The network goes: the server stops; it comes back on the same port a moment later.
        sim.close()
        time.sleep(1.0)
        sim = ListeningSim(build, port, "host", second_log)
        sim.wait_message(r"client 127\.0\.0\.1:")
        sim.wait_message(r"line rate 9600")
        # The program parameter menu's baud rate goes to the server's line.
        choose_baud_2400(t)
        t.wait_for(r"Specify Baud Rate +\(2400\)")
        t.keys("NPage")
        time.sleep(0.3)
        t.keys("Enter")
        t.wait_for(r"Communications Menu", timeout=30)
        sim.wait_message(r"line rate 2400")
        exit_from_menu(t)
        text = "\n".join(trace_lines(os.path.join(work, "t.log")))
        expect("HON" in text, "the trace lacks the host mode's end:\n" + text[-2000:])
    finally:
        t.close()
        sim.close()

class GarbageServer:
    """A network peer that answers the telnet offer with options nobody asked for, a
    subnegotiation of junk and a frame cut off in the middle, then stalls or closes."""

    def __init__(self, close_after):
        import threading
        self.listener, self.port = loopback_listener(backlog=4)
        self.close_after = close_after
        self.clients = 0
        self.thread = threading.Thread(target=self.serve, daemon=True)
        self.thread.start()

    def serve(self):
        iac = b"\xff"
        garbage = (iac + b"\xfd\x00" + iac + b"\xfb\x00" + iac + b"\xfb\x63" + iac + b"\xfd\x4d" +
                   iac + b"\xfa\x63junk" + iac + b"\xf0" + iac + b"\xf1" + iac + b"\xfd\x2c" +
                   iac + b"\xfa\x2c\x77\x01" + iac + b"\xf0" + b"\x01\x4fGG" + iac + b"\xfa\x2c")
        while True:
            try:
                conn, _ = self.listener.accept()
            except OSError:
                return
            self.clients += 1
            try:
                conn.recv(64)
                conn.sendall(garbage)
                if self.close_after:
                    conn.close()
                    continue
                while conn.recv(4096):
                    pass
            except OSError:
                pass
            conn.close()

    def close(self):
        self.listener.close()


def case_network_device_faults(build, work):
    """tcp: devices that cannot serve: a malformed address and a port nobody listens on are refused
    before the screen is taken over, naming the address; a peer that sends garbage telnet options
    and a broken frame and then stalls ends the program with exit code 3 and the link error; one
    that closes mid-frame and refuses to come back ends it with exit code 3 and a message naming
    the server; the terminal restored, no crash."""
    vorlane = os.path.join(build, "vorlane")
    closed = free_tcp_port()
    for device, reason in (("tcp:127.0.0.1:%d" % closed, r"Connection refused"),
                           ("tcp:127.0.0.1", r"not an address of the form tcp:HOST:PORT"),
                           ("tcp:127.0.0.1:99999", r"not an address of the form tcp:HOST:PORT")):
        t = Tmux(work)
        try:
            t.start("%s --device %s" % (vorlane, device))
            # The device is opened once the banner has had its key, or before the screen is
            # taken over at all.
            key_start_box_unless_ended(t)
            code = t.wait_exit()
            screen = t.screen()
            expect(code == 3, "exit code %d for %s, not 3:\n%s" % (code, device, screen))
            # The message may wrap at the pane's width.
            expect(re.search(r"vorlane: cannot open %s: %s" % (re.escape(device), reason),
                             screen.replace("\n", "")), screen)
        finally:
            t.close()
    for close_after in (False, True):
        peer = GarbageServer(close_after)
        t = Tmux(work)
        try:
            t.start("%s --device tcp:127.0.0.1:%d" % (vorlane, peer.port))
            # A server that closes at once is a device that went away, noticed while the banner
            # is drawn: the program may end before the start-up box is up.
            key_start_box_unless_ended(t)
            if close_after:
                # Gone for good: the next connections get the same and close again.
                peer.close()
            code = t.wait_exit(timeout=90)
            screen = t.screen()
            said = screen.replace("\n", "")
            expect(code == 3, "exit code %d, not 3:\n%s" % (code, screen))
            if close_after:
                expect(re.search(r"vorlane: the connection to the server tcp:127\.0\.0\.1:%d was "
                                 r"lost" % peer.port, said), screen)
                expect("PK-232" not in said, "the message blames the PK-232:\n" + screen)
            else:
                expect("LINK ERROR...Program Abort" in screen, screen)
            expect(t.stty_kept(), "the terminal's modes were not restored")
        finally:
            t.close()
            peer.close()



def case_dumb_terminal(build, work):
    """The dumb terminal: MYCALL answered by the controller's command line, a capture of what is
    shown, an upload of PKMES.1, and host mode back (with the set-up sent again) after ESC."""
    with open(os.path.join(work, "PKMES.1"), "wb") as f:
        f.write(b"MYCALL\r")
    trace = os.path.join(work, "dumb.log")
    t = Tmux(work)
    try:
        t.start("%s --sim --trace %s" % (os.path.join(build, "vorlane"), trace))
        open_menu(t)
        for _ in range(6):
            t.keys("Down")
        t.keys("Enter")
        t.wait_for(r"Terminal Mode \.\.\. ESC to Exit(.|\n)*cmd:")
        t.keys("MYCALL", "Enter")
        t.wait_for(r"MYCALL +PK232")
        t.keys("F1")
        t.wait_for(r"Enter CAPTURE Filename")
        t.keys("Enter")
        t.wait_for(r"CAPTURE \d\d:\d\d +Terminal Mode")
        t.keys("DISPLAY", "Enter")
        t.wait_for(r"UNPROTO(.|\n)*cmd:")
        t.keys("F1")
        t.wait_for(r"\d\d/\d\d/\d\d {10}\d\d:\d\d +Terminal Mode")
        t.keys("S-F1")
        t.wait_for(r"Upload Menu")
        t.keys("Enter")
        screen = t.wait_for(r"cmd:MYCALL\s+MYCALL +PK232\s+cmd:\s*$", timeout=20)
        t.keys("Escape")
        t.wait_for(r"Communications Menu", timeout=60)
        exit_from_menu(t)
        with open(os.path.join(work, "PK.LOG"), "rb") as f:
            log = f.read()
        expect(log.startswith(b"DISPLAY\r\nMYCALL   PK232\r\n"), "PK.LOG: %r" % log[:80])
        expect(log.endswith(b"\r\ncmd:"), "PK.LOG ends: %r" % log[-20:])
        lines = trace_lines(trace)
        off = [i for i, line in enumerate(lines) if 'tx frame 4F "HON"' in line]
        expect(off, "no HO N in the trace")
        after = lines[off[0]:]
        typed = "".join(re.findall(r'tx raw "(.*)"', "\n".join(after)))
        expect(typed.startswith("MYCALL\\x0DDISPLAY\\x0DMYCALL\\x0D\\x11\\x18\\x03HOST ON"),
               "typed after HO N: %r" % typed[:80])
        host_on = [i for i, line in enumerate(after) if "HOST ON" in line][0]
        expect(any('tx frame 4F "XWN"' in line for line in after[host_on:]),
               "the host set-up is not sent again")
    finally:
        t.close()


def case_fax_program(build, work):
    """FAX with no program named says where to name one; named in the Files Menu, a stand-in
    script gets the device's path with host mode off and the port free, and host mode is back
    afterwards."""
    script = os.path.join(work, "fax.sh")
    with open(script, "w") as f:
        f.write('#!/bin/sh\necho "$@" > args.txt\n')
    os.chmod(script, 0o755)
    sim = Sim(build, "host")
    trace = os.path.join(work, "t.log")
    t = Tmux(work)
    try:
        t.start("%s --device %s --trace %s" % (os.path.join(build, "vorlane"), sim.path, trace))
        open_menu(t)
        t.keys(*(["Down"] * 7))
        time.sleep(0.3)
        t.keys("Enter")
        t.wait_for(r"No FAX Program: name one in the Files Menu")
        t.keys("x")
        t.wait_for(r"Communications Menu")
        t.keys("Up", "Up", "Up", "Up", "Up", "Up", "Up")
        t.keys(*(["Down"] * 10))
        time.sleep(0.3)
        t.keys("Enter")
        t.wait_for(r"Files Menu")
        t.keys(*(["Down"] * 9))
        time.sleep(0.3)
        t.keys("Enter")
        t.wait_for(r"Enter FAX Program Name")
        t.keys("./fax.sh")
        t.wait_for(r"\./fax\.sh")
        t.keys("Enter")
        t.wait_for(r"Files Menu")
        t.keys("NPage")
        time.sleep(0.3)
        t.keys("Enter")
        t.wait_for(r"Communications Menu")
        sent_before = len(trace_lines(trace))
        t.keys(*(["Up"] * 3))
        time.sleep(0.3)
        t.keys("Enter")
        args = os.path.join(work, "args.txt")
        deadline = time.time() + 20
        while not os.path.exists(args):
            expect(time.time() < deadline, "the FAX program did not run:\n" + t.screen())
            time.sleep(0.1)
        screen = t.wait_for(r"Communications Menu", timeout=60)
        expect("Error" not in screen, screen)
        with open(args) as f:
            expect(f.read().strip() == sim.path, "the program did not get the device path")
        lines = trace_lines(trace)[sent_before:]
        text = "\n".join(lines)
        off = text.find('"HON"')
        on = text.find("HOST ON")
        expect(0 <= off < on, "host mode was not left before and entered after:\n" + text[-3000:])
        expect("HPY" in text[on:] and "XWN" in text[on:],
               "no host polling and set-up after the program:\n" + text[-3000:])
        exit_from_menu(t)
    finally:
        t.close()
        sim.close()


def case_mail_kept_over_restart(build, work):
    """Save/Restore Mail (-M): three messages put into the mailbox and saved at exit are back in
    a freshly started controller's mailbox at the next start, and listed; the one another station
    sent keeps its sender, though the controller takes a restored message as its own."""
    mine = [("PK232", "KB1ABC", "Antenna party", "Bring a ladder.\rTom\r"),
            ("PK232", "ALL", "Net tonight", "2000 local on the repeater\r"),
            ("W9XYZ", "ALL", "Hamfest", "Sunday at the fairground\r")]
    out = "VORLANE PakMail 1\r\nController: PK-232\r\nMycall: PK232\r\n"
    out += "Messages: %d\r\n" % len(mine)
    for number, (sender, to, title, text) in enumerate(mine, 1):
        out += "Message: %d\r\nFrom: %s\r\nTo: %s\r\n" % (number, sender, to)
        out += "Title: %d\r\n%s\r\nText: %d\r\n%s\r\n" % (len(title), title, len(text), text)
    out += "End: %d\r\n" % len(mine)
    saved = os.path.join(work, "PKMAIL.SAV")
    with open(saved, "wb") as f:
        f.write(out.encode("latin-1"))
    vorlane = os.path.join(build, "vorlane")
    for run in (1, 2):
        sim = Sim(build, "host")
        t = Tmux(work)
        try:
            t.start("%s -M --device %s" % (vorlane, sim.path))
            open_menu(t)
            if run == 2:
                t.keys("Enter")
                t.wait_for(r"CONVERSE(.|\n)*\d\d:\d\dZ")
                t.keys("F2")
                t.wait_for(r"PakMail")
                t.keys("F2")
                t.wait_for(r"Mail Menu")
                t.keys("Down", "Down")
                time.sleep(0.3)
                t.keys("Enter")
                screen = t.wait_for(r"Net tonight", timeout=30)
                expect("Antenna party" in screen and "Field day rules" in screen, screen)
                t.keys("Escape")  # Bye: the mailbox is left first
                time.sleep(1)
                t.keys("Escape")
                t.wait_for(r"Communications Menu", timeout=30)
            exit_from_menu(t)
        finally:
            t.close()
            sim.close()
        with open(saved, "rb") as f:
            text = f.read().decode("latin-1")
        expect("Messages: 6\r\n" in text, "run %d saved:\n%s" % (run, text))
        expect("Antenna party" in text and "Net tonight" in text, text)
        expect("From: W9XYZ\r\nTo: ALL\r\nTitle: 7\r\nHamfest\r\n" in text,
               "run %d lost the sender of Hamfest:\n%s" % (run, text))
        expect(not os.path.exists(os.path.join(work, "PKMAIL.BAK")),
               "run %d kept a backup though nothing was lost" % run)


# --- PakMail over a power-off, and a shut-down that never hangs on it.

def mail_file(messages, mycall="PK232"):
    """The bytes of a PKMAIL.SAV holding messages (from, to, title, text)."""
    out = "VORLANE PakMail 1\r\nController: PK-232\r\nMycall: %s\r\n" % mycall
    out += "Messages: %d\r\n" % len(messages)
    for number, (sender, to, title, text) in enumerate(messages, 1):
        out += "Message: %d\r\nFrom: %s\r\nTo: %s\r\n" % (number, sender, to)
        out += "Title: %d\r\n%s\r\nText: %d\r\n%s\r\n" % (len(title), title, len(text), text)
    out += "End: %d\r\n" % len(messages)
    return out.encode("latin-1")


def lock_files(device):
    """The lock files that name device (LCK..<name>, the slashes after /dev/ as underscores)."""
    name = os.path.realpath(device)[len("/dev/"):].replace("/", "_")
    return [path for path in ("/var/lock/LCK.." + name, "/run/lock/LCK.." + name)
            if os.path.exists(path)]


FOUR = [("W9XYZ", "ALL", "Hamfest", "Sunday at the fairground\r"),
        ("PK232", "KB1ABC", "Antenna party", "Bring a ladder.\rTom\r"),
        ("KB6SIM", "PK232", "Swap", "The 2 m antenna is yours.\r"),
        ("N7SIM-2", "ALL", "Node", "SIMNOD back on the air.\r")]


def case_mail_restart_keeps_file(build, work):
    """Four messages saved, the controller restarted in the Dumb Terminal (its mailbox is gone),
    then Exit Program: the save says that saved messages are missing and keeps the old file as
    PKMAIL.BAK, byte for byte."""
    old = mail_file(FOUR)
    with open(os.path.join(work, "PKMAIL.SAV"), "wb") as f:
        f.write(old)
    sim = Sim(build, "host")
    t = Tmux(work)
    try:
        t.start("%s -M --device %s" % (os.path.join(build, "vorlane"), sim.path))
        open_menu(t)
        for _ in range(6):
            t.keys("Down")
        t.keys("Enter")
        t.wait_for(r"Terminal Mode \.\.\. ESC to Exit(.|\n)*cmd:")
        t.keys("RESTART", "Enter")
        t.wait_for(r"RESTART(.|\n)*PK-232(.|\n)*cmd:", timeout=20)
        t.keys("Escape")
        t.wait_for(r"Communications Menu", timeout=60)
        t.keys("NPage")
        time.sleep(0.3)
        t.keys("Enter")
        deadline = time.time() + 40
        screen = t.screen()
        while not re.search(r"PakMail (Not )?Saved", screen) and time.time() < deadline:
            expect(not os.path.exists(t.exit_file), "the program ended without a word:\n" +
                   screen)
            time.sleep(0.1)
            screen = t.screen()
        expect(re.search(r"\d Messages? of PKMAIL\.SAV Not in PakMail: Old File Kept as "
                         r"PKMAIL\.BAK", screen), "no word of the messages gone:\n" + screen)
        t.keys("x")
        code = t.wait_exit()
        expect(code == 0, "exit code %d, not 0" % code)
        with open(os.path.join(work, "PKMAIL.BAK"), "rb") as f:
            expect(f.read() == old, "PKMAIL.BAK is not the old file")
        with open(os.path.join(work, "PKMAIL.SAV"), "rb") as f:
            saved = f.read().decode("latin-1")
        expect("Hamfest" not in saved, "the restarted mailbox still held the message:\n" + saved)
    finally:
        t.close()
        sim.close()


def start_to_menu_with_mail(build, work):
    """vorlane -M against pk232sim --control (in host mode), traced, at its main menu; returns
    the controller, the tmux and the trace's path."""
    with open(os.path.join(work, "PKMAIL.SAV"), "wb") as f:
        f.write(mail_file(FOUR))
    sim = Sim(build, "host")
    trace = os.path.join(work, "t.log")
    if os.path.exists(trace):
        os.unlink(trace)
    t = Tmux(work)
    try:
        t.start("%s -M --device %s --trace %s" % (os.path.join(build, "vorlane"), sim.path,
                                                  trace))
        open_menu(t)
    except BaseException:
        t.close()
        sim.close()
        raise
    return sim, t, trace


# The longest a shut-down may take with the controller silent during the mail read-out: its
# bound of 3 s, HO N and closing the line, and the slack of a loaded machine.
SILENT_EXIT_S = 6.0


def case_mail_silent_controller_exit(build, work):
    """-M and a controller gone silent: SIGTERM still ends the program within the bound with
    128+15, HO N is the last word on the line, and the program says that the mail was not
    saved once the terminal is back."""
    sim, t, trace = start_to_menu_with_mail(build, work)
    try:
        before = open(os.path.join(work, "PKMAIL.SAV"), "rb").read()
        pid = program_pid("%s -M --device %s" % (os.path.join(build, "vorlane"), sim.path))
        expect(sim_control(sim, "silent on") == "ok", "pk232sim refused to go silent")
        start = time.time()
        os.kill(pid, signal.SIGTERM)
        code = t.wait_exit(timeout=30)
        took = time.time() - start
        expect(code == 143, "exit code %d, not 143" % code)
        expect(took <= SILENT_EXIT_S, "the shut-down took %.1f s" % took)
        expect(host_mode_left(trace), "HO N was not the last thing sent:\n" +
               "\n".join(trace_lines(trace)[-4:]))
        screen = t.screen()
        expect("The PK-232 Did Not Answer: PKMAIL.SAV Not Changed" in screen, screen)
        expect("LINK ERROR" not in screen, screen)
        expect(open(os.path.join(work, "PKMAIL.SAV"), "rb").read() == before,
               "PKMAIL.SAV changed")
    finally:
        t.close()
        sim.close()


# The longest a shut-down may take once an exit box is left unanswered by a hang-up or a signal.
BOX_EXIT_S = 5.0


def case_mail_box_not_waited_for(build, work):
    """An exit box ("PakMail Not Saved") is not waited for once the terminal is gone (tmux
    kill-session) or a signal asks the program to end: within the bound the process is gone, HO N
    went out last, the device's lock is removed and the next start finds the device free; after
    SIGTERM the message is on the terminal and the exit code is the shut-down's own, 0."""
    vorlane = os.path.join(build, "vorlane")
    failures = []
    for ending in ("kill-session", "SIGTERM"):
        sim, t, trace = start_to_menu_with_mail(build, work)
        try:
            pid = program_pid("%s -M --device %s" % (vorlane, sim.path))
            expect(sim_control(sim, "error M1 21") == "ok", "pk232sim refused the error")
            t.keys("NPage")
            time.sleep(0.3)
            t.keys("Enter")
            t.wait_for(r"PakMail Refused: PKMAIL\.SAV Not Changed", timeout=30)
            time.sleep(0.5)
            start = time.time()
            if ending == "kill-session":
                t.run("kill-session", "-t", "e2e")
            else:
                os.kill(pid, signal.SIGTERM)
            try:
                wait_gone(pid, timeout=BOX_EXIT_S + 10)
            except AssertionError as failure:
                failures.append("%s: %s" % (ending, failure))
                os.kill(pid, signal.SIGKILL)
                break
            took = time.time() - start
            if took > BOX_EXIT_S:
                failures.append("%s: the program took %.1f s to end" % (ending, took))
            if not host_mode_left(trace):
                failures.append("%s: HO N was not the last thing sent" % ending)
            if lock_files(sim.path):
                failures.append("%s: the lock is left: %s" % (ending, lock_files(sim.path)))
            if ending == "SIGTERM":
                code = t.wait_exit()
                if code != 0:
                    failures.append("SIGTERM: exit code %d, not 0" % code)
                if "PakMail Refused: PKMAIL.SAV Not Changed" not in t.screen():
                    failures.append("SIGTERM: no message after the terminal came back:\n" +
                                    t.screen())
            again = Tmux(work)
            try:
                again.start("%s --device %s" % (vorlane, sim.path))
                run_to_menu_and_exit(again)
            except AssertionError as failure:
                failures.append("%s: the next start: %s" % (ending, failure))
            finally:
                again.close()
        finally:
            t.close()
            sim.close()
    expect(not failures, "\n".join(failures))



# Terminals as they are: the terminal types users have, a stop from the shell and the way back,
# and the size message on narrow terminals.

def start_with_term(t, build, term):
    """Runs vorlane --sim in the pane under TERM=term."""
    vorlane = os.path.join(build, "vorlane")
    t.start("TERM=%s %s --sim" % (term, vorlane))


def case_terminal_types(build, work):
    """Under the DEC, console and PuTTY terminal types the main menu shows whole, with no
    padding mark ($<5>) in it, and the program ends as usual."""
    failures = []
    for term in ("vt100", "vt102", "vt220", "linux", "putty"):
        t = Tmux(work)
        try:
            start_with_term(t, build, term)
            screen = open_menu(t)
            rows = screen.split("\n")
            title = [r for r in rows if "Communications Menu" in r]
            if "$<" in screen or not title or not title[0].rstrip().endswith(
                    "\u2557RTTY, Morse and PakMail"):
                failures.append("TERM=%s:\n%s" % (term, screen))
            exit_from_menu(t)
        finally:
            t.close()
    expect(not failures, "\n".join(failures))


def case_stop_and_continue(build, work):
    """A stop from the shell (SIGTSTP) gives the terminal back to it; fg brings the whole page
    back at once, as does fg after a SIGSTOP, and the program goes on and ends as usual. The size
    message comes back the same way."""
    t = Tmux(work)
    vorlane = os.path.join(build, "vorlane")
    try:
        t.start_shell("bash --norc --noprofile -i")
        t.wait_for(r"\$")
        t.keys("%s --sim" % vorlane, "Enter")
        open_menu(t)
        pid = program_pid("%s --sim" % vorlane, cwd=work)
        for stop in (signal.SIGTSTP, signal.SIGSTOP, signal.SIGTSTP):
            name = signal.Signals(stop).name
            os.kill(pid, stop)
            t.wait_for(r"Stopped", timeout=10)
            if stop == signal.SIGTSTP:
                modes = t.modes()
                expect("alternate=0" in modes and "mouse=0000" in modes,
                       "%s: the terminal was not given back: %s" % (name, modes))
            t.run("clear-history", "-t", "e2e")
            t.keys("clear; fg", "Enter")
            try:
                screen = t.wait_for(r"Communications Menu(.|\n)*Exit Program", timeout=5)
            except AssertionError as failure:
                raise AssertionError("%s, fg: %s" % (name, failure))
            expect("PACKET Screen" in screen and "Stopped" not in screen,
                   "%s, fg:\n%s" % (name, screen))
        # The program still takes keys: PACKET Screen and back.
        t.keys("Enter")
        t.wait_for(r"ESC to Exit", timeout=30)
        t.keys("Escape")
        t.wait_for(r"Communications Menu", timeout=30)
        exit_from_menu_in_shell(t)
    finally:
        t.close()
    t = Tmux(work, 60, 20)
    try:
        t.start_shell("bash --norc --noprofile -i")
        t.wait_for(r"\$")
        t.keys("%s --sim" % vorlane, "Enter")
        t.wait_for(r"80x25")
        pid = program_pid("%s --sim" % vorlane, cwd=work)
        os.kill(pid, signal.SIGTSTP)
        t.wait_for(r"Stopped", timeout=10)
        t.keys("clear; fg", "Enter")
        t.wait_for(r"needs a terminal of at least 80x25", timeout=5)
        t.resize(80, 25)
        open_menu(t)
        exit_from_menu_in_shell(t)
    finally:
        t.close()


def exit_from_menu_in_shell(t):
    """Chooses "Exit Program" in a program run from the pane's shell; expects exit code 0."""
    t.keys("NPage")
    time.sleep(0.3)
    t.keys("Enter")
    t.wait_for(r"(?m)^\$\s*$", timeout=30)
    t.keys("echo rc=$?", "Enter")
    screen = t.wait_for(r"rc=\d+")
    expect("rc=0" in screen, "the program did not end with 0:\n" + screen)


def case_size_message_words(build, work):
    """The size message on a narrow terminal breaks its lines between words."""
    message = ("VORLANE needs a terminal of at least 80x25; this one is %dx%d. Make it larger. "
               "Many terminals open at 80x24: drag the window's edge down a row, or start the "
               "terminal at 80x25 (xterm -geometry 80x25, gnome-terminal --geometry=80x25, "
               "PuTTY: Window, Rows 25; in tmux, a taller window). Press q or Esc to quit.")
    failures = []
    for width, height in ((20, 30), (33, 24), (47, 20)):
        t = Tmux(work, width, height)
        try:
            t.start("%s --sim" % os.path.join(build, "vorlane"))
            screen = t.wait_for(r"Press q or Esc\s+to\s+quit", timeout=20)
            words = screen.split()
            if words != (message % (width, height)).split():
                failures.append("%dx%d:\n%s" % (width, height, screen))
            t.keys("q")
            t.wait_exit()
        finally:
            t.close()
    expect(not failures, "words cut at the end of a line:\n" + "\n".join(failures))
# Data on the link: values from the station's files and uploaded files reach the controller as
# data.

def damage_defaults(path, fields):
    """Replaces fields of the text part of a defaults file (field number to bytes)."""
    with open(path, "rb") as f:
        data = f.read()
    texts, at = [], 0
    for _ in range(154):
        comma = data.index(b",", at)
        texts.append(data[at:comma])
        at = comma + 1
    for number, value in fields.items():
        texts[number] = value
    with open(path, "wb") as f:
        f.write(b",".join(texts) + b"," + data[at:])


def case_station_files_and_upload(build, work):
    """A defaults file with a damaged switch and host rate and an SOH in MYCALL, and a macro
    file with Ctrl-P Ctrl-Z in a macro: the start names the fields not taken, downloads without
    breaking its frames and reaches the menu; the macros after the Ctrl-Z are there; a Linux
    text file uploaded to a connected station ends its lines and is answered."""
    damage_defaults(os.path.join(work, "PKDEF_.DEF"), {0: b"ONXXXX", 21: b"19200", 37: b"\x01OXX"})
    macros = [b"SP W1AW\r", b"73 de W9TST \x10\x1a", b"after the ctrl-z"] + \
        [b"macro %d" % i for i in range(3, 10)]
    with open(os.path.join(work, "PK.MAC"), "wb") as f:
        f.write(b"".join((m + b"\0" * 61)[:61] for m in macros))
    with open(os.path.join(work, "UP.TXT"), "wb") as f:
        f.write(b"Station: IC-7300, 100W, G5RV\nAntenna up 12 m\n")
    trace = os.path.join(work, "link.log")
    t = Tmux(work)
    try:
        t.start("%s --sim --trace %s" % (os.path.join(build, "vorlane"), trace))
        t.wait_for(r"Hit Any Key to Continue")
        t.keys("x")
        t.wait_for(r"File:PKDEF_\.DEF(.|\n)*Built-In Values Used For:(.|\n)*3RDPARTY HBAUD",
                   timeout=30)
        t.keys("x")
        t.wait_for(r"Error(.|\n)*Call Sign", timeout=30)  # the controller refuses that call
        t.keys("x")
        screen = t.wait_for(r"Communications Menu", timeout=60)
        expect("LINK ERROR" not in screen, screen)
        t.keys("Enter")
        t.wait_for(r"CONVERSE(.|\n)*\d\d:\d\dZ")
        t.keys("M-m")
        t.wait_for(r"Alt-3 :  after the ctrl-z(.|\n)*Alt-0 :  macro 9")
        t.keys("Escape")
        t.wait_for(r"^(?!(.|\n)*Key Definitions)")
        time.sleep(0.5)  # an Esc right before a key would be taken as its Alt prefix
        t.keys("F3")
        t.wait_for(r"Enter Call Sign")
        t.keys("W1AW", "Enter")
        t.wait_for(r"Type a line and it is answered", timeout=30)
        t.keys("S-F1")
        t.wait_for(r"Upload Menu")
        t.keys(*(["Down"] * 5))
        time.sleep(0.3)
        t.keys("Enter")
        t.wait_for(r"Enter UPLOAD Filename")
        t.keys("UP.TXT", "Enter")
        answers = r"(Bulletins are read|Copied your line|The next bulletin|Roger\. This station)"
        t.wait_for(r"answered;(.|\n)*%s(.|\n)*%s" % (answers, answers), timeout=40)
        t.keys("Escape")
        t.wait_for(r"Communications Menu", timeout=30)
        t.keys("NPage")
        time.sleep(0.3)
        t.keys("Enter")
        t.wait_for(r"Stations Connected(.|\n)*Disconnect All and Exit")
        t.keys("Enter")
        code = t.wait_exit(timeout=60)
        expect(code == 0, "exit code %d, not 0" % code)
    finally:
        t.close()
    lines = trace_lines(trace)
    expect(any('tx frame 4F "ML\\x01OXX"' in line for line in lines), "no MYCALL frame")
    expect(any('tx frame 4F "3RN"' in line for line in lines), "3RDPARTY not sent as built in")
    expect(not any('tx frame 4F "3R"' in line for line in lines), "3RDPARTY sent as a query")
    sent = [line for line in lines if "tx frame 20 " in line]
    expect(any('"Station: IC-7300, 100W, G5RV\\x0D"' in line for line in sent) and
           any('"Antenna up 12 m\\x0D"' in line for line in sent), "uploaded lines: %r" % sent)


# The serial device: chosen from the settings and the station's device file, named alone on the
# command line, left at a first run, and locked by the device itself.

def station_settings(work, com_port):
    """The station's settings with COM port number com_port (0 to 3)."""
    path = os.path.join(work, "PKDEF_.CFG")
    with open(path) as f:
        fields = f.read().split(" ")
    fields[1] = str(com_port)
    with open(path, "w") as f:
        f.write(" ".join(fields))


def write_user_file(path, text):
    with open(path, "w") as f:
        f.write(text)
    if RUN_AS:
        entry = pwd.getpwnam(RUN_AS)
        os.chown(path, entry.pw_uid, entry.pw_gid)


def one_line_refusal(t, work, command):
    """Runs command, which must end before the screen is taken over; returns its exit code and
    the lines of what it wrote to standard error, which the screen must show under the line
    before it as they are."""
    err = os.path.join(work, "err")
    t.start("printf 'before\\n'; %s 2> %s; code=$?; cat %s; (exit $code)" % (command, err, err))
    code = t.wait_exit(timeout=20)
    with open(err) as f:
        said = f.read()
    expect([l for l in t.screen().split("\n") if l.strip()][:1] == ["before"], t.screen())
    return code, ["before"] + said.rstrip("\n").split("\n")


def case_station_device(build, work):
    """The settings are read before the device is opened: a station on COM2 opens /dev/ttyS1 and
    never /dev/ttyS0, and a station whose device file names its controller (a link to it, as a
    stable /dev/serial/by-id name is) comes up on it with no option at all."""
    vorlane = os.path.join(build, "vorlane")
    # A COM port this machine lacks, so that the program ends at once, naming what it opened.
    absent = [n for n in (1, 2, 3) if not os.path.exists("/dev/ttyS%d" % n)]
    if absent:
        station_settings(work, absent[0])
        t = Tmux(work)
        try:
            code, lines = one_line_refusal(t, work, vorlane)
            said = "".join(lines[1:])
            expect(code == 3 and said.startswith("vorlane: cannot open /dev/ttyS%d" % absent[0])
                   and "ttyS0" not in said, "exit %d:\n%s" % (code, "\n".join(lines)))
        finally:
            t.close()
    sim = Sim(build, "host")
    try:
        os.symlink(sim.path, os.path.join(work, "pk232"))
        write_user_file(os.path.join(work, "PKDEVICE.CFG"), "pk232\n")
        t = Tmux(work)
        try:
            t.start(vorlane)
            run_to_menu_and_exit(t)
        finally:
            t.close()
        # A device file that names no device is refused before the screen is taken over.
        write_user_file(os.path.join(work, "PKDEVICE.CFG"), "pk\x1b232\n")
        t = Tmux(work)
        try:
            code, lines = one_line_refusal(t, work, vorlane)
            said = "".join(lines[1:])
            expect(code == 3 and "PKDEVICE.CFG names no device" in said,
                   "exit %d:\n%s" % (code, "\n".join(lines)))
        finally:
            t.close()
    finally:
        sim.close()


def case_lone_device(build, work):
    """A lone path is the device, as serial terminals take it; an unknown option or word is a
    usage error of one line, exit code 2, before the screen is taken over."""
    vorlane = os.path.join(build, "vorlane")
    sim = Sim(build, "host")
    try:
        t = Tmux(work)
        try:
            t.start("%s %s" % (vorlane, sim.path))
            run_to_menu_and_exit(t)
        finally:
            t.close()
    finally:
        sim.close()
    failures = []
    for args, named in (("-x --sim", "-x"), ("--sim -x", "-x"), ("ttyUSB0", "ttyUSB0"),
                        ("/dev/ttyS0 --sim", "--sim")):
        t = Tmux(work)
        try:
            code, lines = one_line_refusal(t, work, "%s %s" % (vorlane, args))
            if (code != 2 or len(lines) != 2 or not lines[1].startswith("vorlane: ")
                    or named not in lines[1] or "--help" not in lines[1]):
                failures.append("%s: exit %d, the screen shows:\n%s" % (args, code,
                                                                          "\n".join(lines)))
        finally:
            t.close()
    expect(not failures, "\n".join(failures))


def case_first_run_leave(build, work):
    """At the first run's COM port list Esc ends the program with exit code 0 and Ctrl-C as an
    interrupt does (130); neither writes anything into the directory."""
    vorlane = os.path.join(build, "vorlane")
    for key, expected in (("Escape", 0), ("C-c", 130)):
        t = Tmux(work)
        try:
            t.start("%s --sim" % vorlane)
            t.wait_for(r"Enter Com Port #(.|\n)*Esc: leave without writing anything")
            t.keys(key)
            code = t.wait_exit()
            expect(code == expected, "%s: exit code %d, not %d" % (key, code, expected))
            expect("alternate=0" in t.modes(), t.modes())
            left = [n for n in os.listdir(work) if n.upper().startswith("PK")]
            expect(not left, "%s: files written: %s" % (key, left))
        finally:
            t.close()


def case_device_lock_by_device(build, work):
    """Two stations, each with a link of the same name to its own controller, run side by side:
    each lock file is named from the device itself, so neither refuses the other."""
    vorlane = os.path.join(build, "vorlane")
    sims = [Sim(build, "host"), Sim(build, "host")]
    sessions = []
    try:
        for n, sim in enumerate(sims):
            station = make_dir(os.path.join(work, "station%d" % n))
            copy_station(station)
            os.symlink(sim.path, os.path.join(station, "pk232"))
            t = Tmux(station)
            sessions.append(t)
            t.start("%s --device pk232" % vorlane)
            open_menu(t)
        for t in sessions:
            exit_from_menu(t)
    finally:
        for t in sessions:
            t.close()
        for sim in sims:
            sim.close()


# --- The station's files and the operator's file names ---

def case_station_names(build, work):
    """A station directory copied from a FAT disk (its files in lower case) starts as a second
    run, with a FIFO where the macro file would be; a capture opened on a lower-case path is made
    under that name, and the settings saved go back into the lower-case file."""
    for name in ("PKDEF_.CFG", "PKDEF_.DEF"):
        os.rename(os.path.join(work, name), os.path.join(work, name.lower()))
    os.mkfifo(os.path.join(work, "PK.MAC"))
    make_dir(os.path.join(work, "sub"))
    before = sorted(os.listdir(work))
    t = Tmux(work)
    try:
        t.start("%s --sim" % os.path.join(build, "vorlane"))
        open_menu(t)
        t.keys("Enter")
        t.wait_for(r"CONVERSE(.|\n)*\d\d:\d\dZ")
        t.keys("F1")
        t.wait_for(r"Enter CAPTURE Filename")
        t.keys("sub/Cap.log", "Enter")
        t.wait_for(r"CAPTURE")
        t.keys("Escape")
        t.wait_for(r"Communications Menu", timeout=30)
        t.keys("NPage")
        for _ in range(4):
            t.keys("Up")
        t.keys("Enter")
        t.wait_for(r"Files Menu")
        t.keys("Enter")  # Save Configuration
        time.sleep(0.5)
        t.keys("NPage", "Enter")
        t.wait_for(r"Communications Menu")
        exit_from_menu(t)
    finally:
        t.close()
    expect(os.path.isfile(os.path.join(work, "sub", "Cap.log")),
           "no capture file sub/Cap.log: %s" % os.listdir(os.path.join(work, "sub")))
    after = sorted(n for n in os.listdir(work) if n not in ("exit", "stty.before", "stty.after"))
    expect(after == before, "files came or went: %s, was %s" % (after, before))
    with open(os.path.join(work, "pkdef_.cfg"), "rb") as f:
        expect(f.read().startswith(b"9600 0 1 "), "the settings were not saved into pkdef_.cfg")

# --- Hostile network peers, a controller found again behind a server, and bounded link waits ---

class HostileServer:
    """A TCP peer on loopback that is no controller, serving every connection the same way:
    flood (telnet option requests without end, never reading), stream (raw bytes that are not
    frames, without end), iq (the same without the "P" and "*" of a controller's answer), flap
    (takes the connection and drops it 1.5 s later), silent (reads, never answers), drip (a byte that is not a frame every
    40 ms) or garbage (random telnet: IAC sequences mixed with random bytes, without end)."""

    def __init__(self, mode, port=0):
        import threading
        self.mode = mode
        # A small window: a peer that does not read is found out sooner, as over a slow network.
        self.listener, self.port = loopback_listener(backlog=8, port=port, rcvbuf=4096)
        self.connections = 0
        self.stopped = False
        threading.Thread(target=self.accept_loop, daemon=True).start()

    def accept_loop(self):
        import threading
        while not self.stopped:
            try:
                conn, _ = self.listener.accept()
            except OSError:
                return
            self.connections += 1
            threading.Thread(target=self.serve, args=(conn,), daemon=True).start()

    def serve(self, conn):
        import random
        rng = random.Random(self.connections)
        iac = 255
        try:
            if self.mode == "flood":
                requests = bytes(b for opt in range(256) for b in (iac, 253 if opt % 2 else 251,
                                                                   opt))
                while not self.stopped:
                    conn.sendall(requests)
            elif self.mode in ("stream", "iq"):
                # Samples as fast as the network takes them: anything but a telnet command first,
                # and never a frame's SOH; "iq" keeps to the upper half, without the "P" and "*"
                # that the controller's detection waits for.
                values = range(2, 255) if self.mode == "stream" else range(0x80, 0xFF)
                samples = bytes(rng.choice(values) for _ in range(1 << 16)) * 16
                while not self.stopped:
                    conn.sendall(samples)
            elif self.mode == "garbage":
                while not self.stopped:
                    chunk = bytearray()
                    for _ in range(512):
                        if rng.random() < 0.3:
                            chunk += bytes((iac, rng.choice((240, 241, 250, 251, 252, 253, 254)),
                                            rng.randrange(256)))
                        else:
                            chunk.append(rng.randrange(256))
                    conn.sendall(bytes(chunk))
                    time.sleep(0.005)
            elif self.mode == "drip":
                while not self.stopped:
                    conn.sendall(bytes((rng.choice(b"abcdefgh"),)))
                    time.sleep(0.04)
            elif self.mode == "flap":
                # Takes the connection, stays quiet until the client has taken it for raw, and
                # drops it a moment later, every time.
                time.sleep(1.5)
            else:  # silent
                while conn.recv(4096):
                    pass
        except OSError:
            pass
        conn.close()

    def close(self):
        self.stopped = True
        self.listener.close()


def memory_kb(pid):
    """VmHWM and VmRSS of a process in kB, or None once it has gone."""
    try:
        with open("/proc/%d/status" % pid) as f:
            fields = dict(line.split(":", 1) for line in f if ":" in line)
        return int(fields["VmHWM"].split()[0]), int(fields["VmRSS"].split()[0])
    except (OSError, KeyError, ValueError):
        return None


def run_hostile(build, work, mode, stop_signal=None):
    """vorlane against a HostileServer: the start-up box dismissed when it comes, a signal sent
    stop_signal seconds into "Initializing link" (or none). Returns the exit code, the seconds
    from the key to the exit, the highest VmHWM seen (kB), the screen, the pane's modes and
    whether the tty modes came back."""
    server = HostileServer(mode)
    t = Tmux(work)
    vorlane = os.path.join(build, "vorlane")
    try:
        t.start("%s --device tcp:127.0.0.1:%d" % (vorlane, server.port))
        pid = program_pid("%s --device tcp:127.0.0.1:%d" % (vorlane, server.port))
        peak = 0
        started = time.time()
        keyed = None
        signalled = False
        while not os.path.exists(t.exit_file) and time.time() - started < 60:
            seen = memory_kb(pid)
            if seen:
                peak = max(peak, seen[0])
                if peak > 512 * 1024:  # far past the bound: spare the machine
                    os.kill(pid, signal.SIGKILL)
            if keyed is None and key_start_box(t):
                keyed = time.time()
            if (stop_signal is not None and not signalled and keyed is not None
                    and time.time() - keyed >= stop_signal):
                os.kill(pid, signal.SIGTERM)
                signalled = True
            time.sleep(0.05)
        code = t.wait_exit(timeout=5)
        took = time.time() - (keyed if keyed is not None else started)
        return code, took, peak, t.screen(), t.modes(), t.stty_kept()
    finally:
        t.close()
        server.close()


def check_hostile(build, work, cases, signalled_modes):
    """Runs each (mode, what the message must say, bound in seconds from the key to the exit)
    and expects exit code 3 within the bound, the message, VmHWM under 32 MB and the terminal
    restored; then SIGTERM a second into each of signalled_modes, served within 4 s (143)."""
    failures = []
    for mode, said, bound in cases:
        code, took, peak, screen, modes, stty = run_hostile(build, work, mode)
        print("%s: exit %d %.1f s after the key, VmHWM %d kB" % (mode, code, took, peak))
        flat = screen.replace("\n", "")
        problems = []
        if code != 3:
            problems.append("exit code %d, not 3" % code)
        if took > bound:
            problems.append("took %.1f s, more than %d s" % (took, bound))
        if peak > 32 * 1024:
            problems.append("VmHWM reached %d kB" % peak)
        if not re.search(said, flat):
            problems.append("no %r in the message" % said)
        if "alternate=0" not in modes or not stty:
            problems.append("terminal not restored (%s, tty modes back %s)" % (modes, stty))
        if problems:
            failures.append("%s: %s\n%s" % (mode, "; ".join(problems), screen))
    for mode in signalled_modes:
        code, took, _, screen, modes, stty = run_hostile(build, work, mode, stop_signal=1.0)
        print("%s with SIGTERM: exit %d %.1f s after the key" % (mode, code, took))
        if code != 143 or took > 4 or "alternate=0" not in modes or not stty:
            failures.append("SIGTERM in the %s: exit %d after %.1f s (want 143 within 4 s), %s, "
                            "tty modes back %s\n%s" % (mode, code, took, modes, stty, screen))
    expect(not failures, "\n".join(failures))


def case_hostile_streams(build, work):
    """Servers that pour out what no controller sends: option requests without end and never a
    read (the connection lost, made again and lost again: the message names the server), bytes
    that are not frames with or without the letters of a controller's answer (the line never goes
    quiet: LINK ERROR naming the device). Each ends within its bound with exit code 3, the memory
    bounded and the terminal restored; SIGTERM in the middle of a stream is served at once."""
    check_hostile(build, work, [
        ("flood", r"the connection to the server tcp:127\.0\.0\.1:\d+ was lost", 15),
        ("stream", r"LINK ERROR\.\.\.Program Abort.*never went quiet", 20),
        ("iq", r"LINK ERROR\.\.\.Program Abort.*never went quiet", 30),
    ], ["stream", "iq"])


def case_hostile_talkers(build, work):
    """Servers that are no controller and do not flood: a slow drip of bytes, random telnet, and
    one that never answers. Each ends as a silent controller does, LINK ERROR and exit code 3
    within its bound, the memory bounded and the terminal restored."""
    check_hostile(build, work, [
        ("drip", r"LINK ERROR\.\.\.Program Abort", 30),
        ("garbage", r"LINK ERROR\.\.\.Program Abort", 30),
        ("silent", r"LINK ERROR\.\.\.Program Abort.*no answer from the PK-232 on tcp:", 30),
    ], [])


def case_network_power_cycle(build, work):
    """A controller power-cycled behind the server: the connection drops, the notice shows, the
    connection is made again and the controller, back in its power-on state, is found as at a
    start (the stars, HOST ON, HP Y, the clock and the set-up); Exit Program then takes it out of
    host mode. A server that then goes for good ends the program naming the server."""
    port = free_tcp_port()
    sim = ListeningSim(build, port, "host", os.path.join(work, "sim1.log"))
    t = Tmux(work)
    trace = os.path.join(work, "t.log")
    try:
        t.start("%s --device tcp:127.0.0.1:%d --trace %s" % (os.path.join(build, "vorlane"),
                                                             port, trace))
        open_menu(t)
        sent_before = len(trace_lines(trace))
        sim.close()
        t.wait_for(r"The server went away", timeout=5)
        time.sleep(2.0)
        sim = ListeningSim(build, port, "power-on", os.path.join(work, "sim2.log"))
        deadline = time.time() + 30
        while time.time() < deadline and "went away" in t.screen():
            time.sleep(0.2)
        expect("went away" not in t.screen(), "still waiting:\n" + t.screen())
        exit_from_menu(t)
        after = "\n".join(l for l in trace_lines(trace)[sent_before:] if " tx " in l)
        at = 0
        for needle in ['"*"', "HOST ON", '"HPY"', '"DA', '"XWN"', '"SO$00"', '"HON"']:
            found = after.find(needle, at)
            expect(found >= 0, "no %s (in order) after the reconnect:\n%s" % (needle, after[-3000:]))
            at = found
        t.close()
        # And once more, the server gone for good.
        t = Tmux(work)
        t.start("%s --device tcp:127.0.0.1:%d" % (os.path.join(build, "vorlane"), port))
        open_menu(t)
        sim.close()
        started = time.time()
        code = t.wait_exit(timeout=20)
        screen = t.screen()
        flat = screen.replace("\n", "")
        expect(code == 3, "exit code %d, not 3:\n%s" % (code, screen))
        expect(time.time() - started < 12, "took %.1f s" % (time.time() - started))
        expect(re.search(r"vorlane: the connection to the server tcp:127\.0\.0\.1:%d was lost"
                         % port, flat) and "PK-232" not in flat, screen)
        expect("alternate=0" in t.modes() and t.stty_kept(), "terminal not restored")
    finally:
        t.close()
        sim.close()


def case_network_flapping(build, work):
    """The controller's server replaced by one that takes every connection and drops it a moment
    later: each loss while the controller is being found again belongs to the first one's
    window, so the program ends about 9 seconds after the first loss, exit code 3, the message
    naming the server, the terminal restored."""
    port = free_tcp_port()
    sim = ListeningSim(build, port, "host", os.path.join(work, "sim.log"))
    t = Tmux(work)
    flapper = None
    try:
        t.start("%s --device tcp:127.0.0.1:%d" % (os.path.join(build, "vorlane"), port))
        open_menu(t)
        sim.close()
        started = time.time()
        flapper = HostileServer("flap", port)
        code = t.wait_exit(timeout=40)
        took = time.time() - started
        print("ended %.1f s after the first loss, %d connections" % (took, flapper.connections))
        screen = t.screen()
        flat = screen.replace("\n", "")
        expect(code == 3, "exit code %d, not 3:\n%s" % (code, screen))
        expect(flapper.connections >= 3, "only %d connections made" % flapper.connections)
        expect(took < 14, "took %.1f s from the first loss" % took)
        expect(re.search(r"the connection to the server tcp:127\.0\.0\.1:%d was lost" % port,
                         flat), screen)
        expect("alternate=0" in t.modes() and t.stty_kept(), "terminal not restored")
    finally:
        t.close()
        sim.close()
        if flapper:
            flapper.close()


def case_exit_silent_controller(build, work):
    """Exit Program with a controller that has stopped answering: the link question goes
    unanswered, the program leaves at once with exit code 0 and HO N as its last word."""
    sim = Sim(build, "host")
    t = Tmux(work)
    trace = os.path.join(work, "t.log")
    try:
        t.start("%s --device %s --trace %s" % (os.path.join(build, "vorlane"), sim.path, trace))
        open_menu(t)
        expect(sim_control(sim, "silent on") == "ok", "pk232sim refused to go silent")
        t.keys("NPage")
        time.sleep(0.3)
        started = time.time()
        t.keys("Enter")
        code = t.wait_exit(timeout=20)
        took = time.time() - started
        expect(code == 0, "exit code %d, not 0:\n%s" % (code, t.screen()))
        expect(took < 3.0, "Exit Program took %.1f s" % took)
        expect(host_mode_left(trace), "HO N was not the last thing sent:\n" +
               "\n".join(trace_lines(trace)[-4:]))
    finally:
        t.close()
        sim.close()


class NoisyProxy:
    """Passes bytes between the program and a ListeningSim until noisy(): then, in place of the
    controller's bytes, noise without end: samples in the upper half (never an ETB or a telnet
    command), and now and then the SOH that starts a frame. Everything the program sent is kept in
    sent."""

    def __init__(self, sim_port):
        import threading
        self.listener, self.port = loopback_listener()
        self.sim_port = sim_port
        self.sent = bytearray()
        self.noise = threading.Event()
        self.stopped = False
        threading.Thread(target=self.serve, daemon=True).start()

    def serve(self):
        import random
        import socket
        import threading
        try:
            client, _ = self.listener.accept()
            upstream = socket.create_connection(("127.0.0.1", self.sim_port))
        except OSError:
            return

        def from_program():
            try:
                while not self.stopped:
                    data = client.recv(4096)
                    if not data:
                        return
                    self.sent += data
                    if not self.noise.is_set():
                        upstream.sendall(data)
            except OSError:
                pass

        threading.Thread(target=from_program, daemon=True).start()
        upstream.settimeout(0.05)
        rng = random.Random(5)
        # Now and then a frame's start, never its end.
        samples = bytes(0x01 if n % 500 == 0 else rng.randrange(0x80, 0xFF)
                        for n in range(1 << 16))
        try:
            while not self.stopped:
                if self.noise.is_set():
                    client.sendall(samples)
                    continue
                try:
                    data = upstream.recv(4096)
                except socket.timeout:
                    continue
                if not data:
                    return
                client.sendall(data)
        except OSError:
            pass

    def noisy(self):
        self.noise.set()

    def close(self):
        self.stopped = True
        self.listener.close()


def case_exit_during_noise(build, work):
    """Exit Program while the line from the controller has turned into endless noise: the link
    question goes unanswered, and the shut-down's last look for a frame (frames begun whose data
    never ends) ends too; the program
    leaves within seconds with exit code 0, HO N sent, the terminal restored."""
    sim_port = free_tcp_port()
    sim = ListeningSim(build, sim_port, "host", os.path.join(work, "sim.log"))
    proxy = NoisyProxy(sim_port)
    t = Tmux(work)
    try:
        t.start("%s --device tcp:127.0.0.1:%d" % (os.path.join(build, "vorlane"), proxy.port))
        open_menu(t)
        proxy.noisy()
        time.sleep(0.5)
        t.keys("NPage")
        time.sleep(0.3)
        started = time.time()
        t.keys("Enter")
        code = t.wait_exit(timeout=30)
        took = time.time() - started
        expect(code == 0, "exit code %d, not 0:\n%s" % (code, t.screen()))
        expect(took < 5, "Exit Program took %.1f s" % took)
        expect(bytes(proxy.sent).endswith(b"\x01\x01OHON\x17"),
               "HO N was not the last thing sent: %r" % bytes(proxy.sent[-40:]))
        expect("alternate=0" in t.modes() and t.stty_kept(), "terminal not restored")
    finally:
        t.close()
        proxy.close()
        sim.close()


# --- A real ser2net between the program and the simulated controller on a pseudo-terminal ---

class Ser2net:
    """ser2net (Debian's 4.x) in the foreground with a YAML configuration of the test's own: one
    connection on a loopback port to the pseudo-terminal of pk232sim, raw or telnet with RFC 2217.
    It runs under strace, which records the ioctls it makes on the line (the BREAK)."""

    def __init__(self, work, pty, port, telnet, name="ser2net"):
        self.work, self.pty, self.port, self.telnet = work, pty, port, telnet
        self.config = os.path.join(work, name + ".yaml")
        self.ioctls = os.path.join(work, name + ".ioctl")
        self.log = os.path.join(work, name + ".log")
        self.pidfile = os.path.join(work, name + ".pid")
        accepter = ("telnet(rfc2217),tcp,127.0.0.1,%d" if telnet else "tcp,127.0.0.1,%d") % port
        with open(self.config, "w") as f:
            f.write(SER2NET_CONFIG % {"accepter": accepter, "pty": pty})
        self.proc = None
        LIVE.append(self)
        self.start()

    def start(self):
        for name in (self.pidfile, self.ioctls):
            if os.path.exists(name):
                os.unlink(name)
        out = open(self.log, "a")
        # -n: no detaching; -d: its messages to standard output; -u: no UUCP lock on the line.
        # A session of its own: strace and the ser2net it runs make one process group, which
        # stop() can end whole if ser2net wrote no pidfile.
        self.proc = subprocess.Popen(
            ["strace", "-f", "-qq", "-e", "trace=ioctl", "-o", self.ioctls,
             "ser2net", "-n", "-d", "-u", "-P", self.pidfile, "-c", self.config],
            stdin=subprocess.DEVNULL, stdout=out, stderr=subprocess.STDOUT,
            start_new_session=True)
        out.close()
        import socket
        deadline = time.time() + 20
        while time.time() < deadline:
            with socket.socket() as s:
                s.settimeout(0.5)
                if s.connect_ex(("127.0.0.1", self.port)) == 0:
                    # That probe took the connection for a moment; let ser2net close it.
                    time.sleep(0.3)
                    return
            time.sleep(0.1)
        raise AssertionError("ser2net does not listen on %d; it said:\n%s" % (self.port, self.said()))

    def said(self):
        with open(self.log, errors="replace") as f:
            return f.read()

    def line_ioctls(self):
        if not os.path.exists(self.ioctls):
            return ""
        with open(self.ioctls, errors="replace") as f:
            return f.read()

    def wait_ioctl(self, pattern, timeout=10.0):
        deadline = time.time() + timeout
        while time.time() < deadline:
            if re.search(pattern, self.line_ioctls()):
                return
            time.sleep(0.1)
        raise AssertionError("ser2net made no %r on the line; its ioctls:\n%s" %
                             (pattern, self.line_ioctls()[-2000:]))

    def stop(self):
        if self.proc is None:
            return
        pid = None
        deadline = time.time() + 5
        while pid is None and time.time() < deadline:
            try:
                with open(self.pidfile) as f:
                    pid = int(f.read().strip())
            except (OSError, ValueError):
                time.sleep(0.1)
        if pid is not None:
            try:
                os.kill(pid, signal.SIGTERM)
            except ProcessLookupError:
                pass
        else:
            # No pidfile: the whole group, the traced ser2net with its strace.
            self.kill_group()
        try:
            self.proc.wait(timeout=10)
        except subprocess.TimeoutExpired:
            self.kill_group()
            self.proc.wait()
        # Whatever of the group outlived strace (a ser2net it had let go) goes too.
        self.kill_group()
        self.proc = None

    def kill_group(self):
        try:
            os.killpg(self.proc.pid, signal.SIGKILL)
        except (ProcessLookupError, PermissionError):
            pass

    def close(self):
        self.stop()
        if self in LIVE:
            LIVE.remove(self)


SER2NET_CONFIG = """%%YAML 1.1
---
# The PK-232 on a serial line, served on one TCP port of this machine.
connection: &pk232
  accepter: %(accepter)s
  connector: serialdev,%(pty)s,9600n81,local
  options:
    kickolduser: true
"""


def line_speed(pty):
    """The rate the pseudo-terminal's line is set to, from the termios that ser2net set on it."""
    import termios
    fd = os.open(pty, os.O_RDONLY | os.O_NOCTTY | os.O_NONBLOCK)
    try:
        speed = termios.tcgetattr(fd)[5]
    finally:
        os.close(fd)
    return {getattr(termios, "B%d" % rate): rate for rate in (1200, 2400, 4800, 9600)}.get(speed)


def wait_line_speed(pty, rate, timeout=10.0):
    deadline = time.time() + timeout
    while time.time() < deadline:
        if line_speed(pty) == rate:
            return
        time.sleep(0.1)
    raise AssertionError("the line runs at %s, not %d" % (line_speed(pty), rate))


def ser2net_available():
    missing = [p for p in ("ser2net", "strace") if shutil.which(p) is None]
    if missing:
        print("skip: %s not installed (scripts/install-deps installs it)" % " and ".join(missing))
        return False
    return True


def packet_line_reaches_controller(t, work, text):
    """From the main menu: the PACKET screen, a line typed, the controller's acknowledgement of
    its data frame in the trace, and back to the menu."""
    t.keys("PPage")
    time.sleep(0.3)
    t.keys("Enter")
    t.wait_for(r"Packet +\S+ +(Disconnected|Connected)")
    t.keys(text, "Enter")
    trace = os.path.join(work, "t.log")
    sent = '"%s\\x0D"' % text
    deadline = time.time() + 20
    while True:
        lines = trace_lines(trace)
        at = [i for i, line in enumerate(lines) if " tx frame 20 " in line and sent in line]
        if at and any(' rx frame 5F "XX' in line for line in lines[at[-1]:]):
            break
        if time.time() > deadline:
            raise AssertionError("no acknowledgement of %s; the trace ends:\n%s" %
                                 (sent, "\n".join(lines[-30:])))
        time.sleep(0.2)
    t.keys("Escape")
    t.wait_for(r"Communications Menu")


def choose_baud_item(t):
    """From the main menu: VORLANE Parameters, Specify Baud Rate."""
    t.keys("PPage")
    t.keys(*(["Down"] * 11))
    time.sleep(0.3)
    t.keys("Enter")
    t.wait_for(r"VORLANE Parameter Menu")
    t.keys("Down", "Down", "Down")
    time.sleep(0.3)
    t.keys("Enter")


def choose_baud_2400(t):
    """From the main menu: VORLANE Parameters, Specify Baud Rate, 2400, and the menu left."""
    choose_baud_item(t)
    t.wait_for(r"Enter BAUD Rate")
    t.keys("Down")
    time.sleep(0.3)
    t.keys("Enter")


def ser2net_session(build, work, telnet):
    """Starts pk232sim in host mode on a pseudo-terminal, ser2net in front of it and the program
    on ser2net's port, up to the main menu."""
    sim = Sim(build, "host")
    port = free_tcp_port()
    server = Ser2net(work, sim.path, port, telnet)
    t = Tmux(work)
    t.start("%s --device tcp:127.0.0.1:%d --baud 9600 --trace t.log" %
            (os.path.join(build, "vorlane"), port))
    open_menu(t)
    return sim, server, t


def restart_survived(t, work, server, sim, host_lost):
    """ser2net stopped and started again in the middle of the session: the program connects
    again and finds the controller, which kept host mode or (host_lost) fell back to its command
    line meanwhile, and a typed line gets through."""
    before = len(trace_lines(os.path.join(work, "t.log")))
    server.stop()
    if host_lost:
        # A BREAK takes the controller out of host mode, as a reset of the line might.
        expect(sim_control(sim, "break") == "ok", "pk232sim refused the break")
        expect(sim_control(sim, "state") == "command", "the controller is still in host mode")
    time.sleep(1.0)
    server.start()
    time.sleep(2.0)
    screen = t.screen()
    expect("LINK ERROR" not in screen, "the program gave up after the restart:\n" + screen)
    packet_line_reaches_controller(t, work, "after the restart")
    expect(sim_control(sim, "state") == "host", "the controller is not in host mode")
    after = trace_lines(os.path.join(work, "t.log"))[before:]
    expect(any(' rx frame ' in line for line in after), "nothing came back after the restart")
    host_on = any("HOST ON" in line for line in after)
    if host_lost:
        expect(host_on, "host mode was not entered again after the restart")
    else:
        expect(not host_on, "HOST ON was sent to a controller still in host mode")


def case_ser2net_telnet(build, work):
    """Through ser2net with telnet and RFC 2217: the main menu; a PACKET line acknowledged by the
    controller; a new baud rate set on ser2net's side of the line; the dumb terminal's BREAK on
    the line; and Exit Program with exit code 0."""
    if not ser2net_available():
        return SKIPPED
    sim, server, t = ser2net_session(build, work, telnet=True)
    try:
        wait_line_speed(sim.path, 9600)
        packet_line_reaches_controller(t, work, "hello through ser2net")
        # The dumb terminal (the seventh item) and its BREAK, Alt-B: on, then off, on the line.
        t.keys("PPage")
        t.keys(*(["Down"] * 6))
        time.sleep(0.3)
        t.keys("Enter")
        t.wait_for(r"Terminal Mode \.\.\. ESC to Exit(.|\n)*cmd:")
        t.keys("M-b")
        server.wait_ioctl(r"TIOCSBRK(.|\n)*TIOCCBRK")
        t.keys("Escape")
        t.wait_for(r"Communications Menu", timeout=60)
        choose_baud_2400(t)
        t.wait_for(r"Specify Baud Rate +\(2400\)")
        t.keys("NPage")
        time.sleep(0.3)
        t.keys("Enter")
        t.wait_for(r"Communications Menu", timeout=30)
        wait_line_speed(sim.path, 2400)
        exit_from_menu(t)
        text = "\n".join(trace_lines(os.path.join(work, "t.log")))
        expect('tx frame 4F "HON"' in text, "the trace lacks the host mode's end")
    finally:
        t.close()
        server.close()
        sim.close()


def case_ser2net_raw(build, work):
    """Through ser2net as raw TCP: the main menu, a PACKET line acknowledged by the controller,
    and Exit Program with exit code 0; the line keeps the rate ser2net was set up with."""
    if not ser2net_available():
        return SKIPPED
    sim, server, t = ser2net_session(build, work, telnet=False)
    try:
        packet_line_reaches_controller(t, work, "hello through raw ser2net")
        expect(line_speed(sim.path) == 9600, "the line's rate changed: %s" % line_speed(sim.path))
        exit_from_menu(t)
    finally:
        t.close()
        server.close()
        sim.close()


def ser2net_restarts(build, work, host_lost):
    for telnet in (True, False):
        sim, server, t = ser2net_session(build, work, telnet)
        try:
            restart_survived(t, work, server, sim, host_lost)
            exit_from_menu(t)
        finally:
            t.close()
            server.close()
            sim.close()


def case_ser2net_restart(build, work):
    """ser2net restarted in the middle of a session, telnet and then raw: the program connects
    again, finds the controller still in host mode (no HOST ON), and goes on."""
    if not ser2net_available():
        return SKIPPED
    ser2net_restarts(build, work, host_lost=False)


def case_ser2net_restart_host_lost(build, work):
    """As ser2net_restart, but the controller left host mode while ser2net was down: the program
    finds it at its command line after the reconnect and puts it back into host mode."""
    if not ser2net_available():
        return SKIPPED
    ser2net_restarts(build, work, host_lost=True)


def case_ser2net_raw_baud(build, work):
    """A new baud rate over raw TCP cannot reach the line, whose rate is ser2net's: it is refused
    with a message that says so, the controller keeps its rate and the settings keep theirs."""
    if not ser2net_available():
        return SKIPPED
    sim, server, t = ser2net_session(build, work, telnet=False)
    try:
        choose_baud_item(t)
        screen = t.wait_for(r"(?i)server", timeout=10)
        expect("Enter BAUD Rate" not in screen, "the rates were offered:\n" + screen)
        t.keys("Enter")
        t.wait_for(r"Specify Baud Rate +\(9600\)")
        t.keys("NPage")
        time.sleep(0.3)
        t.keys("Enter")
        t.wait_for(r"Communications Menu", timeout=30)
        text = "\n".join(trace_lines(os.path.join(work, "t.log")))
        expect('"TB2400"' not in text, "the controller was told to change its rate")
        expect(line_speed(sim.path) == 9600, "the line's rate changed")
        exit_from_menu(t)
    finally:
        t.close()
        server.close()
        sim.close()


CASES = {name[5:]: fn for name, fn in globals().items() if name.startswith("case_")}


def ordinary_user():
    """The user for the second pass: cloudsdk where it exists, else the first ordinary account
    (uid 1000 and up), else nobody; None when there is none."""
    users = {entry.pw_name: entry for entry in pwd.getpwall()}
    if "cloudsdk" in users:
        return "cloudsdk"
    ordinary = sorted((e.pw_uid, e.pw_name) for e in users.values() if 1000 <= e.pw_uid < 65534)
    if ordinary:
        return ordinary[0][1]
    return "nobody" if "nobody" in users else None


def main():
    global RUN_AS
    parser = argparse.ArgumentParser()
    parser.add_argument("--build", required=True)
    parser.add_argument("--case", required=True, choices=sorted(CASES))
    parser.add_argument("--as-user", action="store_true",
                        help="run the program and the simulated controller as an ordinary user "
                             "(root ignores some permission and exclusive-use checks)")
    args = parser.parse_args()
    build = os.path.abspath(args.build)
    if args.as_user:
        if os.geteuid() != 0:
            print("skip %s: the tests run as an ordinary user already; the plain pass is that "
                  "user's" % args.case)
            return SKIPPED
        RUN_AS = ordinary_user()
        if RUN_AS is None or shutil.which("runuser") is None:
            print("skip %s: no ordinary user (or no runuser) to run the program as" % args.case)
            return SKIPPED
    with tempfile.TemporaryDirectory(prefix="vorlane-e2e-") as work:
        make_dir(work)
        if args.case not in FIRST_RUN_CASES:
            copy_station(work)
        if RUN_AS:
            # The build may sit where the user cannot reach it: the two programs are copied.
            programs = make_dir(os.path.join(work, "bin"))
            for name in ("vorlane", "pk232sim"):
                shutil.copy2(os.path.join(build, name), programs)
            build = programs
            data = os.environ.get("VORLANE_DATA")
            if data and os.path.isdir(data):  # the help source, likewise
                os.environ["VORLANE_DATA"] = shutil.copytree(data, os.path.join(work, "data"))
        try:
            if CASES[args.case](build, work) == SKIPPED:
                return SKIPPED
        except AssertionError as failure:
            print("FAIL %s%s: %s" % (args.case, " as " + RUN_AS if RUN_AS else "", failure))
            return 1
        finally:
            for left in reversed(LIVE[:]):
                left.close()
    print("ok %s%s" % (args.case, " as " + RUN_AS if RUN_AS else ""))
    return 0


if __name__ == "__main__":
    sys.exit(main())
