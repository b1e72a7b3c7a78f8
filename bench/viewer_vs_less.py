#!/usr/bin/env python3
"""The file viewer against less on the same large capture-like file, in the same run.

    bench/viewer_vs_less.py [--build DIR] [--mb N] [--file PATH] [--runs N]

Makes (once) a capture-like file of N MB (default 100) of packet monitor lines with CR LF line
ends, some longer than a screen line, with one line holding NEEDLE near the end. Then, --runs
times each (default 3, the best run counts):
  - the viewer (bench_viewer_headless, the real viewer code on the headless page): time from
    ViewFile to the first page, to the last page after End, and, after Home, to the search hit;
  - less in an 80x25 pseudo-terminal (TERM=xterm, no LESSOPEN): time from its start until the
    first line is on the terminal, from G until the last line is, and from g and /NEEDLE until
    the line found is;
and the peak resident memory (VmHWM) of each process. Prints the figures and the ratios.
"""

import argparse
import fcntl
import os
import pty
import random
import select
import struct
import subprocess
import sys
import termios
import time

NEEDLE = "QRZNEEDLE"


def make_file(path, mb):
    if os.path.exists(path) and os.path.getsize(path) >= mb * 1000000:
        return
    rng = random.Random(232)
    calls = ["DL1ABC", "KB6SIM", "G4XYZ", "W1AW", "OH2BH", "VK2ABC", "JA1XYZ", "N0CALL"]
    words = "the quick brown fox jumps over lazy dog cq de qth rst name wx rig ant pwr".split()
    target = mb * 1000000
    with open(path + ".tmp", "wb") as out:
        n = 0
        size = 0
        needle_at = int(target * 0.99)
        placed = False
        while size < target:
            n += 1
            text = " ".join(rng.choice(words) for _ in range(rng.randint(2, 30)))
            line = "%08d %s-%d>%s,WIDE2-2 <UI C>: %s" % (
                n, rng.choice(calls), rng.randint(0, 15), rng.choice(calls), text)
            if not placed and size >= needle_at:
                line = "%08d %s here at the end" % (n, NEEDLE)
                placed = True
            data = (line + "\r\n").encode()
            out.write(data)
            size += len(data)
        last = "%08d LAST LINE OF THE CAPTURE" % (n + 1)
        out.write((last + "\r\n").encode())
    os.rename(path + ".tmp", path)


def hwm_kb(pid):
    with open("/proc/%d/status" % pid) as status:
        for line in status:
            if line.startswith("VmHWM:"):
                return int(line.split()[1])
    return -1


def run_viewer(build, path):
    out = subprocess.run([os.path.join(build, "bench", "bench_viewer_headless"), path, NEEDLE,
                          "%s LAST LINE" % last_line_number(path)],
                         capture_output=True, text=True, check=True).stdout.split()
    first, end, search = float(out[0]), float(out[1]), float(out[2])
    hwm_before, hwm_after, lines, index_bytes = int(out[3]), int(out[4]), int(out[5]), int(out[6])
    return {"first": first, "end": end, "search": search, "hwm": hwm_after,
            "hwm_before": hwm_before, "lines": lines, "index": index_bytes}


def last_line_number(path):
    with open(path, "rb") as f:
        f.seek(-200, os.SEEK_END)
        tail = f.read().decode().strip().split("\r\n")[-1]
    return tail.split()[0]


class Less:
    def __init__(self, path):
        self.pid, self.fd = pty.fork()
        if self.pid == 0:
            env = dict(os.environ, TERM="xterm", LESSOPEN="", LESSCLOSE="", LESS="",
                       LINES="25", COLUMNS="80")
            os.execvpe("less", ["less", path], env)
        fcntl.ioctl(self.fd, termios.TIOCSWINSZ, struct.pack("HHHH", 25, 80, 0, 0))
        self.seen = b""

    def wait_for(self, text, timeout=120):
        want = text.encode()
        deadline = time.monotonic() + timeout
        while want not in self.seen:
            left = deadline - time.monotonic()
            if left <= 0:
                raise RuntimeError("less never showed %r" % text)
            ready, _, _ = select.select([self.fd], [], [], left)
            if ready:
                self.seen += os.read(self.fd, 65536)
        return time.monotonic()

    def send(self, keys):
        self.seen = b""
        os.write(self.fd, keys.encode())
        return time.monotonic()

    def close(self):
        hwm = hwm_kb(self.pid)
        os.write(self.fd, b"q")
        os.waitpid(self.pid, 0)
        os.close(self.fd)
        return hwm


def run_less(path):
    last = last_line_number(path)
    start = time.monotonic()
    less = Less(path)
    first = less.wait_for("00000001 ") - start
    sent = less.send("G")
    end = less.wait_for("%s LAST LINE" % last) - sent
    less.send("g")
    less.wait_for("00000001 ")
    sent = less.send("/" + NEEDLE + "\r")
    search = less.wait_for("here at the end") - sent
    hwm = less.close()
    return {"first": first * 1000, "end": end * 1000, "search": search * 1000, "hwm": hwm}


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--build", default="build")
    parser.add_argument("--mb", type=int, default=100)
    parser.add_argument("--file", default="/tmp/vorlane-bench-capture.log")
    parser.add_argument("--runs", type=int, default=3)
    args = parser.parse_args()
    make_file(args.file, args.mb)
    size = os.path.getsize(args.file)
    with open(args.file, "rb") as f:  # into the page cache for both
        while f.read(1 << 24):
            pass
    viewer = [run_viewer(args.build, args.file) for _ in range(args.runs)]
    less = [run_less(args.file) for _ in range(args.runs)]
    best = lambda runs, key: min(r[key] for r in runs)
    v = viewer[0]
    print("file: %s, %.1f MB, %d screen lines" % (args.file, size / 1e6, v["lines"]))
    print("%-22s %12s %12s %8s" % ("", "viewer", "less", "ratio"))
    for key, label in (("first", "first page (ms)"), ("end", "last page, End (ms)"),
                       ("search", "search hit (ms)")):
        vb, lb = best(viewer, key), best(less, key)
        print("%-22s %12.2f %12.2f %8.2f" % (label, vb, lb, vb / lb if lb else float("nan")))
    vh, lh = best(viewer, "hwm"), best(less, "hwm")
    print("%-22s %12d %12d %8.2f" % ("peak memory (KB)", vh, lh, vh / lh))
    grown = v["hwm"] - v["hwm_before"]
    print("viewer: peak memory grew by %d KB while viewing: %.2f bytes a screen line "
          "(the index itself %d KB, %.2f bytes a screen line)"
          % (grown, grown * 1024.0 / v["lines"], v["index"] // 1024, v["index"] / v["lines"]))


if __name__ == "__main__":
    sys.exit(main())
