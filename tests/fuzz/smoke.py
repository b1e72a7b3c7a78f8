#!/usr/bin/env python3
"""A short run of one fuzz target on its seeds: it fails when the target crashes, leaks, hangs on
an input or finds a fault within the time given.

Arguments: the target program, its name (fuzz_receive is "receive") and the seconds to run. The
seeds are tests/fuzz/seeds/<name> (fuzz_incoming takes the receive seeds); the dictionary and the
longest input come from <name>.options or, failing that, <name>.dict beside this script. What the
run adds to the corpus, and any crashing input, goes to a temporary directory, never to the
seeds."""
import configparser
import os
import subprocess
import sys
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))
# Targets that read what another target reads, and take its seeds and options.
SHARES = {"incoming": "receive"}
# The longest one input may take, in seconds, before the run counts as a hang.
INPUT_TIMEOUT_S = 10


def options_for(name):
    """The libFuzzer flags of <name>.options ([libfuzzer] dict, max_len), else <name>.dict."""
    flags = []
    path = os.path.join(HERE, name + ".options")
    if os.path.exists(path):
        parser = configparser.ConfigParser()
        parser.read(path)
        for key, value in parser.items("libfuzzer") if parser.has_section("libfuzzer") else []:
            if key == "dict":
                value = os.path.join(HERE, value)
            flags.append("-%s=%s" % (key, value))
    elif os.path.exists(os.path.join(HERE, name + ".dict")):
        flags.append("-dict=" + os.path.join(HERE, name + ".dict"))
    return flags


def main():
    target, name, seconds = os.path.abspath(sys.argv[1]), sys.argv[2], int(sys.argv[3])
    source = SHARES.get(name, name)
    seeds = os.path.join(HERE, "seeds", source)
    if not os.path.isdir(seeds) or not os.listdir(seeds):
        print("no seeds for %s in %s" % (name, seeds))
        return 1
    with tempfile.TemporaryDirectory(prefix="vorlane-fuzz-%s-" % name) as work:
        corpus = os.path.join(work, "corpus")
        os.mkdir(corpus)
        command = [target, "-max_total_time=%d" % seconds, "-timeout=%d" % INPUT_TIMEOUT_S,
                   "-artifact_prefix=%s/" % work, "-print_final_stats=1"] + \
            options_for(source) + [corpus, seeds]
        print(" ".join(command))
        sys.stdout.flush()
        result = subprocess.run(command, cwd=work)
        if result.returncode != 0:
            for artifact in sorted(os.listdir(work)):
                if artifact != "corpus":
                    with open(os.path.join(work, artifact), "rb") as f:
                        print("%s: %r" % (artifact, f.read()[:400]))
        return result.returncode


if __name__ == "__main__":
    sys.exit(main())
