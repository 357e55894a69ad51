#!/usr/bin/env python3
# Usage: make-payloads.py [--shipped] --time SECONDS MANIFEST PAYLOAD_DIR OUTPUT_DIR
#        make-payloads.py --archive-list MANIFEST OUTPUT_DIR
# Turns a patch manifest (one row per payload: "<archive base name>\t<inner path>")
# into what the patcher's build needs, after checking it:
#   OUTPUT_DIR/payloads.rc          "PATCHn RCDATA1 <file>", one line per row, and
#                                   the patch's texts as resources of type PATCHINFO
#                                   (patch/patch_resources.h), read by the patcher at
#                                   start:
#   OUTPUT_DIR/patch/manifest_rows.txt  MANIFEST_ROWS: the rows, "<base>\t<inner path>" a line
#   OUTPUT_DIR/patch/archives.txt   ARCHIVES: the archives asked for, one a line
#   OUTPUT_DIR/patch/time.txt       TIME: the patch's time, SECONDS since 1970 UTC,
#                                   that every file it writes gets
#   OUTPUT_DIR/payloads/<BASE>/...  deterministic sample payloads (--shipped only)
# The file of row n is PAYLOAD_DIR/<BASE>/<inner path>. --shipped marks the
# project's own manifest (resources/patch_manifest.txt): it must keep the shipped
# patch's shape, and a row without a file there gets a generated sample. Any
# other manifest is an author's own patch and is held only to the rules the
# patcher needs; every row needs its file.
# With --archive-list it writes only OUTPUT_DIR/patch_archives.h: the archives in
# the order the shipped patcher asks for them, for the demo and the tests (the
# patcher itself reads its list from its resources).
# Every failure ends with one line "make-payloads.py: ..." that states the rule.
import os
import random
import struct
import sys

# The patcher asks for these archives, in this order; a manifest names no other.
ARCHIVES = ["WRMCONFIG", "WRMKORV1", "WRMKORV2", "WRMKORV3", "WRMKORV5"]
# Windows and the codec library: no characters a file name cannot hold, and the
# whole destination path (temporary folder + "extract\<BASE>\" + inner path, or
# the unpack folder's twin) within the 259 characters of a Windows path; entry
# names hold at most 255 characters in the library.
FORBIDDEN_CHARACTERS = set('/:*?"<>|') | {chr(c) for c in range(32)}
LONGEST_INNER_PATH = 160

# The shipped patch's shape (--shipped only). Its 83 rows are fixed in count and
# grouping; rows 1, 7, 18 and 83 are the ones the patcher's tests look at; its
# sample payloads are generated for these seven kinds of file, at sizes that give
# the shipped patch's smallest, largest and total payload sizes.
GROUP_COUNTS = [17, 31, 2, 32, 1]
FIXED_ROWS = {1: ("WRMCONFIG", "WRMBGM109\\scripts\\collision.sqs"), 7: ("WRMCONFIG", "config.cpp")}
TWO_LEVEL_ROWS = [18, 83]
EXTENSIONS = {".sqs", ".cpp", ".paa", ".p3d", ".pac", ".wss", ".rtm"}
SMALLEST_ROW = "scripts\\Eject.sqs"
LARGEST_ROW = "model\\KORV3.p3d"

SAMPLE_TOTAL = 9_471_977
SAMPLE_SMALLEST = 130
SAMPLE_LARGEST = 952_120


def fail(message):
    sys.exit(f"make-payloads.py: {message}")


