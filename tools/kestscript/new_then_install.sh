#!/usr/bin/env bash
# From a folder of files to an installed package: kestscript new writes the script (a group with
# an absolute destination, then a second group appended below a registry location), check --files
# passes it, and KestUnpack.exe installs it under Wine as a deployment tool starts it.
#   new_then_install.sh <kestscript.exe> <KestUnpack.exe> <work folder> <wine-run>
set -euo pipefail
kestscript=$1 exe=$2 root=$3 wine_run=$4

setup=$root/setup dest=$root/dest log=$root/log.txt
regkey='HKEY_CURRENT_USER\Software\KestUnpackKestscript'
failures=0
winpath() { printf 'Z:%s' "${1//\//\\}"; }
fail() { echo "FAIL: $*" >&2; failures=$((failures + 1)); }
wine_quiet() { "$wine_run" "$@" </dev/null 2>/dev/null | tr -d '\r'; }
has_value() { "$wine_run" reg query "$1" /v "$2" </dev/null >/dev/null 2>&1; }
expect_file() { [ -f "$1" ] && [ "$(cat "$1")" == "$2" ] || fail "file $1: expected [$2]"; }

rm -rf "$root"
mkdir -p "$setup/docs" "$dest/App"
printf 'viewer' >"$setup/viewer.txt"
printf 'library' >"$setup/view.dll"
printf 'left out' >"$setup/docs/readme.txt"
cp "$exe" "$setup/KestUnpack.exe"
wine_quiet reg delete "$regkey" /f >/dev/null || true
wine_quiet reg add "$regkey\\Main" /v InstallPath /t REG_SZ /d "$(winpath "$dest/App/app.exe")" /f \
    >/dev/null

script=$(winpath "$setup/Setup.qsx")
"$wine_run" "$kestscript" new "$(winpath "$setup")" --group Viewer --dest "$(winpath "$dest/Viewer")" \
    --stamp "$regkey\\Viewer" LastUpdate -o "$script" </dev/null || fail "kestscript new"
"$wine_run" "$kestscript" new "$(winpath "$setup")" --group Data --location "$regkey\\Main" \
    InstallPath --sub-dir Data --stamp "$regkey\\Data" LastUpdate --append "$script" </dev/null ||
    fail "kestscript new --append"
"$wine_run" "$kestscript" check --files "$script" </dev/null || fail "kestscript check --files"
"$wine_run" "$kestscript" format --check "$script" </dev/null || fail "kestscript format --check"

# KestUnpack reads Setup.qsx from its current folder, which Wine takes from ours.
rc=0
(cd "$setup" && "$wine_run" KestUnpack.exe /VERYSILENT /SUPPRESSMSGBOXES \
    "/LOG=$(winpath "$log")" </dev/null >/dev/null 2>&1) || rc=$?
[ "$rc" == 0 ] || { fail "KestUnpack.exe exit code $rc"; cat "$log" >&2 || true; }
expect_file "$dest/Viewer/viewer.txt" viewer
expect_file "$dest/Viewer/view.dll" library
expect_file "$dest/App/Data/viewer.txt" viewer
expect_file "$dest/App/Data/view.dll" library
[ ! -e "$dest/Viewer/KestUnpack.exe" ] || fail "the program was listed as a file of the group"
has_value "$regkey\\Viewer" LastUpdate || fail "no stamp for Viewer"
has_value "$regkey\\Data" LastUpdate || fail "no stamp for Data"
# The run deletes the setup files it knows: the script and the sources.
[ ! -e "$setup/Setup.qsx" ] && [ ! -e "$setup/viewer.txt" ] || fail "setup files left behind"

wine_quiet reg delete "$regkey" /f >/dev/null || true
exit $((failures > 0))
