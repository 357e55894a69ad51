#!/usr/bin/env python3
# Usage: make-payloads.py MANIFEST PAYLOAD_DIR OUTPUT_DIR
#        make-payloads.py --archive-list MANIFEST OUTPUT_DIR
# Turns the patch manifest (one row per payload: "<archive base name>\t<inner path>")
# into what the patcher's build needs, after checking its shape:
#   OUTPUT_DIR/payloads.rc          "PATCHn RCDATA1 <file>" for the 83 rows
#   OUTPUT_DIR/patch_manifest.cpp   the program's 84-row manifest table
#   OUTPUT_DIR/payloads/<BASE>/...  deterministic sample payloads
# A real file at PAYLOAD_DIR/<BASE>/<inner path> is used instead of the sample.
# With --archive-list it writes only OUTPUT_DIR/patch_archives.h: the archives in
# the order the patcher asks for them and the number of payload rows, the one
# source of both for the patcher, the demo and the tests.
import os
import random
import struct
import sys

ARCHIVES = ["WRMCONFIG", "WRMKORV1", "WRMKORV2", "WRMKORV3", "WRMKORV5"]
GROUP_COUNTS = [17, 31, 2, 32, 1]
FIXED_ROWS = {1: ("WRMCONFIG", "WRMBGM109\\scripts\\collision.sqs"), 7: ("WRMCONFIG", "config.cpp")}
TWO_LEVEL_ROWS = [18, 83]
EXTENSIONS = {".sqs", ".cpp", ".paa", ".p3d", ".pac", ".wss", ".rtm"}

SAMPLE_TOTAL = 9_471_977
SAMPLE_SMALLEST = 130
SAMPLE_LARGEST = 952_120


def fail(message):
    sys.exit(f"make-payloads.py: {message}")


def read_manifest(path):
    rows = []
    with open(path, encoding="ascii") as f:
        for number, line in enumerate(f, 1):
            line = line.rstrip("\r\n")
            parts = line.split("\t")
            if len(parts) != 2 or not parts[1]:
                fail(f"{path}:{number}: expected '<archive base name><TAB><inner path>'")
            rows.append((parts[0], parts[1]))
    return rows


def depth_first_key(inner_path):
    """Folders come before the files beside them, as in a depth-first listing; each
    level is compared character by character after conversion to upper case."""
    parts = inner_path.upper().split("\\")
    return [(0, p) for p in parts[:-1]] + [(1, parts[-1])]


def check_manifest(rows):
    if len(rows) != sum(GROUP_COUNTS):
        fail(f"{len(rows)} rows, expected {sum(GROUP_COUNTS)}")
    start = 0
    for base, count in zip(ARCHIVES, GROUP_COUNTS):
        group = rows[start : start + count]
        if any(b != base for b, _ in group):
            fail(f"rows {start + 1} to {start + count} must all belong to {base}")
        keys = [depth_first_key(p) for _, p in group]
        for i in range(1, len(keys)):
            if not keys[i - 1] < keys[i]:
                fail(f"row {start + i + 1} ({group[i][1]}) is out of order or repeated in {base}")
        start += count
    for number, expected in FIXED_ROWS.items():
        if rows[number - 1] != expected:
            fail(f"row {number} must be {expected[0]} {expected[1]}")
    for number in TWO_LEVEL_ROWS:
        if rows[number - 1][1].count("\\") != 1:
            fail(f"row {number} must be a two-level path (folder\\file)")
    for number, (_, path) in enumerate(rows, 1):
        if os.path.splitext(path)[1].lower() not in EXTENSIONS:
            fail(f"row {number}: unexpected extension in {path}")
        if any(part in ("", ".", "..") for part in path.split("\\")):
            fail(f"row {number}: bad inner path {path}")


# ---- sample payloads -------------------------------------------------------------

