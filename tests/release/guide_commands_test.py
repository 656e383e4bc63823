#!/usr/bin/env python3
"""Follows the user guide's commands as a user of the package would: packs the
package, unpacks it into an empty folder and runs, in that folder and in the order
the guide gives them, every command the guide shows to run, with the packaged
plughost.exe under Wine.

The guide marks what to run in two ways:

- a fenced code block whose info string is `cmd`: each line is a command that
  succeeds (exit status 0);
- a row of the table in the section "Messages" whose second cell is a command in
  a code span: it fails with the exit status of the row's last cell, and prints
  the row's third cell (a code span) as its one line on standard error.

Any other `plughost.exe ...` with arguments in the guide (in a code span or a
code block; `plughost.exe blur` alone names a command) must be one of those
commands, or a form with a placeholder in capitals (INPUT, R) that is not meant
to be run as written.

    guide_commands_test.py --guide GUIDE --run WINE_RUN -- MAKE_DIST_COMMAND...
"""
import argparse
import os
import re
import shlex
import subprocess
import sys
import tempfile

from release_checks import command_after_dashes, finish, unpacked_package

PROGRAM = "plughost.exe"
PATIENCE = 600  # seconds for one command; only ends a hung run
PLACEHOLDER = re.compile(r"\b[A-Z][A-Z0-9]*\b")
# What a command prompt would read otherwise than as plain words.
SHELL_SIGNS = re.compile(r"[<>|&^%\"'`]")


def steps(guide):
    """[(line number, command, expected status, expected message or None)] in the guide's order."""
    found, fence, in_messages = [], None, False
    for number, line in enumerate(guide.splitlines(), 1):
        if fence is not None:
            if line.strip() == "```":
                fence = None
            elif fence == "cmd" and line.strip():
                found.append((number, line.strip(), 0, None))
            continue
        opening = re.match(r"^```\s*(\S*)\s*$", line)
        if opening:
            fence = opening.group(1)
            continue
        if line.startswith("## "):
            in_messages = line[3:].strip() == "Messages"
        cells = [cell.strip() for cell in line.strip().strip("|").split("|")] if line.startswith("|") else []
        if in_messages and len(cells) >= 4:
            command = re.fullmatch(r"`([^`]+)`", cells[1])
            message = re.fullmatch(r"`([^`]+)`", cells[2])
            if command and command.group(1).startswith(PROGRAM + " "):
                if not message or not cells[-1].isdigit():
                    sys.exit(f"FAIL: guide line {number}: a message row needs the message in code and an exit status")
                found.append((number, command.group(1), int(cells[-1]), message.group(1)))
    return found


def shown_commands(guide):
    """(line number, text) of every plughost.exe command shown in a code span or code block."""
    shown = []
    for number, line in enumerate(guide.splitlines(), 1):
        for span in re.findall(r"`([^`]+)`", line):
            if span.startswith(PROGRAM + " ") and len(span.split()) > 2:
                shown.append((number, span))
        stripped = line.strip()
        if stripped.startswith(PROGRAM + " ") and "`" not in stripped:
            shown.append((number, stripped))
    return shown


def run(wine_run, folder, command):
    words = shlex.split(command)
    return subprocess.run([os.path.abspath(wine_run)] + words, cwd=folder, capture_output=True, text=True, timeout=PATIENCE,
                          stdin=subprocess.DEVNULL)


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--guide", required=True)
    parser.add_argument("--run", required=True)
    parser.add_argument("command", nargs=argparse.REMAINDER)
    args = parser.parse_args()
    make_dist = command_after_dashes(args.command)
    with open(args.guide, encoding="utf-8") as f:
        guide = f.read()

    problems = []
    to_run = steps(guide)
    if not to_run:
        sys.exit(f"FAIL: {args.guide} marks no command to run")
    run_texts = {command for _, command, _, _ in to_run}
    for number, text in shown_commands(guide):
        if text not in run_texts and not PLACEHOLDER.search(text[len(PROGRAM):]):
            problems.append(f"guide line {number}: `{text}` is shown but not marked to run (nor a form with a "
                            "placeholder in capitals)")
    for number, command, _, _ in to_run:
        if not command.startswith(PROGRAM + " ") or SHELL_SIGNS.search(command):
            problems.append(f"guide line {number}: `{command}` is not a plain {PROGRAM} command")
    if problems:
        finish(problems, "")

    with tempfile.TemporaryDirectory() as out:
        folder = unpacked_package(make_dist, out)
        for number, command, status, message in to_run:
            result = run(args.run, folder, command)
            said = result.stderr.strip()
            if result.returncode != status:
                problems.append(f"guide line {number}: `{command}` exited {result.returncode}, not {status}"
                                f"{': ' + said if said else ''}")
            elif message is not None and said != message:
                problems.append(f"guide line {number}: `{command}` said\n    {said}\n  the guide says\n    {message}")
            else:
                print(f"ok: line {number}: {command} (exit status {status})")
    finish(problems, f"{len(to_run)} commands of the guide run as written, in order, in the unpacked package")


if __name__ == "__main__":
    main()
