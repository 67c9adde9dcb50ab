#!/usr/bin/env bash
# The release, end to end, for the x64 program:
# - scripts/release signs with a throw-away certificate (made here, removed at the end), the
#   signature verifies and SHA256SUMS matches;
# - a second build of the same sources in another folder gives the same bytes as the first, and
#   as the signed file without its signature;
# - a missing or wrong password, or a signature that does not verify, fails the release and leaves
#   nothing that looks released;
# - the signed program installs the example setup (examples/basic) under Wine, unattended.
# Uses build/release-x64, a second build folder of its own, and exit_code_probe of build/mingw.
#   tests/release/release_test.sh
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)
cd "$root"
# Only what each run below sets.
unset KEST_SIGN_PFX KEST_SIGN_PASSWORD KEST_SIGN_TIMESTAMP_URL KEST_SIGN_CA_FILE KEST_DIST_DIR \
    KEST_RELEASE_BUILD_DIR

work=$(mktemp -d /tmp/kest-release-test.XXXXXX)
export KEST_WINEPREFIX=$work/wineprefix
cleanup() {
    WINEPREFIX=$KEST_WINEPREFIX wineserver -k >/dev/null 2>&1 || true
    rm -rf "$work" "$KEST_WINEPREFIX.lock"
}
trap cleanup EXIT

failures=0
fail() {
    echo "FAIL: $*" >&2
    failures=$((failures + 1))
}
step() { echo "-- $*"; }
# Runs scripts/release with the given environment and the x64 architecture; its output goes to
# $work/release.log, its exit code to `rc`.
release() {
    rc=0
    env "$@" scripts/release x64 >"$work/release.log" 2>&1 || rc=$?
}
show_release_log() { sed 's/^/   | /' "$work/release.log" >&2; }

step "a throw-away code-signing certificate"
cert=$work/cert
mkdir -m 700 "$cert"
openssl req -x509 -newkey rsa:2048 -nodes -keyout "$cert/key.pem" -out "$cert/cert.pem" -days 2 \
    -subj "/CN=KestUnpack release test (throw-away)" -addext "keyUsage=digitalSignature" \
    -addext "extendedKeyUsage=codeSigning" 2>/dev/null
password=$(openssl rand -hex 16)
KEST_TEST_PASSWORD=$password openssl pkcs12 -export -out "$cert/signer.pfx" \
    -inkey "$cert/key.pem" -in "$cert/cert.pem" -passout env:KEST_TEST_PASSWORD
signing=(KEST_SIGN_PFX="$cert/signer.pfx" KEST_SIGN_PASSWORD="$password")

step "scripts/release x64, signed"
dist=$work/dist
release KEST_DIST_DIR="$dist" "${signing[@]}" KEST_SIGN_CA_FILE="$cert/cert.pem"
signed=$dist/x64/KestUnpack.exe
if [ "$rc" -ne 0 ] || [ ! -f "$signed" ]; then
    show_release_log
    echo "FAIL: the signed release did not complete (exit code $rc)" >&2
    exit 1
fi
grep -q '^release: done, signed:' "$work/release.log" || fail "the release does not say it is signed"
(cd "$dist" && sha256sum --quiet -c SHA256SUMS) || fail "SHA256SUMS does not match the files"
[ "$(cut -d' ' -f3 "$dist/SHA256SUMS")" == x64/KestUnpack.exe ] ||
    fail "SHA256SUMS should list x64/KestUnpack.exe alone: $(cat "$dist/SHA256SUMS")"
osslsigncode verify -in "$signed" -CAfile "$cert/cert.pem" >"$work/verify.log" 2>&1 ||
    fail "the signature does not verify: $(tail -n 5 "$work/verify.log")"
grep -q 'Subject: /CN=KestUnpack release test (throw-away)' "$work/verify.log" ||
    fail "the signer is not the test certificate"
cp "$signed" "$work/signed.exe"

step "the same sources built again in another folder, unsigned"
release KEST_DIST_DIR="$work/dist-unsigned" KEST_RELEASE_BUILD_DIR="$work/second-build"
unsigned=$work/dist-unsigned/x64/KestUnpack.exe
if [ "$rc" -ne 0 ] || [ ! -f "$unsigned" ]; then
    show_release_log
    fail "the unsigned release did not complete (exit code $rc)"
