#!/usr/bin/env python3
"""The manual page of a program against the program's own --help: the same options.

    man_options.py PROGRAM MANPAGE

Read generically from both sides: in the --help text, the options are the words starting with
"-" at the head of the lines that describe them (indented, an option first) and in the usage
line; in the manual page, the tags of the OPTIONS section (the line after each .TP) and the
SYNOPSIS. Each option of one must be in the other, and one that takes a value (a word after it)
takes one in both. Arguments that are not options (a device, a file) are not compared.
"""
import re
import subprocess
import sys

OPTION = re.compile(r"(?<![\w-])(--?[A-Za-z0-9][\w-]*)")


def help_options(program):
    text = subprocess.run([program, "--help"], capture_output=True, text=True, timeout=30,
                          check=True).stdout
    usage, described = set(), {}
    for line in text.splitlines():
        if line.startswith("usage:"):
            usage |= set(OPTION.findall(line))
            continue
        # An option's own line: a little indented, an option first; it may name a value.
        head = re.match(r"^ {1,6}(-[^ ].*?)(?: {2,}|$)", line)
        if not head:
            continue
        words = head.group(1)
        names = OPTION.findall(words)
        rest = OPTION.sub("", words).replace(",", " ").replace("|", " ").split()
        for name in names:
            described[name] = bool(rest)
    return usage, described


def roff_text(line):
    """A roff line as the words it shows: font escapes and quotes gone, \\- as -."""
    line = re.sub(r"^\.[A-Z]{1,2}\s*", "", line)
    line = line.replace("\\-", "-")
    line = re.sub(r"\\f[A-Z]", "", line)
    return line.replace('"', " ")


def man_options(path):
    with open(path) as f:
        lines = f.read().splitlines()
    section, synopsis, described = None, set(), {}
    for i, line in enumerate(lines):
        if line.startswith(".SH"):
            section = line[3:].strip().strip('"')
            continue
        if section == "SYNOPSIS":
            synopsis |= set(OPTION.findall(roff_text(line)))
        elif section == "OPTIONS" and line.startswith(".TP") and i + 1 < len(lines):
            tag = roff_text(lines[i + 1])
            names = OPTION.findall(tag)
            rest = OPTION.sub("", tag).replace(",", " ").replace("|", " ").split()
            for name in names:
                described[name] = bool(rest)
    return synopsis, described


def main():
    program, page = sys.argv[1], sys.argv[2]
    help_usage, help_described = help_options(program)
    man_synopsis, man_described = man_options(page)
    faults = []
    if not help_described:
        faults.append("--help describes no options")
    if not man_described:
        faults.append("the manual's OPTIONS section describes none")
    for name in sorted(set(help_described) - set(man_described)):
        faults.append("%s: in --help, not in the manual's OPTIONS" % name)
    for name in sorted(set(man_described) - set(help_described)):
        faults.append("%s: in the manual's OPTIONS, not in --help" % name)
    for name in sorted(set(help_described) & set(man_described)):
        if help_described[name] != man_described[name]:
            faults.append("%s: takes a value in one and not in the other" % name)
    for name in sorted(set(man_described) - man_synopsis):
        faults.append("%s: not in the manual's SYNOPSIS" % name)
    for name in sorted(man_synopsis - set(man_described)):
        faults.append("%s: in the manual's SYNOPSIS but not described" % name)
    for name in sorted(help_usage - set(help_described)):
        faults.append("%s: in the usage line but not described in --help" % name)
    for fault in faults:
        print("%s / %s: %s" % (program, page, fault))
    print("%d options compared: %s" % (len(man_described), " ".join(sorted(man_described))))
    return 1 if faults else 0


if __name__ == "__main__":
    sys.exit(main())
