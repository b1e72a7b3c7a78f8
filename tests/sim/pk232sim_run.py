#!/usr/bin/env python3
"""pk232sim as a program: what it does with its standard input, and how it ends.

Each case starts build/pk232sim, opens the pseudo-terminal it prints and talks to the controller
on it, as a serial terminal would.
"""

import argparse
import os
import select
import signal
import subprocess
import sys
import termios
import time
import tty


def expect(condition, message):
    if not condition:
        raise AssertionError(message)


class Line:
    """The program's end of the simulated serial line."""

    def __init__(self, path):
        self.fd = os.open(path, os.O_RDWR | os.O_NOCTTY)
        tty.setraw(self.fd, termios.TCSANOW)
        self.unread = b""

    def send(self, text):
        os.write(self.fd, text.encode("latin-1"))

    def read_until(self, wanted, timeout=10):
        """Text read up to and including wanted; fails when it does not come."""
        got = self.unread
        deadline = time.time() + timeout
        while wanted.encode("latin-1") not in got:
            left = deadline - time.time()
            expect(left > 0, "waited for %r, got %r" % (wanted, got))
            ready, _, _ = select.select([self.fd], [], [], left)
            if ready:
                try:
                    chunk = os.read(self.fd, 4096)
                except OSError as error:
                    raise AssertionError("the line went away (%s) after %r" % (error, got))
                expect(chunk, "the line ended after %r" % got)
                got += chunk
        end = got.index(wanted.encode("latin-1")) + len(wanted)
        self.unread = got[end:]
        return got[:end].decode("latin-1")

    def close(self):
        os.close(self.fd)


def start(build, args, stdin):
    proc = subprocess.Popen([os.path.join(build, "pk232sim")] + args, stdin=stdin,
                            stdout=subprocess.PIPE, text=True)
    path = proc.stdout.readline().strip()
    expect(path.startswith("/dev/"), "pk232sim printed no device path: %r" % path)
    return proc, path


def stop(proc, sig=signal.SIGTERM):
    if proc.poll() is None:
        proc.send_signal(sig)
    try:
        return proc.wait(timeout=10)
    except subprocess.TimeoutExpired:
        proc.kill()
        proc.wait()
        raise AssertionError("pk232sim did not end on signal %d" % sig)


def case_input_ignored(build):
    """Without --control nothing on standard input stops it: a "quit" line and the end of input
    are not read, and it serves until SIGTERM (exit 143) or SIGINT (exit 130)."""
    for sig, code in ((signal.SIGTERM, 143), (signal.SIGINT, 130)):
        proc, path = start(build, ["--state", "power-on"], subprocess.PIPE)
        try:
            proc.stdin.write("quit\nstate\n")
            proc.stdin.close()
            line = Line(path)
            line.send("*")
            line.read_until("cmd:")
            line.send("MYCALL\r")
            line.read_until("MYCALL\r\n")
            expect("PK232" in line.read_until("cmd:"), "MYCALL not answered")
            expect(proc.poll() is None, "pk232sim ended on its own")
            line.close()
        finally:
            status = stop(proc, sig)
        expect(status == code, "exit %d after signal %d, not %d" % (status, sig, code))
        rest = proc.stdout.read()
        expect(rest == "", "it answered its standard input: %r" % rest)


def case_input_null(build):
    """Standard input at /dev/null, as in a background job or a service: it keeps serving."""
    with open(os.devnull) as null:
        proc, path = start(build, ["--state", "command"], null)
    try:
        line = Line(path)
        line.send("\r")
        line.read_until("cmd:")
        expect(proc.poll() is None, "pk232sim ended on its own")
        line.close()
    finally:
        status = stop(proc)
    expect(status == 143, "exit %d after SIGTERM" % status)


def case_control(build):
    """With --control each line is a command answered by one line; "quit" ends it with 0, and so
    does the end of standard input."""
    proc, path = start(build, ["--control", "--state", "host"], subprocess.PIPE)
    try:
        for command, answer in (("state", "host"), ("get MN", "4"), ("bogus", "? unknown command"),
                                ("quit", "ok")):
            proc.stdin.write(command + "\n")
            proc.stdin.flush()
            got = proc.stdout.readline().strip()
            expect(got.startswith(answer), "%r answered %r, not %r" % (command, got, answer))
        status = proc.wait(timeout=10)
        expect(status == 0, "exit %d after quit" % status)
    finally:
        if proc.poll() is None:
            stop(proc)
    proc, path = start(build, ["--control"], subprocess.PIPE)
    proc.stdin.close()
    try:
        status = proc.wait(timeout=10)
    finally:
        if proc.poll() is None:
            stop(proc)
    expect(status == 0, "exit %d at the end of input" % status)


def case_help(build):
    """--help shows the options and the background example."""
    out = subprocess.run([os.path.join(build, "pk232sim"), "--help"], capture_output=True,
                         text=True, timeout=10)
    expect(out.returncode == 0, "--help exited %d" % out.returncode)
    for text in ("--control", "--state", "pk232sim --state host &"):
        expect(text in out.stdout, "--help does not mention %s" % text)
    bad = subprocess.run([os.path.join(build, "pk232sim"), "--bogus"], capture_output=True,
                         text=True, timeout=10)
    expect(bad.returncode == 2 and "--bogus" in bad.stderr, "an unknown option: %r" % (bad,))


CASES = {
    "input_ignored": case_input_ignored,
    "input_null": case_input_null,
    "control": case_control,
    "help": case_help,
}


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--build", required=True)
    parser.add_argument("--case", required=True, choices=sorted(CASES))
    args = parser.parse_args()
    try:
        CASES[args.case](args.build)
    except AssertionError as error:
        print("FAIL: %s" % error)
        return 1
    print("ok")
    return 0


if __name__ == "__main__":
    sys.exit(main())
