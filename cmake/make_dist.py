#!/usr/bin/env python3
"""Writes the package: NAME.zip with the given files and SHA256SUMS of them, and
NAME-debug.zip with the debug files, both under one folder NAME inside.

    make_dist.py --name NAME --out DIR --changes CHANGES --version V
                 --files FILE... --debug-files FILE...
                 [--page GUIDE.md TEMPLATE --pandoc PANDOC]

--page also packs GUIDE.html beside GUIDE.md (which must be among --files): one
self-contained page, converted by pandoc with TEMPLATE, the pictures it shows
embedded as data: URIs (pandoc's --self-contained), its styles inline in the
template, no script, nothing fetched from a network.

The archives are reproducible: entries in sorted order, every entry with the same
time stamp (SOURCE_DATE_EPOCH if set, else the time of the last commit, else
1980-01-01), the same permissions and no extra fields, so that the same files give
the same bytes whenever and wherever they are packed. Refuses to pack when CHANGES
has no entry for the version. Prints the path of each archive written.
"""
import argparse
import hashlib
import os
import subprocess
import sys
import time
import zipfile


def stamp(source_dir):
    """The time stamp of every entry, as zip's (year, month, day, h, m, s) in UTC."""
    epoch = os.environ.get("SOURCE_DATE_EPOCH")
    if epoch is None:
        try:
            epoch = subprocess.run(["git", "-C", source_dir, "log", "-1", "--format=%ct"], check=True,
                                   capture_output=True, text=True).stdout.strip()
        except (OSError, subprocess.CalledProcessError):
            epoch = ""
    # Zip cannot tell times before 1980.
    seconds = max(int(epoch) if epoch else 0, 315532800)
    return time.gmtime(seconds)[:6]


def write_zip(path, folder, entries, date_time):
    """entries: (name inside the folder, bytes). Written to a temporary name first."""
    temporary = path + ".part"
    with zipfile.ZipFile(temporary, "w") as archive:
        for name, data in sorted(entries):
            info = zipfile.ZipInfo(folder + "/" + name, date_time)
            info.create_system = 3  # Unix, so that the permissions below are read
            info.external_attr = 0o644 << 16
            info.compress_type = zipfile.ZIP_DEFLATED
            archive.writestr(info, data, compresslevel=9)
    os.replace(temporary, path)


def read_all(paths):
    entries = {}
    for path in paths:
        name = os.path.basename(path)
        if name in entries:
            sys.exit(f"make_dist: two files named {name}")
        with open(path, "rb") as f:
            entries[name] = f.read()
    return entries


def page(pandoc, markdown, template):
    """The guide as one HTML page: pandoc reads the Markdown as GitHub writes it and
    embeds every picture it names, found beside the Markdown."""
    with open(markdown, encoding="utf-8") as f:
        first = f.readline()
    if not first.startswith("# "):
        sys.exit(f"make_dist: {markdown} does not start with a '# ' title")
    folder = os.path.dirname(os.path.abspath(markdown))
    command = [pandoc, "--from", "gfm", "--to", "html5", "--standalone", "--self-contained", "--no-highlight",
               "--template", os.path.abspath(template), "--resource-path", folder,
               "--metadata", "pagetitle=" + first[2:].strip(), os.path.abspath(markdown)]
    # The pictures are read from the guide's folder, and nothing else is consulted.
    run = subprocess.run(command, cwd=folder, capture_output=True, env={"PATH": os.environ.get("PATH", ""), "LANG": "C.UTF-8"})
    if run.returncode != 0 or run.stderr.strip():
        sys.exit(f"make_dist: pandoc could not convert {markdown}: {run.stderr.decode(errors='replace').strip()}")
    return run.stdout


def sums(entries):
    return "".join(f"{hashlib.sha256(data).hexdigest()}  {name}\n" for name, data in sorted(entries.items()))


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--name", required=True)
    parser.add_argument("--out", required=True)
    parser.add_argument("--version", required=True)
    parser.add_argument("--changes", required=True)
    parser.add_argument("--files", nargs="+", required=True)
    parser.add_argument("--debug-files", nargs="+", required=True)
    parser.add_argument("--page", nargs=2, metavar=("GUIDE", "TEMPLATE"))
    parser.add_argument("--pandoc", default="pandoc")
    args = parser.parse_args()

    with open(args.changes, encoding="utf-8") as f:
        headings = [line.split() for line in f if line.startswith("## ")]
    if not any(len(words) > 1 and words[1] == args.version for words in headings):
        sys.exit(f"make_dist: {args.changes} has no entry '## {args.version}' for this version")

    date_time = stamp(os.path.dirname(os.path.abspath(args.changes)))
    os.makedirs(args.out, exist_ok=True)
    for suffix, paths in (("", args.files + [args.changes]), ("-debug", args.debug_files)):
        entries = read_all(paths)
        if suffix == "" and args.page:
            markdown, template = args.page
            if os.path.basename(markdown) not in entries:
                sys.exit(f"make_dist: the page's source {markdown} is not among the packed files")
            entries[os.path.splitext(os.path.basename(markdown))[0] + ".html"] = page(args.pandoc, markdown, template)
        entries["SHA256SUMS"] = sums(entries).encode()
        path = os.path.join(args.out, args.name + suffix + ".zip")
        write_zip(path, args.name + suffix, entries.items(), date_time)
        print(path)


if __name__ == "__main__":
    main()
