#!/usr/bin/env python3
"""pk232sim as a program: what it does with its standard input, and how it ends.

Each case starts build/pk232sim, opens the pseudo-terminal it prints and talks to the controller
on it, as a serial terminal would.
"""

import argparse
import os
import select
import signal
import socket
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


def case_signal_at_once(build):
    """A signal sent the moment the path (or port) is printed still runs the orderly stop."""
    for args in ([], ["--listen", "0"]):
        for _ in range(10):
            proc = subprocess.Popen([os.path.join(build, "pk232sim")] + args,
                                    stdin=subprocess.DEVNULL, stdout=subprocess.PIPE,
                                    stderr=subprocess.DEVNULL, text=True)
            where = proc.stdout.readline().strip()
            expect(where != "", "pk232sim printed nothing")
            status = stop(proc)
            expect(status == 143, "%s: exit %d after SIGTERM at once" % (args, status))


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
    for text in ("--control", "--state", "--listen", "pk232sim --state host &"):
        expect(text in out.stdout, "--help does not mention %s" % text)
    bad = subprocess.run([os.path.join(build, "pk232sim"), "--bogus"], capture_output=True,
                         text=True, timeout=10)
    expect(bad.returncode == 2 and "--bogus" in bad.stderr, "an unknown option: %r" % (bad,))


class Client:
    """A TCP client of pk232sim --listen."""

    def __init__(self, port):
        self.sock = socket.create_connection(("localhost", port), timeout=10)
        self.unread = b""

    def send(self, data):
        self.sock.sendall(data)

    def read_until(self, wanted, timeout=10):
        got = self.unread
        deadline = time.time() + timeout
        while wanted not in got:
            left = deadline - time.time()
            expect(left > 0, "waited for %r, got %r" % (wanted, got))
            self.sock.settimeout(left)
            try:
                chunk = self.sock.recv(4096)
            except socket.timeout:
                continue
            expect(chunk, "the connection ended after %r" % got)
            got += chunk
        end = got.index(wanted) + len(wanted)
        self.unread = got[end:]
        return got[:end]

    def ended(self, timeout=10):
        """True when the server closes the connection without a word."""
        self.sock.settimeout(timeout)
        try:
            return self.sock.recv(1) == b""
        except ConnectionResetError:
            return True

    def close(self):
        self.sock.close()


def start_listening(build, args):
    proc = subprocess.Popen([os.path.join(build, "pk232sim"), "--listen", "0"] + args,
                            stdin=subprocess.DEVNULL, stdout=subprocess.PIPE,
                            stderr=subprocess.DEVNULL, text=True)
    where = proc.stdout.readline().strip()
    expect(where.startswith("tcp:localhost:"), "pk232sim printed no port: %r" % where)
    return proc, int(where.rsplit(":", 1)[1])


IAC, SB, SE, WILL, DO = 255, 250, 240, 251, 253
COM_PORT = 44


def case_listen_raw(build):
    """Raw TCP: the controller as on a serial line, one client at a time, kept between them."""
    proc, port = start_listening(build, ["--state", "power-on"])
    try:
        first = Client(port)
        first.send(b"*")
        expect(first.read_until(b"cmd:").startswith(b"P"), "no sign-on")
        second = Client(port)
        expect(second.ended(), "a second client was served beside the first")
        second.close()
        first.send(b"MYCALL KD9SIM\r")
        first.read_until(b"MYCALL was PK232\r\ncmd:")
        first.close()
        # The next client finds the same controller, still at its command line. (Should the
        # server see the new client before the old one's end, it closes it: try again.)
        for attempt in range(5):
            third = Client(port)
            try:
                third.send(b"MY\r")
                third.read_until(b"MYCALL   KD9SIM\r\ncmd:")
                break
            except (AssertionError, OSError):
                expect(attempt < 4, "no later client was served")
                time.sleep(0.2)
            finally:
                third.close()
    finally:
        status = stop(proc)
    expect(status == 143, "exit %d after SIGTERM" % status)


