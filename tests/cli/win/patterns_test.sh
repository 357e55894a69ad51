#!/usr/bin/env bash
# Usage: patterns_test.sh PBO_EXE WORK_DIR [NATIVE_PBO]
# Exclude rules as a .gitignore user writes them, on Windows: a .pboignore saved
# with CRLF, "/" or "\" tying a pattern to the top, "!" bringing a file back, letter
# case ignored; list's selection; the --json outputs; diff of a product block.
source "$(dirname "${BASH_SOURCE[0]}")/common.sh"

mkdir -p src/sub src/deep/sub
printf 'a' >src/a.txt
printf 'x' >src/sub/x.txt
printf 'y' >src/deep/sub/y.txt
printf 'b' >src/a.bak
printf 'k' >src/Keep.bak
printf '# editor litter\r\n/SUB\r\n*.bak\r\n\r\n!keep.bak\r\n' >src/.pboignore

win pack src o.pbo || fail "pack"
win list --porcelain o.pbo || fail "list"
[ "$(cut -f1 out.txt | tr '\n' ' ')" = 'Keep.bak a.txt deep\sub\y.txt ' ] ||
    fail "pack with the .pboignore took $(cut -f1 out.txt | tr '\n' ' ')"

win pack --exclude '\deep' --exclude '!sub/x.txt' src p.pbo || fail "pack --exclude"
grep -q 'brings nothing back' err.txt || fail "a ! rule under a folder left out was not warned about"
win list --porcelain p.pbo || fail "list p.pbo"
[ "$(cut -f1 out.txt | tr '\n' ' ')" = 'Keep.bak a.txt ' ] ||
    fail "pack --exclude '\\deep' took $(cut -f1 out.txt | tr '\n' ' ')"

win list --porcelain o.pbo '*.TXT' || fail "list with a pattern"
[ "$(cut -f1 out.txt | tr '\n' ' ')" = 'a.txt deep\sub\y.txt ' ] || fail "list '*.TXT' listed $(cut -f1 out.txt)"
run list o.pbo nothing
[ $code -eq 2 ] || fail "list of a pattern that matches nothing exited $code, not 2"
grep -q 'no entry matches nothing' err.txt || fail "the pattern that matches nothing was not named"

win verify --json o.pbo || fail "verify --json"
grep -q '"methodField": "0x43707273"' out.txt || fail "verify --json lacks the raw method"
win info --json o.pbo || fail "info --json"
grep -q '"entries": 3, "compressed": 3' out.txt || fail "info --json lacks the counts"

# A product block: a reader's mark at offsets 34 to 43.
printf '%034dResistance%02d' 0 0 | tr '0' '\000' >block.bin
win pack --product-block block.bin src q.pbo || fail "pack --product-block"
run diff o.pbo q.pbo
[ $code -eq 1 ] || fail "diff of a product block added exited $code, not 1"
grep -q '^product block added' out.txt || fail "diff did not tell the product block added"
echo "patterns, selection, JSON and product block diff: as on Linux"
