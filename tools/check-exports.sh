#!/usr/bin/env bash
# Usage: check-exports.sh KVR_EX.DLL
# Fails unless the library exports exactly _PackPbo @1, _CompressPbo @2,
# _DecompressPbo @3 and _GetInfoDll @4 under the module name kvr_ex.dll.
set -euo pipefail
dll="$1"
case "$(file -b "$dll" 2>/dev/null || true)" in
    *x86-64*) objdump=x86_64-w64-mingw32-objdump ;;
    *) objdump=i686-w64-mingw32-objdump ;;
esac
table="$("$objdump" -p "$dll")"
name="$(sed -n 's/^Name[[:space:]]*[0-9a-f]* \(.*\)$/\1/p' <<<"$table" | head -1)"
# objdump lists "[Ordinal/Name Pointer] Table" rows as "[ i] name", where i is the
# ordinal minus the ordinal base (older versions print "[ i] +base[ n] name").
base="$(sed -n 's/^Ordinal Base[[:space:]]*\([0-9]*\).*/\1/p' <<<"$table" | head -1)"
actual="$(awk -v base="${base:-1}" '
    /\[Ordinal\/Name Pointer\] Table/ { f = 1; next }
    f && /^\t\[/ {
        line = $0
        if (match(line, /\+base\[ *[0-9]+\]/)) {
            n = substr(line, RSTART, RLENGTH); gsub(/[^0-9]/, "", n); ord = n + 0
            rest = substr(line, RSTART + RLENGTH)
        } else {
            match(line, /\[ *[0-9]+\]/)
            n = substr(line, RSTART, RLENGTH); gsub(/[^0-9]/, "", n); ord = n + base
            rest = substr(line, RSTART + RLENGTH)
        }
        split(rest, words, " ")
        print words[1] " @" ord
        next
    }
    f { f = 0 }' <<<"$table" | sort)"
expected="$(printf '%s\n' '_CompressPbo @2' '_DecompressPbo @3' '_GetInfoDll @4' '_PackPbo @1' | sort)"
if [[ "$name" != kvr_ex.dll || "$actual" != "$expected" ]]; then
    echo "export table of $dll differs"
    echo "module name: $name"
    echo "expected:"; echo "$expected"
    echo "actual:"; echo "$actual"
    exit 1
fi
echo "export table of $dll: OK"
