#!/usr/bin/env python3
# Usage: write_payloads.py FOLDER
# Writes the files of the author's patch in manifest.txt beside this script into
# FOLDER/<ARCHIVE BASE>/<inner path>: a script text with CRLF line ends, and a
# binary file holding every byte value, zeros and runs among them.
import os
import sys

FILES = {
    "WRMCONFIG/scripts/Author_Notes.sqf": (
        "// Notes of the author's own patch\r\n"
        "private _unit = _this select 0;\r\n"
        "hint format [\"Patched by its author: %1\", name _unit];\r\n"
    ).encode("ascii"),
    "WRMKORV3/model/author_wheel.p3d": b"AWHL" + bytes(range(256)) * 3 + bytes(64) + b"\xff" * 40 + bytes(range(255, -1, -7)),
}


def main():
    if len(sys.argv) != 2:
        sys.exit("usage: write_payloads.py FOLDER")
    for relative, data in FILES.items():
        path = os.path.join(sys.argv[1], *relative.split("/"))
        os.makedirs(os.path.dirname(path), exist_ok=True)
        with open(path, "wb") as f:
            f.write(data)


if __name__ == "__main__":
    main()
