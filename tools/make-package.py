#!/usr/bin/env python3
# Usage: make-package.py VERSION OUTPUT.zip PATCHER.exe PBO.exe README.txt
#        make-package.py --check PACKAGE.zip
# Makes the release package: PboPatcher.exe, pbo.exe, README.txt (its @VERSION@
# filled in, CRLF line ends) and SHA256SUMS over those three, in that order, in one
# folder PboPatcher-VERSION/. The zip is the same byte for byte whenever the inputs
# are: every entry takes the time SOURCE_DATE_EPOCH names (2020-01-01 UTC when it
# is unset), fixed permissions, and the same compression.
# --check opens a package and checks that it holds exactly those four files and
# that SHA256SUMS is right for the other three; it names each fault and exits 1.
import hashlib
import os
import struct
import sys
import time
import zipfile

NAMES = ["PboPatcher.exe", "pbo.exe", "README.txt"]


def fail(message):
    sys.exit(f"make-package.py: {message}")


def entry_time():
    seconds = int(os.environ.get("SOURCE_DATE_EPOCH", "1577836800"))
    # Zip times are local DOS times from 1980 on; UTC is taken as the local time.
    return time.gmtime(max(seconds, 315532800))[:6]


def sums_text(files):
    return "".join(f"{hashlib.sha256(data).hexdigest()}  {name}\n" for name, data in files)


def make(version, output, patcher, pbo, readme):
    files = []
    for name, path in zip(NAMES, (patcher, pbo, readme)):
        try:
            with open(path, "rb") as f:
                data = f.read()
        except OSError as error:
            fail(f"cannot read {path}: {error.strerror}")
        if name == "README.txt":
            text = data.decode("utf-8").replace("@VERSION@", version)
            data = text.replace("\r\n", "\n").replace("\n", "\r\n").encode("utf-8")
        files.append((name, data))
    files.append(("SHA256SUMS", sums_text(files).encode("ascii")))
    folder = f"PboPatcher-{version}/"
    stamp = entry_time()
    temporary = output + ".tmp"
    with zipfile.ZipFile(temporary, "w") as package:
        for name, data in files:
            info = zipfile.ZipInfo(folder + name, date_time=stamp)
            info.compress_type = zipfile.ZIP_DEFLATED
            info.create_system = 3  # Unix, so that the permissions below are read
            info.external_attr = (0o100755 if name.endswith(".exe") else 0o100644) << 16
            package.writestr(info, data, compress_type=zipfile.ZIP_DEFLATED, compresslevel=9)
    os.replace(temporary, output)
    print(f"{output}: sha256 {hashlib.sha256(open(output, 'rb').read()).hexdigest()}")


def resource_types(image):
    """The named types of a program's resource tree (its root table's names), or None
    when the program has no resources that can be read."""
    try:
        header = int.from_bytes(image[0x3C:0x40], "little")
        sections = int.from_bytes(image[header + 6 : header + 8], "little")
        optional = header + 24
        magic = int.from_bytes(image[optional : optional + 2], "little")
        directories = optional + (112 if magic == 0x20B else 96)
        rva = int.from_bytes(image[directories + 16 : directories + 20], "little")
        table = optional + int.from_bytes(image[header + 20 : header + 22], "little")
        for i in range(sections):
            row = image[table + 40 * i : table + 40 * i + 40]
            size, address, _, raw = struct.unpack("<IIII", row[8:24])
            if address <= rva < address + size:
                tree = raw + rva - address
                break
        else:
            return None
        named = int.from_bytes(image[tree + 12 : tree + 14], "little")
        types = set()
        for i in range(named):
            name = int.from_bytes(image[tree + 16 + 8 * i : tree + 20 + 8 * i], "little") & 0x7FFFFFFF
            length = int.from_bytes(image[tree + name : tree + name + 2], "little")
            types.add(image[tree + name + 2 : tree + name + 2 + 2 * length].decode("utf-16-le"))
        return types
    except (ValueError, UnicodeDecodeError, struct.error):
        return None


def check(path):
    faults = []
    try:
        with zipfile.ZipFile(path) as package:
            entries = {os.path.basename(info.filename): package.read(info) for info in package.infolist()
                       if not info.is_dir()}
    except (OSError, zipfile.BadZipFile) as error:
        fail(f"cannot open {path}: {error}")
    expected = NAMES + ["SHA256SUMS"]
    if sorted(entries) != sorted(expected):
        faults.append(f"holds {', '.join(sorted(entries))}; expected {', '.join(expected)}")
    listed = {}
    for line in entries.get("SHA256SUMS", b"").decode("ascii", "replace").splitlines():
        digest, _, name = line.partition("  ")
        listed[name] = digest
    for name in NAMES:
        if name not in entries:
            continue
        if listed.get(name) != hashlib.sha256(entries[name]).hexdigest():
            faults.append(f"SHA256SUMS does not give the SHA-256 of {name}")
    if set(listed) != set(NAMES):
        faults.append(f"SHA256SUMS lists {', '.join(sorted(listed))}; expected {', '.join(NAMES)}")
    for name in ("PboPatcher.exe", "pbo.exe"):
        data = entries.get(name, b"")
        if data[:2] != b"MZ":
            faults.append(f"{name} is not a Windows program")
        else:
            header = int.from_bytes(data[0x3C:0x40], "little")
            machine = int.from_bytes(data[header + 4 : header + 6], "little")
            if data[header : header + 4] != b"PE\0\0" or machine != 0x14C:
                faults.append(f"{name} is not a 32-bit x86 program")
    # The patcher is the template `pbo patch build` starts from: it carries its patch.
    types = resource_types(entries.get("PboPatcher.exe", b""))
    if types is None or not {"PATCHINFO", "RCDATA1", "DLL"} <= types:
        faults.append("PboPatcher.exe carries no patch (resources PATCHINFO, RCDATA1 and DLL): "
                      "it is no template for pbo patch build")
    for fault in faults:
        print(f"make-package.py: {path}: {fault}", file=sys.stderr)
    if faults:
        sys.exit(1)
    print(f"{path}: {', '.join(expected)}; checksums right")


def main():
    args = sys.argv[1:]
    if len(args) == 2 and args[0] == "--check":
        check(args[1])
    elif len(args) == 5:
        make(*args)
    else:
        fail("usage: make-package.py VERSION OUTPUT.zip PATCHER.exe PBO.exe README.txt\n"
             "       make-package.py --check PACKAGE.zip")


if __name__ == "__main__":
    main()
