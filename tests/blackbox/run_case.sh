#!/usr/bin/env bash
# One black-box case: lays out a setup folder, runs KestUnpack.exe in it under Wine the way a
# deployment tool does (/VERYSILENT /SUPPRESSMSGBOXES /LOG=...), and checks the exit code, the log
# file, the files and the registry.
#   run_case.sh <case> <KestUnpack.exe> <exit_code_probe.exe> <work folder> <wine-run>
#               <module_probe.exe>
set -euo pipefail
case_name=$1 exe=$2 probe=$3 work=$4 wine_run=$5 module_probe=$6

root=$work/$case_name
setup=$root/setup dest=$root/dest log=$root/log.txt
regbase='HKEY_CURRENT_USER\Software\KestUnpackBlackbox'
regkey="$regbase\\$case_name"
failures=0

winpath() { printf 'Z:%s' "${1//\//\\}"; }
fail() { echo "FAIL: $*" >&2; failures=$((failures + 1)); }
expect_eq() { [ "$2" == "$3" ] || fail "$1: expected [$3], got [$2]"; }
expect_file() { [ -f "$1" ] && [ "$(cat "$1")" == "$2" ] || fail "file $1: expected [$2]"; }
expect_no_file() { [ ! -e "$1" ] || fail "$1 should not exist"; }
wine_quiet() { "$wine_run" "$@" </dev/null 2>/dev/null | tr -d '\r'; }
reg_set() { wine_quiet reg add "$1" /v "$2" /t REG_SZ /d "$3" /f >/dev/null; }
# The data of a REG_SZ value, or nothing when it is missing.
reg_get() {
    wine_quiet reg query "$1" /v "$2" | sed -n "s/^ *$2 *REG_SZ *//p" || true
}
expect_stamp() {
    local stamp
    stamp=$(reg_get "$1" "$2")
    [[ "$stamp" =~ ^[0-2][0-9]:[0-5][0-9]\ [0-3][0-9]-[01][0-9]-[0-9]{4}$ ]] ||
        fail "stamp $1\\$2: got [$stamp]"
}
expect_no_stamp() { [ -z "$(reg_get "$1" "$2")" ] || fail "stamp $1\\$2 should not exist"; }
# Log lines as the program writes them: each ended with CR LF.
crlf() { printf '%s\r\n' "$@"; }
expect_log() {
    local expected
    expected=$(crlf "$@" | od -c)
    [ -f "$log" ] || { fail "no log file"; return; }
    [ "$(od -c <"$log")" == "$expected" ] || {
        fail "log differs; expected:"
        crlf "$@" | cat -A >&2
        echo "got:" >&2
        cat -A "$log" >&2
    }
}

# Script text: header, then the groups given as lines already formatted.
separator=$(printf '/%.0s' {1..70})
script_header() { crlf "CREATING_APPLICATION = [Blackbox]" "$separator"; }
# group NAME SUBDIR KIND(abs|rel) A B REGKEY FILES...: KIND abs takes A = TRUE/FALSE; rel takes
# A = LOC_REG_KEY, B = LOC_REG_ENTRY.
group() {
    local name=$1 subdir=$2 kind=$3 a=$4 b=$5 stampkey=$6
    shift 6
    crlf "FILE_GROUP [$name]" "{" "	SUB_DIR = [$subdir]"
    if [ "$kind" == abs ]; then
        crlf "	ABSOLUTE_PATH" "	{" "		CLIENT_CONFIRM_PATH = [$a]" "	}"
    else
        crlf "	RELATIVE_PATH" "	{" "		LOC_REG_KEY = [$a]" "		LOC_REG_ENTRY = [$b]" "	}"
    fi
    crlf "	FILES" "	{"
    local f
    for f in "$@"; do crlf "		[$f]"; done
    crlf "	}" "	LAST_UPDATE_ENTRY" "	{" "		REG_KEY[$stampkey]" "		REG_ENTRY[LastUpdate]" "	}" "}"
    crlf "$separator"
}
source_file() { printf 'contents of %s' "$1" >"$setup/$1"; }

