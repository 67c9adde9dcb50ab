#!/usr/bin/env bash
# The release, end to end, for the x64 programs (KestUnpack.exe and kestscript.exe):
# - scripts/release signs both with a throw-away certificate (made here, removed at the end), the
#   signatures verify and SHA256SUMS matches;
# - a second build of the same sources in another folder gives the same bytes as the first, and
#   as the signed files without their signatures; the README's table gives their sizes
#   (tests/release/readme_sizes.sh);
# - a missing or wrong password, or a signature that does not verify, fails the release and leaves
#   nothing that looks released;
# - the signed program installs the example setup (examples/basic) under Wine, unattended, and its
#   log names the version and commit of the build;
# - a clone of the commit with a tag v1.2.3 and one commit after it releases programs whose version
#   records say 1.2.3.1 and name that commit, and kestscript --version says so under Wine.
# Uses build/release-x64, a second build folder and a clone of its own, and exit_code_probe of
# build/mingw.
#   tests/release/release_test.sh
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)
cd "$root"
# Only what each run below sets.
unset KEST_SIGN_PFX KEST_SIGN_PASSWORD KEST_SIGN_TIMESTAMP_URL KEST_SIGN_CA_FILE KEST_DIST_DIR \
    KEST_RELEASE_BUILD_DIR

work=$(mktemp -d -t kest-release-test.XXXXXX)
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
programs=(KestUnpack.exe kestscript.exe)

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
grep -q '^release: done, signed, version ' "$work/release.log" || fail "the release does not say it is signed"
(cd "$dist" && sha256sum --quiet -c SHA256SUMS) || fail "SHA256SUMS does not match the files"
[ "$(cut -d' ' -f3 "$dist/SHA256SUMS" | paste -sd' ')" == "x64/KestUnpack.exe x64/kestscript.exe" ] ||
    fail "SHA256SUMS should list x64/KestUnpack.exe and x64/kestscript.exe: $(cat "$dist/SHA256SUMS")"
for program in "${programs[@]}"; do
    osslsigncode verify -in "$dist/x64/$program" -CAfile "$cert/cert.pem" >"$work/verify.log" 2>&1 ||
        fail "the signature of $program does not verify: $(tail -n 5 "$work/verify.log")"
    grep -q 'Subject: /CN=KestUnpack release test (throw-away)' "$work/verify.log" ||
        fail "the signer of $program is not the test certificate"
    cp "$dist/x64/$program" "$work/signed-$program"
done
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
    for program in "${programs[@]}"; do
        cmp "$root/build/release-x64/bin/$program" "$work/second-build/release-x64/bin/$program" ||
            fail "two builds of the same sources differ: $program"
        osslsigncode remove-signature -in "$work/signed-$program" \
            -out "$work/signature-removed-$program" >/dev/null 2>&1 ||
            fail "cannot remove the signature of $program"
        cmp -s "$work/signed-$program" "$work/dist-unsigned/x64/$program" &&
            fail "the signed $program is the unsigned one"
        cmp "$work/signature-removed-$program" "$work/dist-unsigned/x64/$program" ||
            fail "the signed $program without its signature is not the unsigned build"
    done
fi

step "the README's table of sizes against the unsigned release"
[ ! -d "$work/dist-unsigned/x64" ] || tests/release/readme_sizes.sh "$work/dist-unsigned" ||
    fail "the README's sizes are not those of the release (the rows above are the built ones)"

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
    for program in "${programs[@]}"; do cp "$work/signed-$program" "$dist/x64/$program"; done
    (cd "$dist" && sha256sum x64/KestUnpack.exe x64/kestscript.exe >SHA256SUMS)
    release KEST_DIST_DIR="$dist" "${environment[@]}"
    if [ "$rc" -eq 0 ] || ! grep -qF "$message" "$work/release.log"; then
        show_release_log
        fail "$what: expected a failure saying \"$message\", exit code $rc"
    fi
    for left in "$dist/SHA256SUMS" "$dist/x64/KestUnpack.exe" "$dist/x64/kestscript.exe"; do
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
# The log's first line names the version and commit that the release build wrote.
display=$(sed -n 's/^#define KEST_VERSION_DISPLAY "\(.*\)"$/\1/p' \
    "$root/build/release-x64/src/generated/kest_version.h")
first_line=$(head -n 1 "$work/install.log" 2>/dev/null | tr -d '\r')
[[ "$first_line" == "! KestUnpack $display log, started "* ]] ||
    fail "the log's first line [$first_line] does not name the version [$display]"

step "a clone tagged v1.2.3, one commit after the tag: version 1.2.3.1 and that commit"
if head=$(git -C "$root" rev-parse --verify HEAD 2>/dev/null); then
    tagged=$work/tagged
    git clone -q "$root" "$tagged"
    git -C "$tagged" checkout -q --detach "$head"
    git -C "$tagged" tag v1.2.3
    git -C "$tagged" -c user.name=Tester -c user.email=tester@example.invalid \
        commit -q --allow-empty -m "one commit after the release tag"
    tagged_commit=$(git -C "$tagged" rev-parse HEAD | cut -c1-12)
    rc=0
    (cd "$tagged" && env KEST_DIST_DIR="$work/dist-tagged" scripts/release x64) \
        >"$work/release.log" 2>&1 || rc=$?
    if [ "$rc" -ne 0 ]; then
        show_release_log
        fail "the tagged clone's release failed (exit code $rc)"
    else
        grep -qF "release: done, UNSIGNED (no KEST_SIGN_PFX given), version 1.2.3.1 (commit $tagged_commit):" \
            "$work/release.log" || { show_release_log; fail "the release does not name 1.2.3.1"; }
        for program in "${programs[@]}"; do
            record=$(/usr/bin/python3 tests/release/version_resource.py \
                "$work/dist-tagged/x64/$program") || fail "$program: no version record"
            for wanted in "FileVersion-numbers 1.2.3.1" "ProductVersion-numbers 1.2.3.1" \
                "FileVersion 1.2.3.1" "ProductVersion 1.2.3.1" "Comments commit $tagged_commit"; do
                grep -qxF "$wanted" <<<"$record" ||
                    fail "$program: the version record lacks [$wanted]: $(paste -sd'|' <<<"$record")"
            done
        done
        said=$("$wine_run" "$work/dist-tagged/x64/kestscript.exe" --version </dev/null 2>/dev/null |
            tr -d '\r')
        [ "$said" == "kestscript 1.2.3.1 (commit $tagged_commit)" ] ||
            fail "kestscript --version of the tagged clone says [$said]"
    fi
else
    echo "   skipped: $root is not a git checkout"
fi

if [ "$failures" -ne 0 ]; then
    echo "release test: $failures failure(s)" >&2
    exit 1
fi
echo "release test: passed"
