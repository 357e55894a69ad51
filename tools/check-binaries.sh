#!/usr/bin/env bash
# Usage: check-binaries.sh COMPILE_COMMANDS.json BINARY...
# Fails unless each Windows program or DLL named (PE32 or PE32+) is hardened as
# cmake/Hardening.cmake makes it:
#   - dynamic base (ASLR) and NX compatible (DEP); high-entropy addresses on 64-bit;
#     terminal-server aware if it is a program; a 32-bit program large-address aware;
#   - its relocations kept (a base relocation directory, the relocations-stripped
#     flag clear);
#   - stack-protected functions (calls to __stack_chk_fail), with the project's own
#     guard (win32/stack_guard.cpp), never libssp's: no crypto import, no libssp DLL;
#   - an import table naming only KnownDLLs (below), and no delay-load table;
# and every C and C++ compile command of the build (COMPILE_COMMANDS.json) has
# -D_FORTIFY_SOURCE=2 or more with optimisation on, and the strong stack protector
# (the guard's own file, win32/stack_guard.cpp, has none). Names each fault, exits 1.
set -euo pipefail
if (($# < 2)); then
    sed -n '2p' "$0" >&2
    exit 2
fi
commands="$1"
shift

# KnownDLLs on every Windows from 7 to 11 (Session Manager\KnownDLLs): the loader
# maps these from the system folder whatever lies beside the program. Not on it:
# comctl32 (side by side), version, uxtheme, dwmapi, bcrypt, crypt32.
known_dlls=" advapi32.dll clbcatq.dll comdlg32.dll gdi32.dll imagehlp.dll imm32.dll kernel32.dll
 msctf.dll msvcrt.dll normaliz.dll nsi.dll ole32.dll oleaut32.dll psapi.dll rpcrt4.dll
 sechost.dll setupapi.dll shell32.dll shlwapi.dll user32.dll wldap32.dll ws2_32.dll "
known_dlls="${known_dlls//$'\n'/ }"

faults=0
fault() {
    echo "$1: $2"
    faults=$((faults + 1))
}

check_binary() {
    local file="$1" objdump
    case "$(file -b "$file" 2>/dev/null || true)" in
        *PE32+*) objdump=x86_64-w64-mingw32-objdump ;;
        *PE32*) objdump=i686-w64-mingw32-objdump ;;
        *) fault "$file" "not a Windows program or DLL"; return ;;
    esac
    local headers
    headers="$("$objdump" -p "$file")"
    local characteristics dll_characteristics magic
    characteristics=$((16#$(sed -n 's/^Characteristics 0x\([0-9a-f]*\).*/\1/p' <<<"$headers")))
    dll_characteristics=$((16#$(sed -n 's/^DllCharacteristics[[:space:]]*\([0-9a-f]*\).*/\1/p' <<<"$headers")))
    magic="$(sed -n 's/^Magic[[:space:]]*[0-9a-f]*[[:space:]]*(\(.*\))/\1/p' <<<"$headers")"
    local is_dll=0 is_64=0
    ((characteristics & 0x2000)) && is_dll=1
    [[ "$magic" == "PE32+" ]] && is_64=1

    ((dll_characteristics & 0x0040)) || fault "$file" "not dynamic base (no ASLR)"
    ((dll_characteristics & 0x0100)) || fault "$file" "not NX compatible (no DEP)"
    if ((is_64)); then
        ((dll_characteristics & 0x0020)) || fault "$file" "no high-entropy addresses"
    fi
    if ((!is_dll)); then
        ((dll_characteristics & 0x8000)) || fault "$file" "not terminal-server aware"
        if ((!is_64)); then
            ((characteristics & 0x0020)) || fault "$file" "not large-address aware"
        fi
    fi

    ((characteristics & 0x0001)) && fault "$file" "relocations stripped"
    local relocations
    relocations="$(sed -n 's/^Entry 5 [0-9a-f]* \([0-9a-f]*\) Base Relocation Directory.*/\1/p' <<<"$headers")"
    ((16#${relocations:-0} > 0)) || fault "$file" "no base relocations"
    local delay_imports
    delay_imports="$(sed -n 's/^Entry d [0-9a-f]* \([0-9a-f]*\) Delay Import Directory.*/\1/p' <<<"$headers")"
    ((16#${delay_imports:-0} == 0)) || fault "$file" "has a delay-load import table"

    # The import tables alone: from their heading to the next part of the dump.
    local imports
    imports="$(awk '/^The Import Tables/ { f = 1; next }
                    f && /^(There is|The Export Tables|PE File Base Relocations|The Function Table)/ { f = 0 }
                    f' <<<"$headers")"
    local dll
    while read -r dll; do
        [[ -n "$dll" ]] || continue
        local lower="${dll,,}"
        [[ "$known_dlls" == *" $lower "* ]] || fault "$file" "imports $dll, which is not a KnownDLL"
    done < <(sed -n 's/^[[:space:]]*DLL Name: \(.*\)$/\1/p' <<<"$imports")
    local crypto
    crypto="$(grep -v 'DLL Name:' <<<"$imports" | grep -oE '\b(B?Crypt[A-Za-z]*|SystemFunction036)\b' |
        sort -u | tr '\n' ' ' || true)"
    [[ -z "$crypto" ]] || fault "$file" "imports crypto functions: $crypto"

    # The protector's epilogue calls __stack_chk_fail (___stack_chk_fail in 32-bit
    # symbol names); the guard is the project's when libssp's start-up code, with
    # its crypto imports, is absent.
    local checks
    checks="$("$objdump" -d "$file" | grep -cE 'call.*<_{2,3}stack_chk_fail>' || true)"
    ((checks > 0)) || fault "$file" "no stack-protected function (no call to __stack_chk_fail)"
    local fortified
    fortified="$("$objdump" -d "$file" | grep -cE 'call.*<_{2,3}([a-z]+_chk|chk_fail)>' || true)"
    echo "$file: $checks stack-protected returns, $fortified fortified calls"
}

# The flags every compile command must carry: the last -O and the last stack
# protector flag win, as for the compiler.
check_commands() {
    python3 - "$1" <<'EOF'
import json, re, shlex, sys
faults = 0
try:
    entries = json.load(open(sys.argv[1]))
except (OSError, ValueError) as error:
    print(f"{sys.argv[1]}: cannot read the compile commands: {error}")
    sys.exit(1)
checked = 0
for entry in entries:
    # Resource scripts go to windres, which compiles no code.
    if not re.search(r"\.(c|cc|cpp|cxx)$", entry["file"]):
        continue
    checked += 1
    words = entry.get("arguments") or shlex.split(entry["command"])
    source = entry["file"]
    optimise = [w for w in words if re.fullmatch(r"-O[0-9sgz]?|-Ofast", w)]
    protector = [w for w in words if re.fullmatch(r"-f(no-)?stack-protector(-strong|-all|-explicit)?", w)]
    fortify = [w for w in words if w.startswith("-D_FORTIFY_SOURCE=")]
    own_guard = source.replace("\\", "/").endswith("win32/stack_guard.cpp")
    problems = []
    if own_guard:
        if not protector or protector[-1] != "-fno-stack-protector":
            problems.append("the guard's own file must be compiled with -fno-stack-protector")
    else:
        if not protector or protector[-1] not in ("-fstack-protector-strong", "-fstack-protector-all"):
            problems.append("no -fstack-protector-strong")
    if not fortify or int(fortify[-1].split("=", 1)[1] or 0) < 2:
        problems.append("no -D_FORTIFY_SOURCE=2")
    if not optimise or optimise[-1] in ("-O0", "-Og"):
        problems.append("no optimisation, so _FORTIFY_SOURCE has no effect")
    for problem in problems:
        print(f"{source}: {problem}")
        faults += 1
print(f"{sys.argv[1]}: {checked} compile commands checked")
sys.exit(1 if faults else 0)
EOF
}

check_commands "$commands" || faults=$((faults + 1))
for binary in "$@"; do
    check_binary "$binary"
done
if ((faults)); then
    echo "hardening check: $faults faults"
    exit 1
fi
echo "hardening check of $#: OK"
