#!/usr/bin/env python3
"""End-to-end cases: build/vorlane in tmux, against pk232sim or the built-in simulated controller.

Each case runs in a tmux server of its own (a private socket), types at the program as a user
would and reads the screen back with capture-pane. Exit codes are collected through a small shell
wrapper that writes them to a file.
"""
import argparse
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
FIRST_RUN_CASES = {"first_run"}


def copy_station(work):
    for name in os.listdir(STATION):
        shutil.copy(os.path.join(STATION, name), work)
        if RUN_AS:  # the ordinary user's settings are theirs to rewrite
            entry = pwd.getpwnam(RUN_AS)
            os.chown(os.path.join(work, name), entry.pw_uid, entry.pw_gid)


class Tmux:
    servers = 0

    def __init__(self, work, width=80, height=25):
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
        self.run("kill-server", check=False)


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
        self.path = self.proc.stdout.readline().strip()
        if not self.path.startswith("/dev/"):
            raise AssertionError("pk232sim printed no device path: %r" % self.path)

    def close(self):
        try:
            self.proc.stdin.close()
        except OSError:
            pass
        try:
            self.proc.wait(timeout=5)
        except subprocess.TimeoutExpired:
            self.proc.kill()


def trace_lines(path):
    with open(path, encoding="latin-1") as f:
        return [line.rstrip("\n") for line in f]


def expect(condition, message):
    if not condition:
        raise AssertionError(message)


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
        # The list is complete once its last port and the note under it are drawn.
        screen = t.wait_for(r"Enter Com Port #(.|\n)*COM Port 4  /dev/ttyS3(.|\n)*This run uses")
        for port in range(4):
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
    devices = [("/dev/vorlane-no-such-device", "No such file")]
    sim = None
    if RUN_AS:
        # The root's controller: its pseudo-terminal is not the ordinary user's to open.
        user, RUN_AS = RUN_AS, None
        try:
            sim = Sim(build, "host")
        finally:
            RUN_AS = user
        devices.append((sim.path, r"Permission denied; the device belongs to the group \w+: "
                                  r"join it \(sudo adduser \$USER \w+\)"))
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
                 for f in os.listdir(d) if "vorlane-no-such-device" in f]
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
    link = os.path.join(work, "pk232")
    os.symlink(first.path, link)
    t = Tmux(work)
    trace = os.path.join(work, "t.log")
    t.start("printf 'before\\n'; %s --device %s --trace %s" % (os.path.join(build, "vorlane"),
                                                                link, trace))
    open_menu(t)
    # The adapter is pulled: its device and its stable name go (the pseudo-terminal's number is
    # soon another program's).
    os.unlink(link)
    first.close()
    t.wait_for(r"went away", timeout=3)  # noticed at once, in the menu
    second = None
    if comes_back:
        second = Sim(build, "host")
        os.symlink(second.path, link)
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


def program_pid(pattern, timeout=10.0):
    """The one process whose command line starts with pattern (a regular expression)."""
    deadline = time.time() + timeout
    pids = []
    while time.time() < deadline:
        pids = subprocess.run(["pgrep", "-f", "^" + pattern], capture_output=True,
                              text=True).stdout.split()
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