def read_manifest(path):
    try:
        with open(path, "rb") as f:
            data = f.read()
    except OSError as error:
        fail(f"cannot read the manifest {path}: {error.strerror}")
    rows = []
    for number, raw in enumerate(data.split(b"\n"), 1):
        line = raw.rstrip(b"\r")
        if not line.strip() or line.startswith(b"#"):
            continue  # blank lines and comments are not rows
        try:
            text = line.decode("ascii")
        except UnicodeDecodeError:
            fail(f"{path}:{number}: the manifest is plain ASCII (the patcher passes paths in the ANSI code page)")
        parts = text.split("\t")
        if len(parts) != 2 or not parts[1]:
            fail(f"{path}:{number}: each row is '<archive base name><TAB><inner path>', one TAB between them")
        rows.append((parts[0], parts[1]))
    if not rows:
        fail(f"{path}: the manifest has no rows; a patch replaces at least one file")
    return rows


def depth_first_key(inner_path):
    """Folders come before the files beside them, as in a depth-first listing; each
    level is compared character by character after conversion to upper case."""
    parts = inner_path.upper().split("\\")
    return [(0, p) for p in parts[:-1]] + [(1, parts[-1])]


def check_rows(rows):
    """What the patcher needs of every manifest."""
    seen = {}
    for number, (base, path) in enumerate(rows, 1):
        if base not in ARCHIVES:
            fail(f"row {number}: archive '{base}' is not one the patcher asks for; "
                 f"the archive base names are {', '.join(ARCHIVES)} (without .pbo)")
        parts = path.split("\\")
        if any(part in ("", ".", "..") or part.endswith((" ", ".")) for part in parts):
            fail(f"row {number}: bad inner path '{path}': folders are separated by one backslash, "
                 "and no part is empty, '.', '..' or ends in a space or a dot")
        bad = sorted({c for c in path if c in FORBIDDEN_CHARACTERS})
        if bad:
            fail(f"row {number}: inner path '{path}' holds {' '.join(repr(c) for c in bad)}; "
                 "a Windows file name cannot hold / : * ? \" < > | or control characters "
                 "(folders are separated by backslashes)")
        if len(path) > LONGEST_INNER_PATH:
            fail(f"row {number}: inner path of {len(path)} characters; at most {LONGEST_INNER_PATH}, "
                 "so that the temporary folders' paths stay within Windows' 259 characters")
        key = (base, path.upper())
        if key in seen:
            fail(f"row {number}: '{base}\t{path}' repeats row {seen[key]} "
                 "(inner paths are compared without regard to letter case, as Windows does)")
        seen[key] = number


def check_shipped_shape(rows):
    """The shipped patch's shape, which its sample payloads and the patcher's tests
    rely on. An author's own manifest is not held to it."""
    hint = " (the shipped manifest's shape; for a patch of your own, see the README's \"Your own patch\")"
    if len(rows) != sum(GROUP_COUNTS):
        fail(f"{len(rows)} rows; the shipped manifest has {sum(GROUP_COUNTS)}{hint}")
    start = 0
    for base, count in zip(ARCHIVES, GROUP_COUNTS):
        group = rows[start : start + count]
        if any(b != base for b, _ in group):
            fail(f"rows {start + 1} to {start + count} must all belong to {base}: the groups have "
                 f"{', '.join(map(str, GROUP_COUNTS))} rows, in the order {', '.join(ARCHIVES)}{hint}")
        keys = [depth_first_key(p) for _, p in group]
        for i in range(1, len(keys)):
            if not keys[i - 1] < keys[i]:
                fail(f"row {start + i + 1} ({group[i][1]}) is out of order in {base}: within a group a "
                     f"folder's contents come before the files beside it, each level compared in upper case{hint}")
        start += count
    for number, expected in FIXED_ROWS.items():
        if rows[number - 1] != expected:
            fail(f"row {number} must be {expected[0]}\t{expected[1]}{hint}")
    for number in TWO_LEVEL_ROWS:
        if rows[number - 1][1].count("\\") != 1:
            fail(f"row {number} must be a two-level path (folder\\file){hint}")
    for number, (_, path) in enumerate(rows, 1):
        if os.path.splitext(path)[1].lower() not in EXTENSIONS:
            fail(f"row {number}: {path}: the sample payloads are made for {', '.join(sorted(EXTENSIONS))} "
                 f"files only{hint}")
    for name in (SMALLEST_ROW, LARGEST_ROW):
        if not any(p == name for _, p in rows):
            fail(f"no row for {name}, which the samples make the smallest or the largest payload{hint}")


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
    smallest = next(i for i, (b, p) in enumerate(rows) if p == SMALLEST_ROW)
    largest = next(i for i, (b, p) in enumerate(rows) if p == LARGEST_ROW)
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