SIZE_RANGES = {
    ".sqs": (400, 14_000),
    ".cpp": (2_000, 90_000),
    ".rtm": (10_000, 140_000),
    ".wss": (30_000, 420_000),
    ".paa": (20_000, 700_000),
    ".pac": (60_000, 760_000),
    ".p3d": (80_000, 900_000),
}


def sample_sizes(rows):
    """Deterministic sizes: the smallest row, the largest row and the exact total are
    fixed; the others follow their file kind."""
    rng = random.Random(1109)
    smallest = next(i for i, (b, p) in enumerate(rows) if p == "scripts\\Eject.sqs")
    largest = next(i for i, (b, p) in enumerate(rows) if p == "model\\KORV3.p3d")
    raw = [rng.uniform(*SIZE_RANGES[os.path.splitext(p)[1].lower()]) for _, p in rows]
    free = [i for i in range(len(rows)) if i not in (smallest, largest)]
    budget = SAMPLE_TOTAL - SAMPLE_SMALLEST - SAMPLE_LARGEST
    scale = budget / sum(raw[i] for i in free)
    sizes = [0] * len(rows)
    for i in free:
        sizes[i] = min(max(int(raw[i] * scale), SAMPLE_SMALLEST + 1), SAMPLE_LARGEST - 1)
    sizes[smallest], sizes[largest] = SAMPLE_SMALLEST, SAMPLE_LARGEST
    biggest_free = max(free, key=lambda i: sizes[i])
    sizes[biggest_free] += SAMPLE_TOTAL - sum(sizes)
    assert sum(sizes) == SAMPLE_TOTAL
    assert min(sizes) == SAMPLE_SMALLEST and max(sizes) == SAMPLE_LARGEST
    return sizes


SQS_LINES = [
    "_unit = _this select 0",
    "_target = _this select 1",
    "? !(alive _unit) : exit",
    "~0.5",
    "~{delay}",
    "_unit setVelocity [{a}, {b}, {c}]",
    "_pos = getPos _unit",
    "_unit say \"WRM_Radio{n}\"",
    "? (_unit distance _target) < {d} : goto \"close\"",
    "#loop",
    "#close",
    "goto \"loop\"",
    "_unit setDammage 0",
    "; wait until the rotor has spun up before the crew may leave",
    "_crew = crew _unit",
    "{{ _x action [\"EJECT\", _unit] }} forEach _crew",
    "_smoke = \"WRM_SmokeShell\" createVehicle [(_pos select 0) + {a}, (_pos select 1) + {b}, 0]",
    "exit",
]

CPP_BLOCK = """class WRM_{name}{n}: WRM_Base{base}
{{
\tscope = 2;
\tdisplayName = "{name} {n}";
\tmodel = "\\WRMKORV{k}\\model\\{lname}_{n}.p3d";
\tarmor = {armor};
\tmaxSpeed = {speed};
\tweapons[] = {{"WRM_Cannon{n}", "WRM_Smoke"}};
\tmagazines[] = {{"WRM_Shell{n}", "WRM_Shell{n}", "WRM_SmokeMag"}};
\tsoundEngine[] = {{"\\WRMKORV{k}\\sound\\engine_{n}.wss", 1.{vol}, 1}};
\thiddenSelections[] = {{"num1", "num2", "camo"}};
}};
"""

NAMES = ["Korv", "Ridge", "Scout", "Hauler", "Lancer", "Marten", "Otter", "Falcon", "Wolf"]


def text_payload(ext, size, rng):
    out = []
    length = 0
    if ext == ".cpp":
        out.append("// Configuration of the Wolfram Ridge add-on, patch 1.09\r\n#define true 1\r\n")
    while length < size:
        if ext == ".cpp":
            name = rng.choice(NAMES)
            piece = CPP_BLOCK.format(
                name=name, lname=name.lower(), n=rng.randrange(1, 40), base=rng.randrange(1, 5),
                k=rng.choice([1, 2, 3, 5]), armor=rng.randrange(20, 900), speed=rng.randrange(40, 320),
                vol=rng.randrange(0, 9)).replace("\n", "\r\n")
        else:
            piece = rng.choice(SQS_LINES).format(
                delay=round(rng.uniform(0.1, 5), 2), a=rng.randrange(-30, 30), b=rng.randrange(-30, 30),
                c=rng.randrange(0, 20), n=rng.randrange(1, 12), d=rng.randrange(5, 400)) + "\r\n"
        out.append(piece)
        length += len(piece)
    return "".join(out).encode("ascii")[:size]


