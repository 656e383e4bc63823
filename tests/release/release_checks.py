"""What the release test scripts share: their command lines, the package unpacked
as a user unpacks it, and the report of their findings."""
import os
import subprocess
import sys
import zipfile


def command_after_dashes(remainder):
    """The command given after '--' (argparse.REMAINDER keeps the '--')."""
    return remainder[1:] if remainder[:1] == ["--"] else remainder


def unpacked_package(make_dist, out):
    """Packs the package with MAKE_DIST_COMMAND into OUT and unpacks it there; the
    folder that holds the package's files, and nothing else."""
    package = subprocess.run(make_dist + ["--out", out], check=True, capture_output=True,
                             text=True).stdout.split()[0]
    folder = os.path.join(out, "unpacked")
    with zipfile.ZipFile(package) as archive:
        archive.extractall(folder)
    return os.path.join(folder, os.path.basename(package)[:-len(".zip")])


def finish(problems, ok_line):
    """Prints each problem, or the one line of success, and exits 1 or 0."""
    for problem in problems:
        print("FAIL:", problem)
    if not problems:
        print("ok:", ok_line)
    sys.exit(1 if problems else 0)