def archive_list_header():
    lines = [
        "// Generated by tools/make-payloads.py. Do not edit.",
        "#pragma once",
        "",
        "#include <array>",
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
        "}  // namespace patch",
    ]
    return ("\n".join(lines) + "\n").encode("ascii")


def main():
    args = sys.argv[1:]
    if len(args) == 3 and args[0] == "--archive-list":
        manifest, out = args[1:]
        check_rows(read_manifest(manifest))
        write_if_changed(os.path.join(out, "patch_archives.h"), archive_list_header())
        return
    shipped = False
    patch_time = None
    while args and args[0].startswith("--"):
        if args[0] == "--shipped":
            shipped, args = True, args[1:]
        elif args[0] == "--time" and len(args) > 1:
            patch_time, args = args[1], args[2:]
        else:
            break
    if len(args) != 3 or patch_time is None:
        fail("usage: make-payloads.py [--shipped] --time SECONDS MANIFEST PAYLOAD_DIR OUTPUT_DIR\n"
             "       make-payloads.py --archive-list MANIFEST OUTPUT_DIR")
    manifest, payload_dir, out = args
    # DOS time stamps, which the archives' files pass through, cover 1980 to 2107.
    if not patch_time.isdigit() or not 315532800 <= int(patch_time) < 4354819200:
        fail(f"--time {patch_time}: the patch's time is whole seconds since 1970 UTC, "
             "from 1980 (315532800) to 2107 (its files pass through DOS time stamps)")
    patch_time = int(patch_time)
    rows = read_manifest(manifest)
    check_rows(rows)
    if shipped:
        check_shipped_shape(rows)
        sizes = sample_sizes(rows)

    rc_lines = [f"/* Generated by tools/make-payloads.py from {os.path.basename(manifest)}. Do not edit. */"]
    for number, (base, path) in enumerate(rows, 1):
        relative = os.path.join(base, *path.split("\\"))
        real = os.path.join(payload_dir, relative)
        if os.path.isfile(real):
            source = os.path.abspath(real)
        elif shipped:
            source = os.path.abspath(os.path.join(out, "payloads", relative))
            write_if_changed(source, sample_payload(path, sizes[number - 1], number))
        else:
            fail(f"row {number}: no file {real}: a patch of your own carries a file for every row "
                 "(samples are made for the shipped manifest only)")
        if '"' in source:
            fail(f"row {number}: the path {source} holds a double quote, which the resource compiler cannot take")
        rc_lines.append(f"PATCH{number} RCDATA1 {c_string(source)}")
    texts = {
        "MANIFEST_ROWS": "".join(f"{base}\t{path}\n" for base, path in rows),
        "ARCHIVES": "".join(f"{base}\n" for base in ARCHIVES),
        "TIME": f"{patch_time}\n",
    }
    for name, text in texts.items():
        path = os.path.abspath(os.path.join(out, "patch", name.lower() + ".txt"))
        write_if_changed(path, text.encode("ascii"))
        if '"' in path:
            fail(f"the path {path} holds a double quote, which the resource compiler cannot take")
        rc_lines.append(f"{name} PATCHINFO {c_string(path)}")
    try:
        write_if_changed(os.path.join(out, "payloads.rc"), ("\n".join(rc_lines) + "\n").encode("ascii"))
    except UnicodeEncodeError:
        fail(f"the payload files' paths under {payload_dir} must be plain ASCII for the resource compiler")


if __name__ == "__main__":
    main()
