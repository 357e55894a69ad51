#!/usr/bin/env bash
# Usage: check-signing.sh [BUILD_DIR]
# Builds the 32-bit release package signed, in BUILD_DIR (build/win32-signed by
# default), with a throwaway CA and code-signing certificate it makes in
# BUILD_DIR-keys, and fails unless:
#   - PboPatcher.exe, pbo.exe and kvr_ex.dll verify against that CA
#     (osslsigncode verify -CAfile), and a copy stripped of its signature does not;
#   - the patcher carries the signed library, and the package the signed programs
#     (its SHA256SUMS checked by make-package.py --check);
#   - a second build (the three binaries linked and signed again) gives the same
#     bytes, package included;
#   - the certificate's password appears nowhere in the build folder.
# Only the product is built (BUILD_TESTING=OFF).
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
cd "$root"
build="${1:-build/win32-signed}"
keys="$build-keys"
jobs="${JOBS:-6}"

fail() {
    echo "check-signing: $*" >&2
    exit 1
}

# The throwaway certificates: a CA, and a code-signing certificate it issues.
rm -rf "$keys"
mkdir -p "$keys"
chmod 700 "$keys"
(
    cd "$keys"
    openssl req -x509 -newkey rsa:2048 -nodes -keyout ca.key -out ca.pem -days 3650 \
        -subj "/CN=PBO Patcher throwaway test CA" \
        -addext "basicConstraints=critical,CA:TRUE" \
        -addext "keyUsage=critical,keyCertSign,cRLSign" 2>/dev/null
    openssl req -newkey rsa:2048 -nodes -keyout signer.key -out signer.csr \
        -subj "/CN=PBO Patcher throwaway test signer" 2>/dev/null
    printf '%s\n' "basicConstraints=CA:FALSE" "keyUsage=critical,digitalSignature" \
        "extendedKeyUsage=codeSigning" >signer.ext
    openssl x509 -req -in signer.csr -CA ca.pem -CAkey ca.key -CAcreateserial \
        -out signer.pem -days 3650 -extfile signer.ext 2>/dev/null
    (umask 077 && openssl rand -hex 24 >password.txt)
    openssl pkcs12 -export -inkey signer.key -in signer.pem -certfile ca.pem \
        -out signer.p12 -passout file:password.txt
)
password="$(head -1 "$keys/password.txt")"

cmake --preset win32 -B "$build" -DBUILD_TESTING=OFF \
    -DPBO_SIGN_PKCS12="$root/$keys/signer.p12" \
    -DPBO_SIGN_PASSWORD_FILE="$root/$keys/password.txt" >/dev/null
cmake --build "$build" -j "$jobs" --target package

version="$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$build/CMakeCache.txt")"
binaries=("$build/app/PboPatcher.exe" "$build/pbo/pbo.exe" "$build/codec/win/kvr_ex.dll")
package="$build/PboPatcher-$version.zip"

for binary in "${binaries[@]}"; do
    osslsigncode verify -CAfile "$keys/ca.pem" -in "$binary" >"$keys/verify.log" 2>&1 ||
        { cat "$keys/verify.log"; fail "$binary: the signature does not verify"; }
    grep -q "Signature verification: ok" "$keys/verify.log" ||
        { cat "$keys/verify.log"; fail "$binary: no verified signature"; }
    grep -qE "^Message digest algorithm *: SHA256" "$keys/verify.log" || fail "$binary: not signed with SHA-256"
    echo "$binary: signature verified"
done
# The verification can fail: the same file without its signature.
osslsigncode remove-signature -in "${binaries[2]}" -out "$keys/unsigned.dll" >/dev/null
if osslsigncode verify -CAfile "$keys/ca.pem" -in "$keys/unsigned.dll" >/dev/null 2>&1; then
    fail "a file without a signature verifies"
fi

python3 - "$package" "$version" "${binaries[@]}" <<'EOF'
import sys, zipfile
package, version, patcher, pbo, library = sys.argv[1:]
read = lambda path: open(path, "rb").read()
if read(library) not in read(patcher):
    sys.exit(f"{patcher}: does not carry the signed {library}")
with zipfile.ZipFile(package) as archive:
    for path, name in ((patcher, "PboPatcher.exe"), (pbo, "pbo.exe")):
        if archive.read(f"PboPatcher-{version}/{name}") != read(path):
            sys.exit(f"{package}: {name} is not the signed {path}")
print(f"{patcher}: carries the signed library; {package}: holds the signed programs")
EOF

# The second build: the same inputs, linked and signed again.
sums() { sha256sum "${binaries[@]}" "$package"; }
first="$(sums)"
rm -f "${binaries[@]}" "$package"
cmake --build "$build" -j "$jobs" --target package >/dev/null
second="$(sums)"
if [[ "$first" != "$second" ]]; then
    diff <(echo "$first") <(echo "$second") || true
    fail "two signed builds differ"
fi
echo "two signed builds are byte-identical"

if grep -rqF -- "$password" "$build"; then
    fail "the password stands in the build folder: $(grep -rlF -- "$password" "$build" | head -3)"
fi
echo "signed build: OK"