# Runs the program in the setup folder; sets `rc` to its full exit code.
run_kest() {
    rc=$("$wine_run" "$probe" "$(winpath "$setup")" "$(winpath "$exe")" "$@" </dev/null 2>/dev/null |
        tr -d '\r')
}

rm -rf "$root"
mkdir -p "$setup" "$dest"
wine_quiet reg delete "$regkey" /f >/dev/null || true
banner="KestUnpack 1.0.0.1 - parsing setup file"
unattended=(/VERYSILENT /SUPPRESSMSGBOXES "/LOG=$(winpath "$log")")

case $case_name in
success)
    # A registry-relative group below the location another application keeps, and an absolute
    # group that asks for confirmation, answered by /DIR.
    mkdir -p "$dest/App"
    reg_set "$regkey\\App" Path "$(winpath "$dest/App/app.exe")"
    source_file view.exe
    source_file view.hlp
    source_file common.dll
    { script_header
      group Viewer 'Data\Viewer' rel "$regkey\\App" Path "$regkey\\Viewer" view.exe view.hlp
      group Shared "$(winpath "$dest/Proposed")" abs TRUE "" "$regkey\\Shared" common.dll
    } >"$setup/Setup.qsx"
    run_kest "${unattended[@]}" "/DIR=$(winpath "$dest/Shared")"
    expect_eq "exit code" "$rc" 0
    viewer="$(winpath "$dest/App")\\Data\\Viewer\\"
    shared="$(winpath "$dest/Shared")\\"
    expect_log "$banner" "Finished parsing setup file - Script created by Blackbox" \
        "Processing Viewer" "Getting destination path from the registry" \
        "Finished getting destination path from the registry" \
        "Validating destination path" "Finished validating destination path" \
        "Moving files into $viewer" "Moving file view.exe" "Finished moving file view.exe" \
        "Moving file view.hlp" "Finished moving file view.hlp" \
        "Finished moving files into $viewer" "Finished processing Viewer" \
        "Processing Shared" "Getting destination path " "Finished getting destination path " \
        "Validating destination path" "Finished validating destination path" \
        "Moving files into $shared" "Moving file common.dll" "Finished moving file common.dll" \
        "Finished moving files into $shared" "Finished processing Shared" \
        "! All tasks completed successfully" "All tasks completed successfully"
    expect_file "$dest/App/Data/Viewer/view.exe" "contents of view.exe"
    expect_file "$dest/App/Data/Viewer/view.hlp" "contents of view.hlp"
    expect_file "$dest/Shared/common.dll" "contents of common.dll"
    expect_no_file "$dest/Proposed"
    expect_stamp "$regkey\\Viewer" LastUpdate
    expect_stamp "$regkey\\Shared" LastUpdate
    expect_eq "setup folder after the run" "$(ls -A "$setup")" ""
    ;;
empty-script)
    script_header >"$setup/Setup.qsx"
    run_kest "${unattended[@]}"
    expect_eq "exit code" "$rc" 0
    expect_log "$banner" "Finished parsing setup file - Script created by Blackbox" \
        "! All tasks completed successfully" "All tasks completed successfully"
    expect_no_file "$setup/Setup.qsx"
    ;;
missing-script)
    source_file a.dll
    run_kest "${unattended[@]}"
    expect_eq "exit code" "$rc" 1603
    expect_log "$banner" "Error parsing setup file" \
        "! An error occured while trying to parse the setup file" \
        "! please ensure that you have a complete and uncorrupted set of setup files" \
        "! If this problem persists, please contact Harnor LTD."
    expect_file "$setup/a.dll" "contents of a.dll"
    ;;
