#!/usr/bin/env python3
"""Checks each packaged DLL (and program) as it ships, read on the build machine
with binutils:

- a DLL exports exactly one name, REALPluginMain, and imports from the system
  DLLs KERNEL32, GDI32 and msvcrt only;
- it has no debug sections, and its debug link names NAME.dll.debug beside it,
  whose checksum the link carries;
- its version resource carries the project's version in the fixed file and
  product version numbers and in FileVersion and ProductVersion, its own name in
  ProductName, InternalName and OriginalFilename, and a FileDescription.

    check_packaged_dlls.py --version 1.0.0 --objdump OBJDUMP --windres WINDRES FILE...

Prints one line per failed check and exits 1 if there is any.
"""
import argparse
import os
import re
import subprocess
import sys
import zlib

SYSTEM_DLLS = {"kernel32.dll", "gdi32.dll", "msvcrt.dll"}


def run(*command):
    return subprocess.run(command, check=True, capture_output=True, text=True).stdout


def exports(objdump, dll):
    names, in_table = [], False
    for line in run(objdump, "-p", dll).splitlines():
        if "[Ordinal/Name Pointer] Table" in line:
            in_table = True
        elif in_table and not line.strip():
            in_table = False
        elif in_table:
            names.append(line.split()[-1])
    return names


def imports(objdump, dll):
    return [line.split(":", 1)[1].strip() for line in run(objdump, "-p", dll).splitlines()
            if line.strip().startswith("DLL Name:")]


def sections(objdump, dll):
    return [m.group(1) for m in re.finditer(r"^\s*\d+\s+(\S+)\s", run(objdump, "-h", dll), re.M)]


def debug_link(objdump, dll):
    """(file name, CRC-32) stored in .gnu_debuglink: the name, NUL, padding to 4, the CRC."""
    dump = run(objdump, "-s", "-j", ".gnu_debuglink", dll)
    data = bytearray()
    for line in dump.splitlines():
        m = re.match(r"^ [0-9a-f]{4,} ((?:[0-9a-f]{1,8} ){1,4})", line)
        if m:
            data += bytes.fromhex(m.group(1).replace(" ", ""))
    end = data.index(0)
    crc_at = (end + 4) & ~3
    return data[:end].decode(), int.from_bytes(data[crc_at:crc_at + 4], "little")


def version_resource(windres, dll):
    rc = run(windres, "-i", dll, "-O", "rc")
    fixed = {m.group(1): tuple(int(p) for p in m.group(2).split(","))
             for m in re.finditer(r"^\s*(FILEVERSION|PRODUCTVERSION)\s+([\d, ]+)$", rc, re.M)}
    strings = dict(re.findall(r'VALUE "(\w+)", "([^"]*)"', rc))
    return fixed, strings


def check(dll, version, objdump, windres):
    problems = []
    name = os.path.basename(dll)
    base = os.path.splitext(name)[0]

    if name.endswith(".dll"):
        found = exports(objdump, dll)
        if found != ["REALPluginMain"]:
            problems.append(f"exports {found}, not REALPluginMain alone")
        foreign = [d for d in imports(objdump, dll) if d.lower() not in SYSTEM_DLLS]
        if foreign:
            problems.append(f"imports from {foreign}, beyond the system DLLs")

    names = sections(objdump, dll)
    debug = [s for s in names if s.startswith(".debug") or s.startswith(".zdebug")]
    if debug:
        problems.append(f"has debug sections {debug}")
    if ".gnu_debuglink" not in names:
        problems.append("has no debug link")
    else:
        linked, crc = debug_link(objdump, dll)
        debug_file = os.path.join(os.path.dirname(dll), linked)
        if linked != name + ".debug":
            problems.append(f"links debug file {linked}, not {name}.debug")
        elif not os.path.isfile(debug_file):
            problems.append(f"links {linked}, which is not beside it")
        else:
            with open(debug_file, "rb") as f:
                if zlib.crc32(f.read()) != crc:
                    problems.append(f"links {linked}, whose checksum is not the one the link carries")
            if ".debug_info" not in sections(objdump, debug_file):
                problems.append(f"{linked} holds no debug information")

    fixed, strings = version_resource(windres, dll)
    numbers = tuple(int(p) for p in version.split(".")) + (0,)
    for field in ("FILEVERSION", "PRODUCTVERSION"):
        if fixed.get(field) != numbers:
            problems.append(f"{field} is {fixed.get(field)}, not {numbers}")
    expected = {"FileVersion": version, "ProductVersion": version, "ProductName": base,
                "InternalName": base, "OriginalFilename": name}
    for key, value in expected.items():
        if strings.get(key) != value:
            problems.append(f"{key} is {strings.get(key)!r}, not {value!r}")
    if not strings.get("FileDescription"):
        problems.append("has no FileDescription")
    return problems


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--version", required=True)
    parser.add_argument("--objdump", required=True)
    parser.add_argument("--windres", required=True)
    parser.add_argument("dlls", nargs="+")
    args = parser.parse_args()
    failed = False
    for dll in args.dlls:
        problems = check(dll, args.version, args.objdump, args.windres)
        for problem in problems:
            print(f"FAIL: {dll} {problem}")
        if not problems:
            print(f"ok: {dll}")
        failed = failed or bool(problems)
    sys.exit(1 if failed else 0)


if __name__ == "__main__":
    main()
