#!/usr/bin/env bash
# Usage: made_patch_test.sh PBO_EXE PATCHER_EXE DRIVER_EXE NO_COMPRESS_DLL MAKE_DEMO_ADDON
#                           NATIVE_PBO WORK_DIR
# A patch made with the released tools alone, under Wine: the demo add-on (OLD) and
# a copy with two entries changed, one added and one removed (NEW); `pbo patch make
# OLD NEW` writes the manifest and files, `pbo patch build` a patcher from the
# released one, and the driver runs that patcher over a copy of OLD. The patched
# archives then equal NEW entry by entry but for the removed entry, which make
# reports; their .bak files equal OLD; the archives the patch leaves out are
# unchanged. The native pbo (NATIVE_PBO) builds the same patcher byte for byte, and
# a second build gives the same file. MAKE_DEMO_ADDON is the native demo generator;
# without it or the native pbo the test is skipped (exit 77).
set -euo pipefail
exe="$(realpath "$1")"
patcher="$(realpath "$2")"
driver="$(realpath "$3")"
no_compress="$(realpath "$4")"
make_demo="$5"
native="$6"
work="$(realpath -m "$7")"
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/../../.." && pwd)"
# Output to files, never a pipe: Wine's services would keep a pipe open.
win() { "$root/tools/wine-run.sh" "$exe" "$@" </dev/null >out.txt 2>err.txt; }
winpath() { local p="$1"; echo "Z:${p//\//\\}"; }
fail() {
    echo "FAILED: $*" >&2
    cat out.txt err.txt >&2 2>/dev/null || true
    exit 1
}
[ -x "$make_demo" ] && [ -x "$native" ] ||
    { echo "no native demo generator and pbo ($make_demo, $native): skipped"; exit 77; }

rm -rf "$work" && mkdir -p "$work" && cd "$work"
"$make_demo" "$root/resources/patch_manifest.txt" old 6 >/dev/null
cp -r old new

# NEW: in WRMCONFIG one entry changed and one added; in WRMKORV3 one changed and
# one removed. Each archive unpacked and packed again as pack packs it (by the
# native tool: the 32-bit one's encoder is slow under the emulator).
"$native" --quiet unpack new/WRMCONFIG.pbo t1 && "$native" --quiet unpack new/WRMKORV3.pbo t3 ||
    fail "unpack"
changed1="$(cd t1 && find . -type f -name '*.cpp' | sort | head -1)"
changed3="$(cd t3 && find . -type f -name '*.p3d' | sort | head -1)"
removed3="$(cd t3 && find . -type f -name '*.paa' | sort | tail -1)"
printf '\r\n// changed by the author\r\n' >>"t1/$changed1"
printf 'changed' | dd of="t3/$changed3" bs=1 seek=100 conv=notrunc status=none
rm "t3/$removed3"
mkdir -p t1/scripts && printf '; added by the author\r\nexit\r\n' >t1/scripts/Author_Added.sqs
"$native" --quiet pack --no-backup t1 new/WRMCONFIG.pbo &&
    "$native" --quiet pack --no-backup t3 new/WRMKORV3.pbo || fail "pack"

# The patch: three rows, the removed entry named.
win patch make "$(winpath "$work/old")" "$(winpath "$work/new")" --out "$(winpath "$work/patch")" ||
    fail "patch make"
removed_name="${removed3#./}"
removed_name="${removed_name//\//\\}"
grep -qxF -- "- WRMKORV3	$removed_name" <(tr -d '\r' <out.txt) ||
    fail "patch make does not report the removed WRMKORV3 entry $removed_name"
[ "$(grep -c . patch/manifest.txt)" = 3 ] || fail "the manifest does not have the three rows"
for row in "WRMCONFIG	${changed1#./}" "WRMCONFIG	scripts/Author_Added.sqs" "WRMKORV3	${changed3#./}"; do
    grep -qxF -- "${row//\//\\}" <(tr -d '\r' <patch/manifest.txt) || fail "no row $row"
done

# The patcher, from the released one, twice alike; the native build makes the same.
win patch build "$(winpath "$work/patch/manifest.txt")" "$(winpath "$work/patch/files")" \
    "$(winpath "$patcher")" "$(winpath "$work/made.exe")" || fail "patch build"
win patch build "$(winpath "$work/patch/manifest.txt")" "$(winpath "$work/patch/files")" \
    "$(winpath "$patcher")" "$(winpath "$work/again.exe")" || fail "patch build, second time"
cmp -s made.exe again.exe || fail "two builds of one patch differ"
"$native" patch build patch/manifest.txt patch/files "$patcher" native.exe >/dev/null ||
    fail "native patch build"
cmp -s made.exe native.exe || fail "the native and the Windows pbo built different patchers"
echo "the native and the Windows pbo build the same patcher"

# The run, over a copy of OLD: the patcher asks for the two archives of its patch.
mkdir addon && cp old/*.pbo addon/
"$root/tools/wine-run.sh" "$driver" demo_run --patcher "$(winpath "$work/made.exe")" \
    --manifest "$(winpath "$work/patch/manifest.txt")" --addon "$(winpath "$work/addon")" \
    --no-compress-dll "$(winpath "$no_compress")" --output "$(winpath "$work/output")" \
    --limit-seconds 900 </dev/null >run.txt 2>&1 || { cat run.txt >&2; fail "the patch run"; }

for base in WRMCONFIG WRMKORV3; do
    cmp -s "addon/$base.pbo.bak" "old/$base.pbo" || fail "$base.pbo.bak is not the archive as it was"
    set +e
    win diff "$(winpath "$work/new/$base.pbo")" "$(winpath "$work/addon/$base.pbo")"
    code=$?
    set -e
    if [ $base = WRMKORV3 ]; then
        [ $code = 1 ] && [ "$(head -1 out.txt | tr -d '\r')" = "+ $removed_name" ] &&
            [ "$(grep -c '^[-+M] ' out.txt)" = 1 ] ||
            fail "WRMKORV3 patched differs from NEW otherwise than by the removed entry"
    else
        [ $code = 0 ] || fail "WRMCONFIG patched differs from NEW"
    fi
done
for base in WRMKORV1 WRMKORV2 WRMKORV5; do
    cmp -s "addon/$base.pbo" "old/$base.pbo" && [ ! -e "addon/$base.pbo.bak" ] ||
        fail "$base.pbo, outside the patch, was changed"
done
echo "a patch made and built by pbo patched the demo add-on as NEW holds it"