missing-registry-value)
    source_file a.dll
    { script_header; group Main Sub rel "$regkey\\App" Path "$regkey\\Main" a.dll; } \
        >"$setup/Setup.qsx"
    run_kest "${unattended[@]}"
    expect_eq "exit code" "$rc" 1603
    expect_log "$banner" "Finished parsing setup file - Script created by Blackbox" \
        "Processing Main" "Getting destination path from the registry" \
        "Error getting destination path from the registry" \
        "! Error - Could not locate the required destination directory registry entry." \
        "! please ensure that you have a complete and uncorrupted set of setup files." \
        "! If this problem persists, please reinstall the parent application." \
        "! If the problem still persists then please contact Harnor LTD."
    expect_no_stamp "$regkey\\Main" LastUpdate
    expect_eq "setup folder after the run" "$(ls -A "$setup")" ""
    ;;
missing-source)
    source_file a.dll
    { script_header
      group Main "$(winpath "$dest/Prog")" abs FALSE "" "$regkey\\Main" a.dll missing.dll
    } >"$setup/Setup.qsx"
    run_kest "${unattended[@]}"
    expect_eq "exit code" "$rc" 1603
    prog="$(winpath "$dest/Prog")\\"
    error="Error moving file missing.dll : File not found."
    expect_log "$banner" "Finished parsing setup file - Script created by Blackbox" \
        "Processing Main" "Getting destination path " "Finished getting destination path " \
        "Validating destination path" "Finished validating destination path" \
        "Moving files into $prog" "Moving file a.dll" "Finished moving file a.dll" \
        "Moving file missing.dll" "$error" "" "! $error"
    expect_file "$dest/Prog/a.dll" "contents of a.dll"
    expect_eq "destination after the run" "$(ls -A "$dest/Prog")" "a.dll"
    expect_no_stamp "$regkey\\Main" LastUpdate
    expect_eq "setup folder after the run" "$(ls -A "$setup")" ""
    ;;
read-only-target)
    mkdir -p "$dest/Prog"
    printf 'old' >"$dest/Prog/a.dll"
    chmod a-w "$dest/Prog/a.dll"
    source_file a.dll
    { script_header
      group Main "$(winpath "$dest/Prog")" abs FALSE "" "$regkey\\Main" a.dll
    } >"$setup/Setup.qsx"
    run_kest "${unattended[@]}"
    expect_eq "exit code" "$rc" 0
    expect_file "$dest/Prog/a.dll" "contents of a.dll"
    expect_eq "destination after the run" "$(ls -A "$dest/Prog")" "a.dll"
    expect_stamp "$regkey\\Main" LastUpdate
    ;;
bad-switch)
    source_file a.dll
    script_header >"$setup/Setup.qsx"
    run_kest /VERYSILENT /SUPPRESSMSGBOXES /NOSUCHSWITCH
    expect_eq "exit code" "$rc" 1639
    expect_eq "setup folder after the run" "$(ls -A "$setup" | tr '\n' ' ')" "Setup.qsx a.dll "
    ;;
log-not-creatable)
    script_header >"$setup/Setup.qsx"
    run_kest /VERYSILENT /SUPPRESSMSGBOXES "/LOG=$(winpath "$root/no/such/folder/log.txt")"
    expect_eq "exit code" "$rc" 1603
    expect_eq "setup folder after the run" "$(ls -A "$setup")" "Setup.qsx"
    ;;
no-window-dlls)
    # An unattended run shows nothing, so it loads none of the window DLLs: they cost most of a
    # small setup's start-up. (A box or a window loads them when it is shown.)
    source_file a.dll
    { script_header
      group Main "$(winpath "$dest/Prog")" abs TRUE "" "$regkey\\Main" a.dll
    } >"$setup/Setup.qsx"
    report=$("$wine_run" "$module_probe" "$(winpath "$setup")" "$(winpath "$exe")" \
        "${unattended[@]}" </dev/null 2>/dev/null | tr -d '\r')
    expect_eq "exit code" "$(head -n 1 <<<"$report")" 0
    expect_file "$dest/Prog/a.dll" "contents of a.dll"
    modules=$(tail -n +2 <<<"$report")
    # The listing works: the registry's DLL is always there.
    grep -qx advapi32.dll <<<"$modules" || fail "no module list: [$modules]"
    for dll in comctl32.dll comdlg32.dll ole32.dll shell32.dll user32.dll gdi32.dll; do
        ! grep -qx "$dll" <<<"$modules" || fail "$dll loaded by an unattended run"
    done
    ;;
