#!/usr/bin/env python3
"""The package archive: packed twice from the same files (two seconds apart, so
that any use of the clock would show) it is the same bytes; every entry lies in
the one folder named like the archive, with the same time stamp; SHA256SUMS lists
every other entry once, with its digest; the DLLs inside are the staged files
the tests ran; and user-guide.html lies beside user-guide.md, self-contained: no
script, every src and href a data: URI or a place in the page, and each picture
the Markdown names embedded with the bytes of that file in the package.

    archive_test.py --staged DLL... -- MAKE_DIST_COMMAND...

MAKE_DIST_COMMAND is make_dist.py with its arguments except --out.
"""
import argparse
import base64
import hashlib
import html.parser
import os
import re
import subprocess
import sys
import tempfile
import time
import zipfile


def pack(command, out):
    written = subprocess.run(command + ["--out", out], check=True, capture_output=True, text=True).stdout.split()
    if len(written) != 2:
        sys.exit(f"FAIL: make_dist wrote {written}, not a package and a debug archive")
    return written


def check_archive(path, problems):
    folder = os.path.basename(path)[:-len(".zip")]
    with zipfile.ZipFile(path) as archive:
        infos = archive.infolist()
        names = [info.filename for info in infos]
        if names != sorted(names):
            problems.append(f"{path}: entries not in sorted order: {names}")
        for info in infos:
            if not info.filename.startswith(folder + "/"):
                problems.append(f"{path}: {info.filename} lies outside {folder}/")
        if len({info.date_time for info in infos}) != 1:
            problems.append(f"{path}: entries carry different time stamps")
        contents = {name.split("/", 1)[1]: archive.read(name) for name in names}
    listed = {}
    for line in contents.pop("SHA256SUMS", b"").decode().splitlines():
        digest, name = line.split("  ", 1)
        if name in listed:
            problems.append(f"{path}: SHA256SUMS lists {name} twice")
        listed[name] = digest
    if sorted(listed) != sorted(contents):
        problems.append(f"{path}: SHA256SUMS lists {sorted(listed)}, the archive holds {sorted(contents)}")
    for name, data in contents.items():
        if name in listed and hashlib.sha256(data).hexdigest() != listed[name]:
            problems.append(f"{path}: SHA256SUMS has the wrong digest for {name}")
    return contents


class PageReferences(html.parser.HTMLParser):
    def __init__(self):
        super().__init__()
        self.scripts, self.references, self.images = 0, [], []

    def handle_starttag(self, tag, attrs):
        self.scripts += tag == "script"
        for name, value in attrs:
            if name in ("src", "href", "srcset", "poster", "data", "action") or name.startswith("on"):
                self.references.append((tag, name, value or ""))
            if tag == "img" and name == "src":
                self.images.append(value or "")


def check_page(contents, problems):
    page, markdown = contents.get("user-guide.html"), contents.get("user-guide.md")
    if page is None or markdown is None:
        problems.append("the package lacks user-guide.html or user-guide.md")
        return
    text = page.decode("utf-8")
    parsed = PageReferences()
    parsed.feed(text)
    if parsed.scripts:
        problems.append(f"user-guide.html has {parsed.scripts} script element(s)")
    for tag, name, value in parsed.references:
        if name.startswith("on"):
            problems.append(f"user-guide.html: <{tag}> has a script in {name}")
        elif not (value.startswith("#") or value.startswith("data:")):
            problems.append(f"user-guide.html: <{tag} {name}> refers to {value}, outside the page")
    for url in re.findall(r"url\(\s*['\"]?([^'\")]*)", text):
        if not url.startswith("data:"):
            problems.append(f"user-guide.html: a style refers to {url}, outside the page")
    pictures = re.findall(r"!\[[^\]]*\]\(([^)\s]+)\)", markdown.decode("utf-8"))
    embedded = [base64.b64decode(src.split(",", 1)[1]) if src.startswith("data:image/png;base64,") else None
                for src in parsed.images]
    if len(embedded) != len(pictures):
        problems.append(f"user-guide.html shows {len(embedded)} pictures, user-guide.md names {len(pictures)}")
    for name, data in zip(pictures, embedded):
        if data != contents.get(name):
            problems.append(f"user-guide.html does not embed {name} as the package holds it")


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--staged", nargs="+", required=True)
    parser.add_argument("command", nargs=argparse.REMAINDER)
    args = parser.parse_args()
    command = args.command[1:] if args.command[:1] == ["--"] else args.command

    problems = []
    with tempfile.TemporaryDirectory() as first, tempfile.TemporaryDirectory() as second:
        packed = pack(command, first)
        time.sleep(2)
        again = pack(command, second)
        for one, other in zip(packed, again):
            with open(one, "rb") as a, open(other, "rb") as b:
                if a.read() != b.read():
                    problems.append(f"{os.path.basename(one)} differs between two packings of the same files")
        package = check_archive(packed[0], problems)
        check_page(package, problems)
        check_archive(packed[1], problems)
        for dll in args.staged:
            with open(dll, "rb") as f:
                if package.get(os.path.basename(dll)) != f.read():
                    problems.append(f"the package's {os.path.basename(dll)} is not the staged {dll}")
    for problem in problems:
        print("FAIL:", problem)
    if not problems:
        print("ok:", ", ".join(os.path.basename(p) for p in packed))
    sys.exit(1 if problems else 0)


if __name__ == "__main__":
    main()