def read_adif(path):
    """A reader of its own for the ADIF records of a file: a list of {tag: value} per record."""
    with open(path, "rb") as f:
        data = f.read().decode("latin-1")
    eoh = data.upper().find("<EOH>")
    data = data[eoh + 5:] if eoh >= 0 else data
    records, current, at = [], {}, 0
    while True:
        m = re.compile(r"<([A-Za-z_]+)(?::(\d+)(?::[A-Za-z])?)?>").search(data, at)
        if not m:
            return records
        at = m.end()
        if m.group(1).upper() == "EOR":
            records.append(current)
            current = {}
        elif m.group(2) is not None:
            n = int(m.group(2))
            current[m.group(1).upper()] = data[at:at + n]
            at += n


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
        for key in ("Enter", "Enter", "Enter", "Enter", "Enter", "145.05", "Enter", "59", "Enter",
                    "57", "Enter", "Sim", "Enter", "Los Gatos", "Enter", "nice signal", "Enter"):
            t.keys(key)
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
                           ("RST_SENT", "59"), ("RST_RCVD", "57"), ("NAME", "Sim"),
                           ("QTH", "Los Gatos"), ("COMMENT", "nice signal")):
            expect(r.get(tag) == value, "%s is %r, not %r: %r" % (tag, r.get(tag), value, r))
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
        t.wait_for(r"Enter Com Port #")
        t.keys("Down")
        time.sleep(0.3)
        t.keys("Enter")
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
        try:
            self.proc.stdin.close()
        except OSError:
            pass
        try:
            self.proc.wait(timeout=5)
        except subprocess.TimeoutExpired:
            self.proc.kill()
        self.err.close()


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
        t.keys(*(["Down"] * 11))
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
        import socket
        import threading
        self.listener = socket.socket()
        self.listener.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
        self.listener.bind(("127.0.0.1", 0))
        self.listener.listen(4)
        self.port = self.listener.getsockname()[1]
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
    and a broken frame and then stalls, or closes mid-frame and refuses to come back, ends the
    program with exit code 3 and the link error, the terminal restored, no crash."""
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
            deadline = time.time() + 20
            while not os.path.exists(t.exit_file) and time.time() < deadline:
                if "Hit Any Key to Continue" in t.screen():
                    t.keys("x")
                    break
                time.sleep(0.1)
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
            t.wait_for(r"Hit Any Key to Continue")
            t.keys("x")
            if close_after:
                # Gone for good: the next connections get the same and close again.
                peer.close()
            code = t.wait_exit(timeout=90)
            screen = t.screen()
            expect(code == 3, "exit code %d, not 3:\n%s" % (code, screen))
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
    """Save/Restore Mail (-M): two messages put into the mailbox and saved at exit are back in a
    freshly started controller's mailbox at the next start, and listed."""
    mine = [("KB1ABC", "Antenna party", "Bring a ladder.\rTom\r"),
            ("ALL", "Net tonight", "2000 local on the repeater\r")]
    out = "VORLANE PakMail 1\r\nController: PK-232\r\nMycall: PK232\r\n"
    out += "Messages: %d\r\n" % len(mine)
    for number, (to, title, text) in enumerate(mine, 1):
        out += "Message: %d\r\nFrom: PK232\r\nTo: %s\r\n" % (number, to)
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
        expect("Messages: 5\r\n" in text, "run %d saved:\n%s" % (run, text))
        expect("Antenna party" in text and "Net tonight" in text, text)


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
        self.start()

    def start(self):
        for name in (self.pidfile, self.ioctls):
            if os.path.exists(name):
                os.unlink(name)
        out = open(self.log, "a")
        # -n: no detaching; -d: its messages to standard output; -u: no UUCP lock on the line.
        self.proc = subprocess.Popen(
            ["strace", "-f", "-qq", "-e", "trace=ioctl", "-o", self.ioctls,
             "ser2net", "-n", "-d", "-u", "-P", self.pidfile, "-c", self.config],
            stdin=subprocess.DEVNULL, stdout=out, stderr=subprocess.STDOUT)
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
        try:
            self.proc.wait(timeout=10)
        except subprocess.TimeoutExpired:
            self.proc.kill()
            self.proc.wait()
        self.proc = None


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


def choose_baud_2400(t):
    """From the main menu: VORLANE Parameters, Specify Baud Rate, 2400, and the menu left."""
    t.keys("PPage")
    t.keys(*(["Down"] * 11))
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


def sim_control(sim, line):
    """One line on pk232sim's control channel; its answer."""
    sim.proc.stdin.write(line + "\n")
    sim.proc.stdin.flush()
    return sim.proc.stdout.readline().strip()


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
        server.stop()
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
        server.stop()
        sim.close()


def ser2net_restarts(build, work, host_lost):
    for telnet in (True, False):
        sim, server, t = ser2net_session(build, work, telnet)
        try:
            restart_survived(t, work, server, sim, host_lost)
            exit_from_menu(t)
        finally:
            t.close()
            server.stop()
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
        choose_baud_2400(t)
        screen = t.wait_for(r"(?i)server", timeout=10)
        expect("(2400)" not in screen, "the rate was taken:\n" + screen)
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
        server.stop()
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
    print("ok %s%s" % (args.case, " as " + RUN_AS if RUN_AS else ""))
    return 0


if __name__ == "__main__":
    sys.exit(main())