def smooth_noise(rng, count, step, spread):
    value, values = 0.0, []
    for _ in range(count):
        value = 0.97 * value + rng.uniform(-spread, spread)
        values.append(value)
    return values


def texture_payload(size, rng):
    # Blocks of two 16-bit colours from a slowly changing field plus index bits:
    # partly repetitive, partly noisy, like compressed texture data.
    data = bytearray(b"WRMT" + struct.pack("<HH", 256, 256))
    field = smooth_noise(rng, size // 8 + 1, 1, 0.8)
    palette_of_bits = [rng.getrandbits(32) for _ in range(24)]
    for v in field:
        if len(data) >= size:
            break
        colour = int(0x4210 + v * 600) & 0xFFFF
        bits = rng.choice(palette_of_bits) if rng.random() < 0.6 else rng.getrandbits(32)
        data += struct.pack("<HHI", colour, (colour + 0x0841) & 0xFFFF, bits)
    return bytes(data[:size])


def model_payload(size, rng):
    # Vertex records (three floats, a normal index, a flag word) along smooth surfaces,
    # then face lists of small integers.
    data = bytearray(b"WRMM" + struct.pack("<I", 28))
    t = 0.0
    while len(data) < size * 0.7:
        t += 0.01
        data += struct.pack("<fffHH", round(3 * rng.random() + t, 2), round(t * 0.5, 3), round(rng.gauss(0, 1), 1),
                            rng.randrange(64), 0x0100 if rng.random() < 0.8 else 0x0200)
    while len(data) < size:
        base = rng.randrange(4000)
        data += struct.pack("<IHHHH", 3, base, base + 1, base + rng.randrange(2, 40), rng.randrange(12))
    return bytes(data[:size])


def animation_payload(size, rng):
    # Per frame one 3 x 4 matrix per bone; frames differ little from one another.
    bones = [[round(rng.uniform(-1, 1), 3) for _ in range(12)] for _ in range(rng.randrange(6, 24))]
    data = bytearray(b"WRMA" + struct.pack("<I", len(bones)))
    while len(data) < size:
        for bone in bones:
            i = rng.randrange(12)
            bone[i] = round(bone[i] + rng.uniform(-0.01, 0.01), 3)
            data += struct.pack("<12f", *bone)
    return bytes(data[:size])


def sound_payload(size, rng):
    # 16-bit samples: a few tones with a little noise, like an engine loop.
    import math

    data = bytearray(b"WRMS" + struct.pack("<HI", 1, 22050))
    tones = [(rng.uniform(40, 900), rng.uniform(500, 6000)) for _ in range(3)]
    n = 0
    samples = []
    while len(data) + 2 * len(samples) < size:
        s = sum(a * math.sin(2 * math.pi * f * n / 22050) for f, a in tones)
        samples.append(int(s + rng.gauss(0, 300)) & 0xFFF0)
        n += 1
    data += struct.pack(f"<{len(samples)}H", *samples)
    return bytes(data[:size])


def sample_payload(inner_path, size, seed):
    rng = random.Random(seed)
    ext = os.path.splitext(inner_path)[1].lower()
    if ext in (".sqs", ".cpp"):
        data = text_payload(ext, size, rng)
    elif ext in (".paa", ".pac"):
        data = texture_payload(size, rng)
    elif ext == ".p3d":
        data = model_payload(size, rng)
    elif ext == ".rtm":
        data = animation_payload(size, rng)
    else:
        data = sound_payload(size, rng)
    assert len(data) == size, inner_path
    return data


# ---- outputs ---------------------------------------------------------------------


def write_if_changed(path, data):
    try:
        with open(path, "rb") as f:
            if f.read() == data:
                return
    except OSError:
        pass
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, "wb") as f:
        f.write(data)


