#!/usr/bin/env python3
# Usage: bmp-to-png.py BMP PNG
# Converts a 24-bit uncompressed BMP (the end-to-end driver's screenshots) into a
# PNG, with nothing but the standard library, and exits non-zero with a message
# for any other kind of file.
import struct
import sys
import zlib


def read_bmp(path):
    with open(path, "rb") as f:
        data = f.read()
    if len(data) < 54 or data[:2] != b"BM":
        raise ValueError("not a BMP file")
    offset = struct.unpack_from("<I", data, 10)[0]
    width, height, planes, bits, compression = struct.unpack_from("<iiHHI", data, 18)
    if bits != 24 or compression != 0 or width <= 0 or height == 0:
        raise ValueError(f"only 24-bit uncompressed BMP is read ({bits} bits, compression {compression})")
    stride = (width * 3 + 3) & ~3
    rows = []
    for y in range(abs(height)):
        start = offset + y * stride
        row = data[start : start + width * 3]
        if len(row) != width * 3:
            raise ValueError("the file ends inside the pixels")
        rgb = bytearray(row)
        rgb[0::3], rgb[2::3] = row[2::3], row[0::3]  # BMP keeps blue first
        rows.append(bytes(rgb))
    if height > 0:
        rows.reverse()  # positive height: bottom row first
    return width, abs(height), rows


def chunk(kind, body):
    return struct.pack(">I", len(body)) + kind + body + struct.pack(">I", zlib.crc32(kind + body))


def write_png(path, width, height, rows):
    raw = b"".join(b"\0" + row for row in rows)
    header = struct.pack(">IIBBBBB", width, height, 8, 2, 0, 0, 0)
    with open(path, "wb") as f:
        f.write(b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) + chunk(b"IDAT", zlib.compress(raw, 9)) + chunk(b"IEND", b""))


def main():
    if len(sys.argv) != 3:
        sys.exit("usage: bmp-to-png.py BMP PNG")
    try:
        write_png(sys.argv[2], *read_bmp(sys.argv[1]))
    except (OSError, ValueError) as error:
        sys.exit(f"bmp-to-png.py: {sys.argv[1]}: {error}")


if __name__ == "__main__":
    main()
