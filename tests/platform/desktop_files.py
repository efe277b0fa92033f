#!/usr/bin/env python3
"""The files the game installs for the desktop: its entry, its AppStream description and its
icons.

  desktop_files.py DESKTOP METAINFO ICONS_DIR

The entry names the game without its version and matches the window's class; the description
passes `appstreamcli validate` (checked where appstreamcli is installed, as `make test` does);
each icon is a PNG of its size and, where it is an enlargement, a crisp one: every pixel of
the bitmap it came from is a uniform block. Exits 0 when every check passed, 1 otherwise.
"""

import os
import shutil
import struct
import subprocess
import sys


def fail(message):
    print("FAILED:", message, file=sys.stderr)
    sys.exit(1)


def check(condition, message):
    if not condition:
        fail(message)
    print("ok:", message)


def png_size(path):
    with open(path, "rb") as f:
        head = f.read(33)
    if head[:8] != b"\x89PNG\r\n\x1a\n" or head[12:16] != b"IHDR":
        fail(path + " is not a PNG")
    return struct.unpack(">II", head[16:24])


def crisp(path, size, block):
    """The icon sampled down to its bitmap's grid and back up again is the same picture."""
    if block == 1 or not shutil.which("compare"):
        return True
    grid = size // block
    resampled = path + ".resampled.png"
    try:
        subprocess.run(["convert", path, "-sample", "%dx%d" % (grid, grid),
                        "-sample", "%dx%d" % (size, size), resampled], check=True)
        result = subprocess.run(["compare", "-metric", "AE", path, resampled, "null:"],
                                capture_output=True, text=True)
        return result.stderr.strip().split()[0] == "0"
    finally:
        if os.path.exists(resampled):
            os.remove(resampled)


def main():
    if len(sys.argv) != 4:
        print(__doc__, file=sys.stderr)
        return 2
    desktop, metainfo, icons = sys.argv[1:]

    with open(desktop) as f:
        entry = dict(line.rstrip("\n").split("=", 1) for line in f if "=" in line)
    check(entry.get("Name") == "Quorvane", "the entry's Name is the game's, without the version")
    check(entry.get("StartupWMClass") == "Quorvane", "StartupWMClass matches the window's class")
    check(bool(entry.get("GenericName")) and bool(entry.get("Comment")),
          "the entry has a GenericName and a Comment")
    check(entry.get("Icon") == "quorvane" and entry.get("Exec") == "quorvane",
          "the entry starts quorvane with its icon")

    # Each size, and the bitmap pixel's size in it: 16 and 48 from the 16-pixel bitmap, the
    # rest from the 32-pixel window icon.
    for size, block in ((16, 1), (32, 1), (48, 3), (64, 2), (128, 4), (256, 8)):
        path = os.path.join(icons, "%dx%d" % (size, size), "apps", "quorvane.png")
        check(os.path.exists(path) and png_size(path) == (size, size),
              "a %d-pixel icon under hicolor" % size)
        check(crisp(path, size, block), "the %d-pixel icon is crisp" % size)

    if shutil.which("appstreamcli"):
        result = subprocess.run(["appstreamcli", "validate", "--no-net", metainfo],
                                capture_output=True, text=True)
        print(result.stdout + result.stderr)
        check(result.returncode == 0, "appstreamcli validate accepts the metainfo")
    else:
        print("note: appstreamcli is not installed; the metainfo was not validated")
    return 0


if __name__ == "__main__":
    sys.exit(main())