copy-fails-part-way)
    # The program may write at most 16 KiB to any file (a full disk, as far as it can tell), so
    # the copy of big.bin fails after its first 16 KiB, to a new target and to an existing one.
    # Neither leaves a partial file: the new target is removed, the old one stays whole.
    for target in new existing; do
        rm -rf "$setup" "$dest" "$log"
        mkdir -p "$setup" "$dest/Prog"
        [ $target == new ] || printf 'old' >"$dest/Prog/big.bin"
        source_file a.dll
        head -c 100000 /dev/zero >"$setup/big.bin"
        { script_header
          group Main "$(winpath "$dest/Prog")" abs FALSE "" "$regkey\\Main" a.dll big.bin
        } >"$setup/Setup.qsx"
        (trap '' XFSZ; ulimit -f 16; run_kest "${unattended[@]}"; echo "$rc" >"$root/rc")
        expect_eq "$target: exit code" "$(cat "$root/rc")" 1603
        grep -q "^Error moving file big.bin : ." "$log" || fail "$target: no copy error in the log"
        expect_file "$dest/Prog/a.dll" "contents of a.dll"
        if [ $target == new ]; then
            expect_eq "$target: destination" "$(ls -A "$dest/Prog" | tr '\n' ' ')" "a.dll "
        else
            expect_file "$dest/Prog/big.bin" "old"
            expect_eq "$target: destination" "$(ls -A "$dest/Prog" | tr '\n' ' ')" "a.dll big.bin "
        fi
    done
    ;;
long-paths)
    # Destinations deeper than 300 characters, absolute and below a registry location longer
    # than 260: created level by level, copied into, an existing target replaced, stamped.
    level=$(printf 'L%.0s' {1..60})
    deep="$dest/$level/$level/$level/$level/$level"
    mkdir -p "$deep/Abs" "$deep/App/Data"
    printf 'old' >"$deep/Abs/b.dll"
    source_file a.dll
    source_file b.dll
    source_file c.dll
    location="$(winpath "$deep/App")\\app.exe"
    [ ${#location} -gt 260 ] || fail "registry location too short: ${#location}"
    reg_set "$regkey\\App" Path "$location"
    { script_header
      group Abs "$(winpath "$deep/Abs/New/Level")" abs FALSE "" "$regkey\\Abs" a.dll
      group Rel 'Data\Viewer' rel "$regkey\\App" Path "$regkey\\Rel" c.dll
      group Old "$(winpath "$deep/Abs")" abs FALSE "" "$regkey\\Old" b.dll
    } >"$setup/Setup.qsx"
    [ ${#deep} -gt 300 ] || fail "destination too short: ${#deep}"
    run_kest "${unattended[@]}"
    expect_eq "exit code" "$rc" 0
    expect_file "$deep/Abs/New/Level/a.dll" "contents of a.dll"
    expect_file "$deep/App/Data/Viewer/c.dll" "contents of c.dll"
    expect_file "$deep/Abs/b.dll" "contents of b.dll"
    expect_eq "replaced folder" "$(ls -A "$deep/Abs" | tr '\n' ' ')" "New b.dll "
    for group_name in Abs Rel Old; do expect_stamp "$regkey\\$group_name" LastUpdate; done
    tr -d '\r' <"$log" | grep -qxF "Moving files into $(winpath "$deep/App")\\Data\\Viewer\\" ||
        fail "log: no destination below the registry location"
    ;;
*)
    echo "unknown case $case_name" >&2
    exit 2
    ;;
esac

wine_quiet reg delete "$regkey" /f >/dev/null || true
if [ "$failures" -ne 0 ]; then
    echo "$case_name: $failures check(s) failed" >&2
    exit 1
fi
echo "$case_name: passed"