else
    grep -q '^release: done, UNSIGNED' "$work/release.log" ||
        fail "the unsigned release does not say it is unsigned"
    cmp "$root/build/release-x64/bin/KestUnpack.exe" "$work/second-build/release-x64/bin/KestUnpack.exe" ||
        fail "two builds of the same sources differ"
    osslsigncode remove-signature -in "$work/signed.exe" -out "$work/signature-removed.exe" \
        >/dev/null 2>&1 || fail "cannot remove the signature"
    cmp -s "$work/signed.exe" "$unsigned" && fail "the signed file is the unsigned one"
    cmp "$work/signature-removed.exe" "$unsigned" ||
        fail "the signed file without its signature is not the unsigned build"
fi

step "signing that cannot succeed fails the release and leaves nothing released"
# what is wrong | environment | a part of the message
failing_cases=(
    "no password|KEST_SIGN_PFX=$cert/signer.pfx|KEST_SIGN_PASSWORD is not set"
    "a wrong password|KEST_SIGN_PFX=$cert/signer.pfx KEST_SIGN_PASSWORD=wrong|signing failed"
    "an untrusted root|${signing[*]}|does not verify"
)
for failing_case in "${failing_cases[@]}"; do
    IFS='|' read -r what environment message <<<"$failing_case"
    read -r -a environment <<<"$environment"
    # A release made before, which the failed one must not leave standing.
    cp "$work/signed.exe" "$dist/x64/KestUnpack.exe"
    (cd "$dist" && sha256sum x64/KestUnpack.exe >SHA256SUMS)
    release KEST_DIST_DIR="$dist" "${environment[@]}"
    if [ "$rc" -eq 0 ] || ! grep -qF "$message" "$work/release.log"; then
        show_release_log
        fail "$what: expected a failure saying \"$message\", exit code $rc"
    fi
    for left in "$dist/SHA256SUMS" "$dist/x64/KestUnpack.exe"; do
        [ ! -e "$left" ] || fail "$what: $left is left behind"
    done
done

step "the signed program installs the example setup under Wine (/VERYSILENT /SUPPRESSMSGBOXES)"
cmake --preset mingw >/dev/null
cmake --build --preset mingw --target exit_code_probe >/dev/null
probe=$root/build/mingw/bin/exit_code_probe.exe
wine_run=$root/cmake/wine-run
winpath() { printf 'Z:%s' "${1//\//\\}"; }
setup=$work/setup
mkdir -p "$setup"
cp examples/basic/Setup.qsx examples/basic/*.txt "$setup/"
cp "$work/signed.exe" "$setup/KestUnpack.exe"
# What the parent application's installer left: its folder and the registry value naming it.
"$wine_run" reg add 'HKEY_CURRENT_USER\Software\KestExample\Main' /v InstallPath /t REG_SZ \
    /d 'C:\KestExample\Main\main.exe' /f </dev/null >/dev/null 2>&1
drive_c=$KEST_WINEPREFIX/drive_c
mkdir -p "$drive_c/KestExample/Main"
printf 'the parent application\r\n' >"$drive_c/KestExample/Main/main.exe"
rc=$("$wine_run" "$probe" "$(winpath "$setup")" "$(winpath "$setup/KestUnpack.exe")" /VERYSILENT \
    /SUPPRESSMSGBOXES "/LOG=$(winpath "$work/install.log")" </dev/null 2>/dev/null | tr -d '\r')
if [ "$rc" != 0 ]; then
    fail "the signed program ended with exit code [$rc]; its log:"
    [ -f "$work/install.log" ] && tr -d '\r' <"$work/install.log" | sed 's/^/   | /' >&2
fi
for installed in Main/Viewer/viewer.txt Shared/shared.txt; do
    [ -f "$drive_c/KestExample/$installed" ] || fail "C:\\KestExample\\$installed is not installed"
done

if [ "$failures" -ne 0 ]; then
    echo "release test: $failures failure(s)" >&2
    exit 1
fi
echo "release test: passed"
