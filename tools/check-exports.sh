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
actual="$(awk '/\[Ordinal\/Name Pointer\] Table/{f=1;next} f&&/^\t\[/{print} f&&!/^\t\[/{f=0}' <<<"$table" |
    sed -E 's/^\s*\[\s*[0-9]+\]\s*\+?(base\[\s*)?([0-9]+)\]?\s+(\S+).*/\3 @\2/' | sort)"
expected="$(printf '%s\n' '_CompressPbo @2' '_DecompressPbo @3' '_GetInfoDll @4' '_PackPbo @1' | sort)"
if [[ "$name" != kvr_ex.dll || "$actual" != "$expected" ]]; then
    echo "export table of $dll differs"
    echo "module name: $name"
    echo "expected:"; echo "$expected"
    echo "actual:"; echo "$actual"
    exit 1
fi
echo "export table of $dll: OK"