def c_string(text):
    return '"' + text.replace("\\", "\\\\").replace('"', '\\"') + '"'


def manifest_source(rows):
    lines = [
        "// Generated by tools/make-payloads.py from resources/patch_manifest.txt. Do not edit.",
        '#include "patch_manifest.h"',
        "",
        "namespace patcher {",
        "",
        "const std::array<ManifestRow, kManifestRows> kPatchManifest = {{",
    ]
    for number, (base, path) in enumerate(rows, 1):
        relative = f"extract\\{base}\\{path}"
        lines.append(f'    {{"RCDATA1", "PATCH{number}", ManifestRoot::TemporaryRoot, {c_string(relative)}}},')
    lines.append('    {"DLL", "kvr_ex", ManifestRoot::SystemFolder, "\\\\kvr_ex.dll"},')
    lines.append("}};")
    lines.append("")
    lines.append("}  // namespace patcher")
    return ("\n".join(lines) + "\n").encode("ascii")


def archive_list_header(rows):
    lines = [
        "// Generated by tools/make-payloads.py from resources/patch_manifest.txt. Do not edit.",
        "#pragma once",
        "",
        "#include <array>",
        "#include <cstddef>",
        "#include <string_view>",
        "",
        "namespace patch {",
        "",
        "// The add-on's archives by base name (the file is <base>.pbo), in the order the",
        "// patcher asks for them.",
        f"inline constexpr std::array<std::string_view, {len(ARCHIVES)}> kArchiveBases = {{",
        "    " + ", ".join(c_string(a) for a in ARCHIVES) + ",",
        "};",
        "inline constexpr std::string_view kArchiveExtension = \".pbo\";",
        "",
        "// Rows of the manifest: one payload file each, resources PATCH1 to PATCH<n>.",
        f"inline constexpr std::size_t kPayloadRows = {len(rows)};",
        "",
        "}  // namespace patch",
    ]
    return ("\n".join(lines) + "\n").encode("ascii")


def main():
    if len(sys.argv) == 4 and sys.argv[1] == "--archive-list":
        manifest, out = sys.argv[2:]
        rows = read_manifest(manifest)
        check_manifest(rows)
        write_if_changed(os.path.join(out, "patch_archives.h"), archive_list_header(rows))
        return
    if len(sys.argv) != 4:
        sys.exit("usage: make-payloads.py MANIFEST PAYLOAD_DIR OUTPUT_DIR\n"
                 "       make-payloads.py --archive-list MANIFEST OUTPUT_DIR")
    manifest, payload_dir, out = sys.argv[1:]
    rows = read_manifest(manifest)
    check_manifest(rows)
    sizes = sample_sizes(rows)

    rc_lines = ["/* Generated by tools/make-payloads.py from resources/patch_manifest.txt. Do not edit. */"]
    for number, ((base, path), size) in enumerate(zip(rows, sizes), 1):
        relative = os.path.join(base, *path.split("\\"))
        real = os.path.join(payload_dir, relative)
        if os.path.isfile(real):
            source = os.path.abspath(real)
        else:
            source = os.path.abspath(os.path.join(out, "payloads", relative))
            write_if_changed(source, sample_payload(path, size, number))
        rc_lines.append(f"PATCH{number} RCDATA1 {c_string(source)}")
    write_if_changed(os.path.join(out, "payloads.rc"), ("\n".join(rc_lines) + "\n").encode("ascii"))
    write_if_changed(os.path.join(out, "patch_manifest.cpp"), manifest_source(rows))


if __name__ == "__main__":
    main()
