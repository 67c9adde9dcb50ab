#!/usr/bin/env bash
# Names outside ASCII, from the folder to the installer: kestscript new writes a folder's
# Japanese and accented file names in the script's code page, check --files finds every file
# again, and KestUnpack.exe /WHATIF, reading the script in its machine's code page, finds every
# source. Code page 932 runs under the Japanese locale (Wine then gives programs code page 932),
# once with the script made there and once made on a machine of code page 1252 with --codepage
# 932; code page 1252 runs under C.UTF-8.
#   new_names_then_install.sh <kestscript.exe> <KestUnpack.exe> <work folder> <wine-run>
set -euo pipefail
kestscript=$1 exe=$2 root=$3 wine_run=$4

regkey='HKEY_CURRENT_USER\Software\KestUnpackKestscriptNames'
failures=0
winpath() { printf 'Z:%s' "${1//\//\\}"; }
fail() { echo "FAIL: $*" >&2; failures=$((failures + 1)); }

if ! locale -a 2>/dev/null | grep -qix 'ja_JP\.utf-\?8'; then
    echo "skipped: no ja_JP.UTF-8 locale (scripts/deps makes it)"
    exit 77
fi

# round_trip <name> <locale of new> <locale of the install> <code page> <files...>
round_trip() {
    local name=$1 make_locale=$2 run_locale=$3 codepage=$4
    shift 4
    local setup=$root/$name log=$root/$name.log
    rm -rf "$setup" "$log"
    mkdir -p "$setup"
    for file in "$@"; do printf '%s' "$file" >"$setup/$file"; done
    cp "$exe" "$setup/KestUnpack.exe"
    local script
    script=$(winpath "$setup/Setup.qsx")
    LANG=$make_locale LC_ALL=$make_locale "$wine_run" "$kestscript" new "$(winpath "$setup")" \
        --group Names --dest "$(winpath "$root/$name-dest")" --stamp "$regkey\\$name" LastUpdate \
        --codepage "$codepage" -o "$script" </dev/null || fail "$name: kestscript new"
    LANG=$make_locale LC_ALL=$make_locale "$wine_run" "$kestscript" check --files \
        --codepage "$codepage" "$script" </dev/null || fail "$name: kestscript check --files"
    local rc=0
    (cd "$setup" && LANG=$run_locale LC_ALL=$run_locale "$wine_run" KestUnpack.exe /WHATIF \
        "/LOG=$(winpath "$log")" </dev/null >/dev/null 2>&1) || rc=$?
    [ "$rc" == 0 ] || fail "$name: KestUnpack.exe /WHATIF exit code $rc"
    local found
    found=$(LC_ALL=C grep -ac $'^FILE\t.*\tNEW' "$log" || true)
    [ "$found" == "$#" ] || fail "$name: /WHATIF found $found of $# files new"
    if LC_ALL=C grep -aq MISSING "$log"; then fail "$name: /WHATIF reports a missing file"; fi
    [ "$failures" == 0 ] || { iconv -f "CP$codepage" -t UTF-8 "$log" >&2 || cat "$log" >&2; }
}

# 表 ends in the byte of "\" in code page 932.
japanese=(日本語.txt 表.txt ｶﾀｶﾅ.dat plain.txt)
round_trip ja ja_JP.UTF-8 ja_JP.UTF-8 932 "${japanese[@]}"
round_trip ja-from-1252 C.UTF-8 ja_JP.UTF-8 932 "${japanese[@]}"
round_trip accented C.UTF-8 C.UTF-8 1252 café.txt Ärger.txt naïve.dll plain.txt

# A name that the code page lacks is refused, named, and nothing is written.
rm -rf "$root/refused" && mkdir -p "$root/refused" && printf x >"$root/refused/café.txt"
if LANG=C.UTF-8 LC_ALL=C.UTF-8 "$wine_run" "$kestscript" new "$(winpath "$root/refused")" \
    --group G --dest 'C:\Kest' --stamp "$regkey\\G" LastUpdate --codepage 932 \
    -o "$(winpath "$root/refused/Setup.qsx")" </dev/null 2>"$root/refused.err"; then
    fail "new accepted a name that code page 932 lacks"
fi
grep -q 'code page 932 has no' "$root/refused.err" || fail "new did not name the character"
[ ! -e "$root/refused/Setup.qsx" ] || fail "new wrote a script all the same"

exit $((failures > 0))