def case_listen_telnet(build):
    """Telnet with COM-PORT-OPTION: negotiation, SET-BAUDRATE, BREAK, IAC doubled in data."""
    proc, port = start_listening(build, ["--state", "command"])
    try:
        c = Client(port)
        c.send(bytes([IAC, WILL, COM_PORT]))
        c.read_until(bytes([IAC, DO, COM_PORT]))
        c.send(bytes([IAC, SB, COM_PORT, 1, 0, 0, 0x04, 0xB0, IAC, SE]))
        c.read_until(bytes([IAC, SB, COM_PORT, 101, 0, 0, 0x04, 0xB0, IAC, SE]))
        c.send(b"AW 8")
        c.read_until(b"AW 8")
        # BREAK at the command line: the half-typed line goes, a fresh prompt comes.
        c.send(bytes([IAC, SB, COM_PORT, 5, 5, IAC, SE]))
        c.read_until(b"\r\ncmd:")
        c.read_until(bytes([IAC, SB, COM_PORT, 105, 5, IAC, SE]))
        c.send(bytes([IAC, SB, COM_PORT, 5, 6, IAC, SE]))
        c.read_until(bytes([IAC, SB, COM_PORT, 105, 6, IAC, SE]))
        c.send(b"AW\r")
        c.read_until(b"AWLEN    7\r\ncmd:")
        # A data byte 255 is doubled both ways: the command line echoes it.
        c.send(bytes([IAC, IAC]) + b"\r")
        c.read_until(bytes([IAC, IAC]) + b"\r\n?bad\r\ncmd:")
        c.close()
    finally:
        status = stop(proc)
    expect(status == 143, "exit %d after SIGTERM" % status)


def outside_address():
    """An address of this machine that is not a loopback one, or None."""
    probe = socket.socket(socket.AF_INET, socket.SOCK_DGRAM)
    try:
        probe.connect(("192.0.2.1", 9))  # nothing is sent: it only picks the outgoing address
        address = probe.getsockname()[0]
    except OSError:
        return None
    finally:
        probe.close()
    return None if address.startswith("127.") else address


def case_listen_loopback(build):
    """Without a host it listens on the loopback addresses only; with one, on that one."""
    proc, port = start_listening(build, ["--state", "command"])
    try:
        for family, address in ((socket.AF_INET, "127.0.0.1"), (socket.AF_INET6, "::1")):
            if family == socket.AF_INET6 and not socket.has_ipv6:
                continue
            c = socket.socket(family, socket.SOCK_STREAM)
            try:
                c.settimeout(10)
                try:
                    c.connect((address, port))
                except OSError as error:
                    if family == socket.AF_INET6:
                        continue  # no IPv6 loopback on this machine
                    raise AssertionError("%s refused: %s" % (address, error))
                c.sendall(b"\r")
                got = b""
                while b"cmd:" not in got:
                    chunk = c.recv(100)
                    expect(chunk, "%s: the connection ended" % address)
                    got += chunk
            finally:
                c.close()
        outside = outside_address()
        if outside is not None:
            c = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
            c.settimeout(10)
            try:
                c.connect((outside, port))
                raise AssertionError("served on %s, outside the loopback" % outside)
            except ConnectionRefusedError:
                pass
            finally:
                c.close()
    finally:
        stop(proc)
    proc = subprocess.Popen([os.path.join(build, "pk232sim"), "--listen", "127.0.0.1:0"],
                            stdin=subprocess.DEVNULL, stdout=subprocess.PIPE,
                            stderr=subprocess.DEVNULL, text=True)
    try:
        where = proc.stdout.readline().strip()
        expect(where.startswith("tcp:127.0.0.1:"), "printed %r" % where)
    finally:
        stop(proc)
    bad = subprocess.run([os.path.join(build, "pk232sim"), "--listen", ":4001"],
                         capture_output=True, text=True, timeout=10)
    expect(bad.returncode == 2, "an empty host: exit %d" % bad.returncode)


CASES = {
    "signal_at_once": case_signal_at_once,
    "listen_loopback": case_listen_loopback,
    "listen_raw": case_listen_raw,
    "listen_telnet": case_listen_telnet,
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
