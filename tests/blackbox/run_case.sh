#!/usr/bin/env bash
# One black-box case: lays out a setup folder, runs KestUnpack.exe in it under Wine the way a
# deployment tool does (/VERYSILENT /SUPPRESSMSGBOXES /LOG=...), and checks the exit code, the log
# file, the files and the registry.
#   run_case.sh <case> <KestUnpack.exe> <exit_code_probe.exe> <work folder> <wine-run>
#               <hold_file.exe> <module_probe.exe> <pending_list_probe.exe> [<kestscript.exe>]
set -euo pipefail
case_name=$1 exe=$2 probe=$3 work=$4 wine_run=$5 holder=$6 module_probe=$7 list_probe=${8:-}
kestscript=${9:-}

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
# The build's version as kest_version.h gives it (KEST_VERSION_HEADER, set by the test): the
# banner and the event show the numbers, the log head the numbers and the commit.
version_define() { sed -n "s/^#define $1 \"\(.*\)\"\$/\1/p" "$KEST_VERSION_HEADER"; }
version=$(version_define KEST_VERSION_TEXT)
version_display=$(version_define KEST_VERSION_DISPLAY)
[ -n "$version" ] && [ -n "$version_display" ] || {
    echo "FAIL: no version in KEST_VERSION_HEADER [${KEST_VERSION_HEADER:-}]" >&2
    exit 1
}
regex_quote() { sed 's#[][\\.^$*+?(){}|]#\\&#g' <<<"$1"; }
# A log starts with five "! " lines about the run and ends with the exit code's line; log_body
# is what lies between them, as written, but for the detail lines ("! " and a time stamp), which
# log_details gives.
log_head_lines=5
detail_line='^! [0-9]{4}-[0-9]{2}-[0-9]{2}T[0-9]{2}:[0-9]{2}:[0-9]{2}\.[0-9]{3} '
log_body() {
    sed -E "/$detail_line/d" "$log" | sed -e "1,${log_head_lines}{/^! /d}" -e '${/^! Exit code /d}'
}
log_details() { grep -E "$detail_line" "$log" | tr -d '\r' | cut -c27-; }
# The head names the program, command line, account, setup folder and system; the last line
# gives the exit code `rc` with its meaning.
expect_log_frame() {
    local head last nl=$'\n'
    local pattern="^! KestUnpack $(regex_quote "$version_display") log, started "
    pattern+="[0-9]{4}-[0-9]{2}-[0-9]{2} "
    pattern+="[0-9]{2}:[0-9]{2}:[0-9]{2} \(local time\)${nl}"
    pattern+="! Command line: [^${nl}]*KestUnpack\.exe\"? [^${nl}]+${nl}"
    pattern+="! Account: [^${nl}]+${nl}! Setup folder: ([^${nl}]+)${nl}! System: Windows [0-9.]+\$"
    head=$(head -n "$log_head_lines" "$log" | tr -d '\r')
    if [[ "$head" =~ $pattern ]]; then
        expect_eq "setup folder in the log head" "${BASH_REMATCH[1]}" "$(winpath "$setup")\\"
    else
        fail "log head: got [$head]"
    fi
    last=$(tail -n 1 "$log" | tr -d '\r')
    [[ "$last" =~ ^"! Exit code $rc: "[a-z].*\.$ ]] || fail "log's last line: got [$last]"
}
expect_log() {
    local expected
    expected=$(crlf "$@" | od -c)
    [ -f "$log" ] || { fail "no log file"; return; }
    expect_log_frame
    [ "$(log_body | od -c)" == "$expected" ] || {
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
# The same with the arguments given as one text, exactly as the command line holds them.
run_kest_raw() {
    rc=$("$wine_run" "$probe" "$(winpath "$setup")" --raw "$(winpath "$exe")" "$1" </dev/null \
        2>/dev/null | tr -d '\r')
}
# Every file of the setup folder with its contents, to tell that a run touched nothing.
setup_state() { (cd "$setup" && find . -type f | sort | while read -r f; do echo "$f: $(od -c "$f")"; done); }
expect_log_has() { [ -f "$log" ] && tr -d '\r' <"$log" | grep -qxF -- "$1" || fail "no log line [$1]"; }
parse_error_lines=("Error parsing setup file"
    "! An error occured while trying to parse the setup file"
    "! please ensure that you have a complete and uncorrupted set of setup files"
    "! If this problem persists, please contact Harnor LTD.")

# Another program holding a file open: hold FILE MILLISECONDS starts it in the background and
# returns once it has the file; release lets go of it at once.
pending_key='HKLM\System\CurrentControlSet\Control\Session Manager'
# hold_as TAG FILE MS [--map] does the same under the name TAG, for cases that hold several
# files; with --map the holder keeps a mapped view of the file, not an open handle.
declare -A holders
hold_as() {
    local tag=$1 file=$2 ms=$3 waited=0
    rm -f "$root/held-$tag" "$root/release-$tag"
    "$wine_run" "$holder" ${4:+"$4"} "$(winpath "$file")" "$(winpath "$root/held-$tag")" \
        "$(winpath "$root/release-$tag")" "$ms" </dev/null >/dev/null 2>&1 &
    holders[$tag]=$!
    while [ ! -f "$root/held-$tag" ] && [ $waited -lt 300 ]; do sleep 0.1; waited=$((waited + 1)); done
    [ -f "$root/held-$tag" ] || fail "the holder $tag did not open $file"
}
release_as() {
    touch "$root/release-$1"
    wait "${holders[$1]}" || true
}
hold() { hold_as main "$1" "$2"; }
release() { release_as main; }
pending_renames() {
    wine_quiet reg query "$pending_key" /v PendingFileRenameOperations 2>/dev/null |
        grep -c PendingFileRenameOperations || true
}

# The machine's restart list byte for byte, as another program reads and writes it: list_get
# prints "<type> <hex>" or "none"; list_set TYPE HEX. u16 gives the hex of a text in UTF-16LE with
# its terminating zero.
list_get() { "$wine_run" "$list_probe" get </dev/null 2>/dev/null | tr -d '\r'; }
list_set() { "$wine_run" "$list_probe" set "$1" "$2" </dev/null >/dev/null 2>&1; }
u16() { printf '%s' "$1" | iconv -f UTF-8 -t UTF-16LE | od -An -tx1 -v | tr -d ' \n'; printf '0000'; }
# A clean-up marker made for the Setup.qsx present (its size and FNV-1a hash): marker_for RESULT
# LINES..., each line as "F<tab>name" or "D<tab>folder".
fnv1a() {
    local h=-3750763034362895579 b
    for b in $(od -An -tu1 -v "$1"); do h=$(((h ^ b) * 1099511628211)); done
    printf '%016x' "$h"
}
marker_for() {
    local result=$1 line
    shift
    printf 'KSTCLEAN 1\r\nSCRIPT %s %s\r\nRESULT %s\r\n' "$(stat -c %s "$setup/Setup.qsx")" \
        "$(fnv1a "$setup/Setup.qsx")" "$result"
    for line in "$@"; do printf '%s\r\n' "$line"; done
    printf 'END\r\n'
}

# As run_kest, for a program that writes to the console it was started from: sets `rc` and
# `console` (what it wrote, CR LF ends made LF).
run_kest_console() {
    "$wine_run" "$probe" "$(winpath "$setup")" "$(winpath "$exe")" "$@" </dev/null 2>/dev/null |
        tr -d '\r' >"$root/stdout.txt"
    rc=$(tail -n 1 "$root/stdout.txt")
    console=$(head -n -1 "$root/stdout.txt")
}
# What a run may change: every entry below the setup folder and the destinations with its
# contents, and the case's registry key with everything below it.
snapshot() {
    (cd "$root" && find setup dest -printf '%p %y %m %s %T@\n' | sort &&
        find setup dest -type f -exec md5sum {} + | sort)
    wine_quiet reg query "$regkey" /s || true
}
expect_unchanged() {
    local after
    after=$(snapshot)
    [ "$after" == "$1" ] || {
        fail "a check before a run changed something"
        diff <(echo "$1") <(echo "$after") >&2 || true
    }
}
expect_console_is_log() { expect_eq "console" "$console" "$(log_body | tr -d '\r')"; }

# The process id of the program a case started: the Windows process whose command line begins
# with the program's name, in this case's Wine prefix (other test runs may be running their own
# copies at the same time).
prefix=$(cd "$(dirname "$wine_run")/.." && pwd)/build/wineprefix
prefix=${KEST_WINEPREFIX:-$prefix}
# shellcheck source=../../cmake/wine-program-pid.sh
. "$(dirname "$wine_run")/wine-program-pid.sh"
program_pid() { kest_program_pid "$prefix"; }

rm -rf "$root"
mkdir -p "$setup" "$dest"
wine_quiet reg delete "$regkey" /f >/dev/null || true
# Each case counts its own restart replacements. A case before it may have left one in the
# shared prefix (a kept file that another run held past the commit's tries, on a loaded machine).
wine_quiet reg delete "$pending_key" /v PendingFileRenameOperations /f >/dev/null || true
banner="KestUnpack $version - parsing setup file"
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
    # The detail lines, with the system's times to the millisecond, elapsed times left out.
    # (The sources are deleted by now: their size is that of what source_file wrote.)
    size_of() { printf 'contents of %s' "$1" | wc -c; }
    expect_eq "detail lines" "$(log_details | sed -E 's/[0-9]+\.[0-9]{3} s/N s/')" "$(printf '%s\n' \
        "group Viewer begins" \
        "file view.exe ($(size_of view.exe) bytes) to ${viewer}view.exe: new" \
        "file view.hlp ($(size_of view.hlp) bytes) to ${viewer}view.hlp: new" \
        "stamp $regkey\\Viewer LastUpdate = $(reg_get "$regkey\\Viewer" LastUpdate)" \
        "group Viewer installed in N s" \
        "group Shared begins" \
        "file common.dll ($(size_of common.dll) bytes) to ${shared}common.dll: new" \
        "stamp $regkey\\Shared LastUpdate = $(reg_get "$regkey\\Shared" LastUpdate)" \
        "group Shared installed in N s" \
        "run ended in N s with exit code 0")"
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
        "! If this problem persists, please contact Harnor LTD." \
        "! Setup.qsx: could not be read: File not found." "! System error 2: File not found."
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
        "! The registry location $regkey\\App, value \"Path\": the key is missing (system error 2: File not found)." \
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
        "Moving file missing.dll" "$error" "" "! System error 2: File not found." "! $error" \
        "! The files of group Main were put back as they were."
    # The group is all or nothing: the folder it made and the file before the failing one go.
    expect_eq "destination after the run" "$(ls -A "$dest")" ""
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
in-use-released)
    # The program holding the target closes within a second: the brief retries outlast it.
    mkdir -p "$dest/Prog"
    printf 'old' >"$dest/Prog/a.dll"
    source_file a.dll
    { script_header
      group Main "$(winpath "$dest/Prog")" abs FALSE "" "$regkey\\Main" a.dll
    } >"$setup/Setup.qsx"
    hold "$dest/Prog/a.dll" 1000
    run_kest "${unattended[@]}"
    release
    expect_eq "exit code" "$rc" 0
    expect_file "$dest/Prog/a.dll" "contents of a.dll"
    expect_eq "destination after the run" "$(ls -A "$dest/Prog")" "a.dll"
    expect_eq "pending renames" "$(pending_renames)" 0
    expect_stamp "$regkey\\Main" LastUpdate
    ;;
in-use-at-restart)
    # Held for the whole run: the replacement waits for the restart, which "wineboot -r" plays.
    mkdir -p "$dest/Prog"
    printf 'old' >"$dest/Prog/a.dll"
    source_file a.dll
    source_file b.dll
    { script_header
      group Main "$(winpath "$dest/Prog")" abs FALSE "" "$regkey\\Main" a.dll b.dll
    } >"$setup/Setup.qsx"
    hold "$dest/Prog/a.dll" 60000
    run_kest "${unattended[@]}"
    release
    expect_eq "exit code" "$rc" 3010
    prog="$(winpath "$dest/Prog")\\"
    scheduling="scheduling ${prog}a.dll to be replaced when Windows restarts"
    expect_log "$banner" "Finished parsing setup file - Script created by Blackbox" \
        "Processing Main" "Getting destination path " "Finished getting destination path " \
        "Validating destination path" "Finished validating destination path" \
        "Moving files into $prog" "Moving file a.dll" "S${scheduling:1}" \
        "Finished $scheduling" "Finished moving file a.dll" \
        "Moving file b.dll" "Finished moving file b.dll" \
        "Finished moving files into $prog" "Finished processing Main" \
        "! All tasks completed successfully" \
        "! Windows must be restarted to complete the installation." \
        "All tasks completed successfully" \
        "Windows must be restarted to complete the installation."
    expect_file "$dest/Prog/a.dll" "old"
    # The new file waits in the run's own folder, which Windows removes at the restart.
    expect_file "$(echo "$dest"/Prog/~kst*/0/t1)" "contents of a.dll"
    expect_file "$dest/Prog/b.dll" "contents of b.dll"
    expect_eq "pending renames" "$(pending_renames)" 1
    expect_stamp "$regkey\\Main" LastUpdate
    expect_eq "setup folder after the run" "$(ls -A "$setup")" ""
    # The restart carries out the replacement and clears the list.
    "$wine_run" wineboot -r </dev/null >/dev/null 2>&1 || true
    expect_file "$dest/Prog/a.dll" "contents of a.dll"
    expect_eq "destination after the restart" "$(ls -A "$dest/Prog" | tr '\n' ' ')" "a.dll b.dll "
    expect_eq "pending renames after the restart" "$(pending_renames)" 0
    ;;
name-leaves-folder)
    # Names that reach outside the setup folder fail the script as a whole: nothing is copied,
    # nothing deleted, neither the outside files nor the sources.
    mkdir -p "$root/outside"
    printf 'secret' >"$root/outside/secret.txt"
    source_file a.dll
    for name in '..\outside\secret.txt' 'sub\..\..\outside\secret.txt' '../outside/secret.txt' \
        "$(winpath "$root/outside/secret.txt")" '\outside.txt' 'a.dll:stream'; do
        { script_header
          group Main "$(winpath "$dest/Prog")" abs FALSE "" "$regkey\\Main" a.dll "$name"
        } >"$setup/Setup.qsx"
        before=$(setup_state)
        rm -f "$log"
        run_kest "${unattended[@]}"
        expect_eq "exit code for [$name]" "$rc" 1603
        expect_eq "setup folder for [$name]" "$(setup_state)" "$before"
        expect_log_has "Error parsing setup file"
        expect_log_has "! Setup.qsx:13: file name leaves the setup folder"
        expect_file "$root/outside/secret.txt" secret
        expect_no_file "$dest/Prog"
        expect_no_stamp "$regkey\\Main" LastUpdate
    done
    ;;
nul-byte)
    # A NUL byte between two groups fails the script; before, it silently ended it.
    source_file a.dll
    source_file b.dll
    { script_header
      group First "$(winpath "$dest/First")" abs FALSE "" "$regkey\\First" a.dll
      printf '\0'
      group Second "$(winpath "$dest/Second")" abs FALSE "" "$regkey\\Second" b.dll
    } >"$setup/Setup.qsx"
    before=$(setup_state)
    run_kest "${unattended[@]}"
    expect_eq "exit code" "$rc" 1603
    expect_log_has "Error parsing setup file"
    tr -d '\r' <"$log" | grep -q '^! Setup.qsx:[0-9]*: ' || fail "no cause of the parse failure in the log"
    expect_eq "setup folder after the run" "$(setup_state)" "$before"
    expect_no_file "$dest/First"
    expect_no_stamp "$regkey\\First" LastUpdate
    ;;
dir-not-full)
    # A /DIR that is not fully qualified is a command-line error: nothing runs, nothing is written.
    source_file a.dll
    { script_header; group Main "$(winpath "$dest/Prog")" abs TRUE "" "$regkey\\Main" a.dll; } \
        >"$setup/Setup.qsx"
    before=$(setup_state)
    for dir in Dest '\Dest' 'Z:Dest' '.'; do
        run_kest "${unattended[@]}" "/DIR=$dir"
        expect_eq "exit code for /DIR=$dir" "$rc" 1639
        expect_no_file "$log"
        expect_eq "setup folder" "$(setup_state)" "$before"
    done
    expect_no_file "$dest/Prog"
    ;;
dir-trailing-backslash)
    # The form deployment tools write: a quoted folder that ends in a backslash.
    source_file a.dll
    { script_header
      group Main "$(winpath "$dest/Proposed")" abs TRUE "" "$regkey\\Main" a.dll
    } >"$setup/Setup.qsx"
    run_kest_raw "/VERYSILENT /SUPPRESSMSGBOXES /DIR=\"$(winpath "$dest/Chosen dir")\\\" /LOG=\"$(winpath "$log")\""
    expect_eq "exit code" "$rc" 0
    expect_log_has "Moving files into $(winpath "$dest/Chosen dir")\\"
    expect_file "$dest/Chosen dir/a.dll" "contents of a.dll"
    expect_no_file "$dest/Proposed"
    ;;
dest-is-setup-folder)
    # The destination is the setup folder itself, however it is spelled: the files are already
    # in place, nothing is copied onto itself, and the clean-up deletes no installed file.
    source_file a.dll
    mkdir -p "$setup/res"
    source_file 'res/b.dll'
    { script_header
      group Main "$(winpath "$dest/Proposed")" abs TRUE "" "$regkey\\Main" a.dll 'res\b.dll'
    } >"$setup/Setup.qsx"
    upper=$(winpath "$setup" | tr '[:lower:]' '[:upper:]')
    run_kest "${unattended[@]}" "/DIR=$upper\\res\\..\\."
    expect_eq "exit code" "$rc" 0
    expect_file "$setup/a.dll" "contents of a.dll"
    expect_file "$setup/res/b.dll" "contents of res/b.dll"
    expect_no_file "$setup/Setup.qsx"
    expect_no_file "$setup/a.dll.kestpart"
    expect_no_file "$dest/Proposed"
    expect_stamp "$regkey\\Main" LastUpdate
    ;;
log-in-setup-folder)
    # A log file in the setup folder, under any name, is refused before anything is written.
    source_file a.dll
    mkdir -p "$setup/res"
    source_file 'res/b.dll'
    { script_header
      group Main "$(winpath "$dest/Prog")" abs FALSE "" "$regkey\\Main" a.dll 'res\b.dll'
    } >"$setup/Setup.qsx"
    before=$(setup_state)
    for name in Setup.qsx a.dll 'res\b.dll' 'SETUP.QSX' '..\setup\new.log' \
        "$(winpath "$setup/new.log")"; do
        run_kest /VERYSILENT /SUPPRESSMSGBOXES "/LOG=$name"
        expect_eq "exit code for /LOG=$name" "$rc" 1639
        expect_eq "setup folder for /LOG=$name" "$(setup_state)" "$before"
    done
    expect_no_file "$dest/Prog"
    ;;
log-without-name)
    # /LOG alone writes a new numbered file in the temporary folder; the next switch stays a
    # switch.
    # The test prefix's own %TEMP% (Wine sets it from the prefix's registry, not from Linux).
    temp=$("$wine_run" winepath -u "$(wine_quiet cmd /c echo %TEMP%)" 2>/dev/null </dev/null)
    [ -d "$temp" ] || { fail "no temporary folder [$temp]"; temp=$root; }
    rm -f "$temp/KestUnpack $(date +%Y-%m-%d) #"*.log
    printf 'earlier' >"$temp/KestUnpack $(date +%Y-%m-%d) #001.log"
    script_header >"$setup/Setup.qsx"
    run_kest /VERYSILENT /LOG /SUPPRESSMSGBOXES
    expect_eq "exit code" "$rc" 0
    log="$temp/KestUnpack $(date +%Y-%m-%d) #002.log"
    expect_log "$banner" "Finished parsing setup file - Script created by Blackbox" \
        "! All tasks completed successfully" "All tasks completed successfully"
    expect_file "$temp/KestUnpack $(date +%Y-%m-%d) #001.log" earlier
    expect_no_file "$setup/\\SUPPRESSMSGBOXES"
    expect_no_file "/SUPPRESSMSGBOXES"
    [ "$failures" -ne 0 ] || rm -f "$temp/KestUnpack $(date +%Y-%m-%d) #"*.log
    ;;
destination-not-full)
    # Destinations that would be the current drive's root: refused with the usual errors, and
    # nothing lands at the root.
    source_file kest-blackbox-root.dll
    reg_set "$regkey\\App" Empty ""
    reg_set "$regkey\\App" Bare "app.exe"
    wine_quiet reg add "$regkey\\App" /v Number /t REG_DWORD /d 7 /f >/dev/null
    for variant in abs-empty rel-empty rel-bare rel-dword; do
        case $variant in
        abs-empty) g=(Main "" abs FALSE "") ;;
        rel-empty) g=(Main Sub rel "$regkey\\App" Empty) ;;
        rel-bare) g=(Main Sub rel "$regkey\\App" Bare) ;;
        rel-dword) g=(Main Sub rel "$regkey\\App" Number) ;;
        esac
        { script_header; group "${g[@]}" "$regkey\\Main" kest-blackbox-root.dll; } \
            >"$setup/Setup.qsx"
        source_file kest-blackbox-root.dll
        run_kest "${unattended[@]}"
        expect_eq "exit code for $variant" "$rc" 1603
        if [ "${g[2]}" == abs ]; then
            expect_log_has "! Error - Could not locate the destination directory."
        else
            expect_log_has "! Error - Could not locate the required destination directory registry entry."
        fi
        expect_no_file "/kest-blackbox-root.dll"
        expect_no_file "/Sub"
        expect_no_stamp "$regkey\\Main" LastUpdate
    done
    ;;
expandable-location)
    # A REG_EXPAND_SZ location is expanded with the program's environment.
    mkdir -p "$dest/App"
    wine_quiet reg add "$regkey\\App" /v Path /t REG_EXPAND_SZ /d '%KEST_BLACKBOX_APP%\app.exe' \
        /f >/dev/null
    source_file a.dll
    { script_header; group Main Data rel "$regkey\\App" Path "$regkey\\Main" a.dll; } \
        >"$setup/Setup.qsx"
    KEST_BLACKBOX_APP="$(winpath "$dest/App")" run_kest "${unattended[@]}"
    expect_eq "exit code" "$rc" 0
    expect_file "$dest/App/Data/a.dll" "contents of a.dll"
    expect_stamp "$regkey\\Main" LastUpdate
    ;;
double-byte-folder)
    # Code page 932 for real: folders, a registry key and a registry location whose characters
    # end in the byte of "\" (表, ソ).
    locale -a 2>/dev/null | grep -qix 'ja_JP\.utf-\?8' || {
        echo "double-byte-folder: skipped, no ja_JP.UTF-8 locale (scripts/deps makes it)"
        exit 77
    }
    mkdir -p "$dest/アプリ表"
    LANG=ja_JP.UTF-8 LC_ALL=ja_JP.UTF-8 reg_set "$regkey\\ソフト表" Path \
        "$(winpath "$dest")\\アプリ表\\app.exe"
    source_file ab.txt
    source_file cd.txt
    { script_header
      group Main "$(winpath "$dest")\\出力表" abs FALSE "" "$regkey\\Main" ab.txt
      group Data 'データ表' rel "$regkey\\ソフト表" Path "$regkey\\Data" cd.txt
    } | iconv -f UTF-8 -t SHIFT_JIS >"$setup/Setup.qsx"
    LANG=ja_JP.UTF-8 LC_ALL=ja_JP.UTF-8 run_kest "${unattended[@]}"
    expect_eq "exit code" "$rc" 0
    expect_file "$dest/出力表/ab.txt" "contents of ab.txt"
    expect_no_file "$dest/出力表ab.txt"
    expect_file "$dest/アプリ表/データ表/cd.txt" "contents of cd.txt"
    expect_eq "setup folder after the run" "$(ls -A "$setup")" ""
    ;;
whatif-plan)
    # The success case's setup, checked: nothing created, copied, stamped or deleted.
    mkdir -p "$dest/App" "$dest/Shared"
    reg_set "$regkey\\App" Path "$(winpath "$dest/App/app.exe")"
    source_file view.exe
    source_file common.dll
    printf 'old' >"$dest/Shared/common.dll"
    chmod a-w "$dest/Shared/common.dll"
    { script_header
      group Viewer 'Data\Viewer' rel "$regkey\\App" Path "$regkey\\Viewer" view.exe
      group Shared "$(winpath "$dest/Proposed")" abs TRUE "" "$regkey\\Shared" common.dll
    } >"$setup/Setup.qsx"
    before=$(snapshot)
    run_kest_console /WHATIF "/LOG=$(winpath "$log")" "/DIR=$(winpath "$dest/Shared")"
    expect_eq "exit code" "$rc" 0
    viewer="$(winpath "$dest/App")\\Data\\Viewer\\"
    expect_log "SCRIPT	Setup.qsx	OK	Blackbox" "GROUP	Viewer" "DEST	$viewer	OK" \
        "CREATE	$(winpath "$dest/App")\\Data\\" "CREATE	$viewer" "FILE	view.exe	20	NEW" \
        "STAMP	$regkey\\Viewer	LastUpdate	OK	the key is created below $regkey" \
        "GROUP	Shared" "DEST	$(winpath "$dest/Shared")\\	OK" "FILE	common.dll	22	READONLY" \
        "STAMP	$regkey\\Shared	LastUpdate	OK	the key is created below $regkey" \
        "RESULT	0	every group would be installed"
    expect_console_is_log
    expect_unchanged "$before"
    ;;
whatif-in-use)
    # Another program holds a target: the run would replace it when Windows restarts.
    mkdir -p "$dest/Prog"
    printf 'old' >"$dest/Prog/a.dll"
    source_file a.dll
    source_file b.dll
    wine_quiet reg add "$regkey" /f >/dev/null
    { script_header
      group Main "$(winpath "$dest/Prog")" abs FALSE "" "$regkey\\Main" a.dll b.dll
    } >"$setup/Setup.qsx"
    hold "$dest/Prog/a.dll" 60000
    before=$(snapshot)
    run_kest_console /WHATIF "/LOG=$(winpath "$log")"
    release
    expect_eq "exit code" "$rc" 3010
    in_use=$(grep -a '^FILE	a.dll	' "$log" | tr -d '\r' || true)
    [[ "$in_use" == "FILE	a.dll	17	INUSE	another program is using it: "* ]] ||
        fail "in-use line: got [$in_use]"
    expect_eq "new file" "$(grep -a '^FILE	b.dll	' "$log" | tr -d '\r')" "FILE	b.dll	17	NEW"
    expect_eq "result" "$(log_body | tail -n 1 | tr -d '\r')" \
        "RESULT	3010	group Main, file a.dll: in use, it would be replaced when Windows restarts"
    expect_console_is_log
    expect_unchanged "$before"
    ;;
whatif-failure)
    # A run would fail and then delete the setup files; the check says where and why, and
    # keeps them. A group that asks for confirmation takes its proposed path: no dialog.
    source_file a.dll
    wine_quiet reg add "$regkey" /f >/dev/null
    { script_header
      group Main Sub rel "$regkey\\App" Path "$regkey\\Main" a.dll
      group Two "$(winpath "$dest/Two")" abs TRUE "" "$regkey\\Two" a.dll none.dll
    } >"$setup/Setup.qsx"
    before=$(snapshot)
    run_kest_console /WHATIF "/LOG=$(winpath "$log")"
    expect_eq "exit code" "$rc" 1603
    registry_error="Error - Could not locate the required destination directory registry entry."
    two="$(winpath "$dest/Two")\\"
    expect_log "SCRIPT	Setup.qsx	OK	Blackbox" "GROUP	Main" "DEST	-	BLOCKED	$registry_error" \
        "FILE	a.dll	17	BLOCKED	the group has no destination" \
        "STAMP	$regkey\\Main	LastUpdate	OK	the key is created below $regkey" \
        "GROUP	Two" "DEST	$two	OK" "CREATE	$two" "FILE	a.dll	17	NEW" \
        "FILE	none.dll	-	MISSING	File not found." \
        "STAMP	$regkey\\Two	LastUpdate	OK	the key is created below $regkey" \
        "RESULT	1603	group Main: $registry_error; the run would then delete the setup files"
    expect_console_is_log
    expect_unchanged "$before"
    ;;
group-undone-at-last-file)
    # Three files replaced, then the last one fails: every replaced file is old again, nothing of
    # the run is left in the destination, and no stamp is written.
    mkdir -p "$dest/Prog"
    for f in a b c; do printf 'old %s' $f >"$dest/Prog/$f.dll"; source_file $f.dll; done
    { script_header
      group Main "$(winpath "$dest/Prog")" abs FALSE "" "$regkey\\Main" a.dll b.dll c.dll gone.dll
    } >"$setup/Setup.qsx"
    run_kest "${unattended[@]}"
    expect_eq "exit code" "$rc" 1603
    for f in a b c; do expect_file "$dest/Prog/$f.dll" "old $f"; done
    expect_eq "destination after the run" "$(ls -A "$dest/Prog" | tr '\n' ' ')" "a.dll b.dll c.dll "
    expect_no_stamp "$regkey\\Main" LastUpdate
    expect_log_has "! The files of group Main were put back as they were."
    ;;
long-name-and-folder-target)
    # A 250-character name is replaced (its temporary copy has a short name of the run's own);
    # a folder where a file goes fails the group at once: no retries, no restart, no 3010.
    long=$(printf 'n%.0s' {1..246}).dll
    mkdir -p "$dest/Prog"
    printf 'old' >"$dest/Prog/$long"
    source_file "$long"
    { script_header
      group Main "$(winpath "$dest/Prog")" abs FALSE "" "$regkey\\Main" "$long"
    } >"$setup/Setup.qsx"
    run_kest "${unattended[@]}"
    expect_eq "long name: exit code" "$rc" 0
    expect_file "$dest/Prog/$long" "contents of $long"
    expect_eq "long name: destination" "$(ls -A "$dest/Prog")" "$long"
    rm -rf "$dest" && mkdir -p "$dest/Prog/a.dll"
    wine_quiet reg delete "$regkey" /f >/dev/null || true
    source_file a.dll
    { script_header
      group Main "$(winpath "$dest/Prog")" abs FALSE "" "$regkey\\Main" a.dll
    } >"$setup/Setup.qsx"
    start=$SECONDS
    run_kest "${unattended[@]}"
    expect_eq "folder: exit code" "$rc" 1603
    [ $((SECONDS - start)) -lt 10 ] || fail "folder: the run waited for a folder"
    expect_eq "folder: pending renames" "$(pending_renames)" 0
    expect_no_stamp "$regkey\\Main" LastUpdate
    expect_eq "folder: destination" "$(ls -A "$dest/Prog")" "a.dll"
    ;;
restart-bookkeeping)
    # Run 1 schedules v1 for the restart. Run 2 for the same target fails: run 1's entry stays.
    # Run 3 installs v2 directly: run 1's entry and its waiting file go, so the restart keeps v2.
    mkdir -p "$dest/Prog"
    printf 'old' >"$dest/Prog/a.dll"
    printf 'v1' >"$setup/a.dll"
    { script_header
      group Main "$(winpath "$dest/Prog")" abs FALSE "" "$regkey\\Main" a.dll
    } >"$setup/Setup.qsx"
    hold "$dest/Prog/a.dll" 60000
    run_kest "${unattended[@]}"
    release
    expect_eq "run 1: exit code" "$rc" 3010
    expect_eq "run 1: pending renames" "$(pending_renames)" 1
    printf 'v2' >"$setup/a.dll"
    { script_header
      group Main "$(winpath "$dest/Prog")" abs FALSE "" "$regkey\\Main" a.dll gone.dll
    } >"$setup/Setup.qsx"
    run_kest "${unattended[@]}"
    expect_eq "run 2: exit code" "$rc" 1603
    expect_file "$dest/Prog/a.dll" "old"
    waiting=$(ls -d "$dest"/Prog/~kst* 2>/dev/null | wc -l)
    expect_eq "run 2: run 1's folder stays" "$waiting" 1
    printf 'v2' >"$setup/a.dll"
    { script_header
      group Main "$(winpath "$dest/Prog")" abs FALSE "" "$regkey\\Main" a.dll
    } >"$setup/Setup.qsx"
    run_kest "${unattended[@]}"
    expect_eq "run 3: exit code" "$rc" 0
    expect_file "$dest/Prog/a.dll" "v2"
    expect_eq "run 3: destination" "$(ls -A "$dest/Prog")" "a.dll"
    "$wine_run" wineboot -r </dev/null >/dev/null 2>&1 || true
    expect_file "$dest/Prog/a.dll" "v2"
    expect_eq "pending renames after the restart" "$(pending_renames)" 0
    ;;
concurrent-runs)
    # Two packages replace the same target at the same time, five times: both succeed, and the
    # file is one package's version or the other's, whole.
    mkdir -p "$dest/Prog" "$root/setup2"
    for round in 1 2 3 4 5; do
        printf 'old' >"$dest/Prog/big.bin"
        head -c 3000000 /dev/zero | tr '\0' 'a' >"$setup/big.bin"
        head -c 3000000 /dev/zero | tr '\0' 'b' >"$root/setup2/big.bin"
        for s in "$setup" "$root/setup2"; do
            { script_header
              group Main "$(winpath "$dest/Prog")" abs FALSE "" "$regkey\\Main" big.bin
            } >"$s/Setup.qsx"
        done
        "$wine_run" "$probe" "$(winpath "$root/setup2")" "$(winpath "$exe")" /VERYSILENT \
            /SUPPRESSMSGBOXES </dev/null 2>/dev/null | tr -d '\r' >"$root/rc2" &
        run_kest /VERYSILENT /SUPPRESSMSGBOXES
        wait $!
        expect_eq "round $round: exit codes" "$rc $(cat "$root/rc2")" "0 0"
        sum=$(tr -d 'a' <"$dest/Prog/big.bin" | wc -c)$(tr -d 'b' <"$dest/Prog/big.bin" | wc -c)
        [ "$sum" == "03000000" ] || [ "$sum" == "30000000" ] || fail "round $round: torn file"
        expect_eq "round $round: destination" "$(ls -A "$dest/Prog")" "big.bin"
    done
    ;;
killed-runs)
    # kill -9 at moments spread over runs whose one group replaces 1,000 files (a few of them
    # large, so that some kills land inside a copy). After each kill every target is exactly old
    # or exactly new, and a stamp means that the group is complete for good.
    # - Inside the group (at its start and after every 50th file), run after run: each start
    #   first undoes the group of the run killed before it, so at most the killed run's private
    #   folder is left; a last start, not killed, then installs every target and leaves nothing.
    # - In the commit and in the clean-up of the setup folder, each on a fresh lay-out: the next
    #   start finishes that run's work and ends with its result.
    count=1000
    began=$SECONDS
    pad=$(head -c 262144 /dev/zero | tr '\0' x)
    names=() old=() new=()
    for i in $(seq "$count"); do
        n="f$i.bin" p=""
        [ $((i % 100)) -ne 37 ] || p=$pad
        names+=("$n") old+=("old $n$p") new+=("new $n$p")
    done
    mkdir -p "$root/old/Prog" "$root/template"
    for i in "${!names[@]}"; do
        printf '%s' "${old[$i]}" >"$root/old/Prog/${names[$i]}"
        printf '%s' "${new[$i]}" >"$root/template/${names[$i]}"
    done
    { script_header
      group Main "$(winpath "$dest/Prog")" abs FALSE "" "$regkey\\Main" "${names[@]}"
    } >"$root/template/Setup.qsx"
    # Counts the targets that are new into `fresh`; fails for one that is neither old nor new.
    # (Bash's own read: a thousand cat processes per check would cost seconds.)
    check_whole() {
        local i c bad=0
        fresh=0
        for i in "${!names[@]}"; do
            c=missing
            IFS= read -r -d '' c <"$dest/Prog/${names[$i]}" || true
            if [ "$c" == "${new[$i]}" ]; then
                fresh=$((fresh + 1))
            elif [ "$c" != "${old[$i]}" ]; then
                bad=$((bad + 1))
                [ $bad -gt 3 ] || fail "$1: ${names[$i]} is neither old nor new (${#c} bytes)"
            fi
        done
    }
    log_lines() { [ -f "$log" ] && wc -l <"$log" || echo 0; }
    files_done() {
        local finished
        finished=$(grep -cs '^Finished moving file ' "$log" || true)
        echo "${finished:-0}"
    }
    setup_files() { find "$setup" -maxdepth 1 -type f 2>/dev/null | wc -l || true; }
    private_folders() { find "$dest/Prog" -maxdepth 1 -name '~kst*' | wc -l || true; }
    # The old targets, or only the setup, as before any run; no stamp.
    lay_out() {
        [ "$1" == setup ] || { rm -rf "$dest" && mkdir -p "$dest" && cp -r "$root/old/Prog" "$dest/Prog"; }
        rm -rf "$setup" "$log"
        cp -r "$root/template" "$setup"
        wine_quiet reg delete "$regkey" /f >/dev/null || true
    }
    # Starts the run, waits until "$@" holds, then kills the program and checks what it left.
    kill_run_when() {
        run_kest "${unattended[@]}" &
        local runner=$! pid="" at
        while [ -z "$pid" ] && kill -0 "$runner" 2>/dev/null; do pid=$(program_pid); done
        while [ -n "$pid" ] && kill -0 "$runner" 2>/dev/null && ! "$@"; do sleep 0.005; done
        at="log line $(log_lines) ($(files_done) files done), $(setup_files) setup files"
        killed=false
        # Found again where the process found first has gone (it may have been a step of the
        # start): looking costs a tenth of a second, which a kill in the clean-up cannot wait.
        [ -z "$pid" ] || kill -0 "$pid" 2>/dev/null || pid=$(program_pid)
        if [ -n "$pid" ] && kill -9 "$pid" 2>/dev/null; then
            killed=true kills=$((kills + 1)) at="killed at $at"
        else
            at="not killed (the run had ended) at $at"
        fi
        wait "$runner" || true
        check_whole "kill at $moment"
        local stamp open
        stamp=$(reg_get "$regkey\\Main" LastUpdate)
        open=$(grep -Ls "^C	" "$dest"/Prog/~kst*/journal | wc -l || true)
        [ -z "$stamp" ] || [ "$fresh" -eq "$count" ] ||
            fail "kill at $moment: stamped with $fresh of $count targets new"
        [ -z "$stamp" ] || [ "$open" -eq 0 ] ||
            fail "kill at $moment: stamped while the group could still be undone"
        echo "$((SECONDS - began)) s: kill at $moment: $at; $fresh of $count targets new;" \
            "stamp ${stamp:-none}; $(private_folders) private folder(s)"
    }
    # The next start, not killed: every target new, nothing of ours left.
    expect_finished() {
        run_kest "${unattended[@]}"
        expect_eq "$1: exit code" "$rc" 0
        check_whole "$1"
        expect_eq "$1: new targets" "$fresh" "$count"
        expect_eq "$1: what else is in the destination" \
            "$(ls -A "$dest/Prog" | grep -cv '^f[0-9]*\.bin$' || true)" 0
        expect_eq "$1: setup folder" "$(ls -A "$setup")" ""
        expect_eq "$1: pending renames" "$(pending_renames)" 0
        expect_stamp "$regkey\\Main" LastUpdate
    }
    # One run uninterrupted, for the length of a whole run.
    lay_out all
    started=$SECONDS
    run_kest "${unattended[@]}"
    took=$((SECONDS - started))
    total=$(log_lines)
    expect_eq "an uninterrupted run: exit code" "$rc" 0
    echo "$((SECONDS - began)) s: an uninterrupted run takes $took s and writes $total log lines"
    kills=0 moments=0
    lay_out all
    for moment in start 0 50 100 150 200 250 300 350 400 450 500 550 600 650 700 750 800 850 \
        900 950 1000; do
        moments=$((moments + 1))
        lay_out setup
        if [ $moment == start ]; then
            kill_run_when true
        elif [ $moment == 0 ]; then
            kill_run_when grep -qs '^Moving files into' "$log"
        else
            kill_run_when eval "[ \$(files_done) -ge $moment ]"
        fi
        [ "$(private_folders)" -le 1 ] || fail "kill at $moment: an earlier run was not undone"
    done
    lay_out setup
    expect_finished "the start after the kills in the group"
    for moment in commit "setup 900" "setup 500" "setup 100"; do
        moments=$((moments + 1))
        lay_out all
        if [ "$moment" == commit ]; then
            kill_run_when eval "[ \$(files_done) -ge $count ] && sleep 0.2"
        else
            kill_run_when eval "[ \$(setup_files) -le ${moment#setup } ]"
        fi
        # A process killed as it exits, its clean-up done, has left nothing to finish.
        if $killed && [ -z "$(ls -A "$setup")" ]; then
            echo "kill at $moment: the run had finished its clean-up; not counted"
            kills=$((kills - 1))
            continue
        fi
        ! $killed || expect_finished "the start after the kill at $moment"
    done
    [ "$kills" -ge 20 ] || fail "only $kills of $moments kills landed before their run ended"
    echo "$((SECONDS - began)) s: $kills of $moments kills landed"
    rm -rf "$root/old" "$root/template"
    ;;
killed-clean-up)
    # A run killed during the clean-up left its marker and part of the setup files: the next
    # start finishes the clean-up and ends with that run's result, not with a failure.
    source_file b.dll
    { script_header
      group Main "$(winpath "$dest/Prog")" abs FALSE "" "$regkey\\Main" a.dll b.dll
    } >"$setup/Setup.qsx"
    # The run's own result (success, with a restart) and the files its clean-up deletes, made for
    # this Setup.qsx. /WHATIF predicts what the run then does.
    marker_for '0 restart' $'F\ta.dll' $'F\tb.dll' $'F\tSetup.qsx' >"$setup/~kstclean"
    run_kest_console /WHATIF
    expect_eq "/WHATIF exit code" "$rc" 3010
    run_kest "${unattended[@]}"
    expect_eq "exit code" "$rc" 3010
    expect_eq "setup folder after the run" "$(ls -A "$setup")" ""
    ;;
stale-clean-up-marker)
    # A marker that is empty, of an older form, made for another Setup.qsx, or naming anything
    # outside the setup folder is not used: the new package installs, and nothing outside is
    # touched. /WHATIF agrees with the run each time.
    mkdir -p "$root/outside"
    printf 'secret' >"$root/outside/secret.txt"
    for form in empty old other outside; do
        rm -rf "$setup" "$dest" "$log" && mkdir -p "$setup" "$dest"
        wine_quiet reg delete "$regkey" /f >/dev/null || true
        source_file a.dll
        { script_header
          group Main "$(winpath "$dest/Prog")" abs FALSE "" "$regkey\\Main" a.dll
        } >"$setup/Setup.qsx"
        case $form in
        empty) : >"$setup/~kstclean" ;;
        old) printf '0\r\nF\tSetup.qsx\r\n' >"$setup/~kstclean" ;;
        other) printf 'KSTCLEAN 1\r\nSCRIPT 9 0123456789abcdef\r\nRESULT 2\r\nF\tSetup.qsx\r\nEND\r\n' \
            >"$setup/~kstclean" ;;
        outside) marker_for 2 $'F\t..\\outside\\secret.txt' $'F\ta.dll' $'F\tSetup.qsx' \
            >"$setup/~kstclean" ;;
        esac
        run_kest_console /WHATIF
        planned=$rc
        run_kest "${unattended[@]}"
        expect_eq "$form marker: /WHATIF and the run" "$planned $rc" "0 0"
        expect_file "$dest/Prog/a.dll" "contents of a.dll"
        expect_stamp "$regkey\\Main" LastUpdate
        expect_file "$root/outside/secret.txt" secret
        expect_eq "$form marker: setup folder after the run" "$(ls -A "$setup")" ""
        grep -q "^! A clean-up marker ~kstclean was found and not used: " "$log" ||
            fail "$form marker: no log line"
    done
    # A marker of this very package, from a run that failed: the run finishes that clean-up and
    # ends as that run did, installing nothing; /WHATIF says so.
    rm -rf "$setup" "$dest" && mkdir -p "$setup" "$dest"
    source_file a.dll
    { script_header
      group Main "$(winpath "$dest/Prog")" abs FALSE "" "$regkey\\Main" a.dll
    } >"$setup/Setup.qsx"
    marker_for 2 $'F\ta.dll' $'F\tSetup.qsx' >"$setup/~kstclean"
    run_kest_console /WHATIF
    planned=$rc
    run_kest "${unattended[@]}"
    expect_eq "this package's marker: /WHATIF and the run" "$planned $rc" "1603 1603"
    expect_no_file "$dest/Prog"
    expect_eq "this package's marker: setup folder after the run" "$(ls -A "$setup")" ""
    ;;
restart-list-shared)
    # Another program's entries, with names outside the code page and one that replaces a file
    # this package installs, stay byte for byte and first in the list; its staged file stays,
    # the log names its entry, and at the restart the list's order decides: its x.dll wins.
    mkdir -p "$dest/Prog" "$root/other/staged"
    printf 'old' >"$dest/Prog/a.dll"
    printf 'staged' >"$root/other/staged/x.dll"
    source_file a.dll
    source_file x.dll
    { script_header
      group Main "$(winpath "$dest/Prog")" abs FALSE "" "$regkey\\Main" a.dll x.dll
    } >"$setup/Setup.qsx"
    others=$(u16 '\??\C:\other\новый.dll')$(u16 '!\??\C:\other\日本語.tmp')
    others+=$(u16 "\\??\\$(winpath "$root/other/staged/x.dll")")
    others+=$(u16 "!\\??\\$(winpath "$dest/Prog/x.dll")")
    list_set 7 "${others}0000"
    expect_eq "the list as set" "$(list_get)" "7 ${others}0000"
    hold "$dest/Prog/a.dll" 60000
    run_kest_console /WHATIF
    planned=$rc
    run_kest "${unattended[@]}"
    release
    expect_eq "/WHATIF and the run" "$planned $rc" "3010 3010"
    list=$(list_get)
    [[ "$list" == "7 ${others}"?* ]] || fail "the other program's entries changed: [$list]"
    expect_file "$root/other/staged/x.dll" staged
    expect_file "$dest/Prog/x.dll" "contents of x.dll"
    grep -qF "! Another program has scheduled $(winpath "$dest/Prog")\\x.dll to be replaced by" \
        "$log" || fail "the log does not name the other program's entry"
    "$wine_run" wineboot -r </dev/null >/dev/null 2>&1 || true
    expect_file "$dest/Prog/a.dll" "contents of a.dll"
    expect_file "$dest/Prog/x.dll" staged
    ;;
restart-list-malformed)
    # A list of the wrong type, or with an empty string where a file is named, is never written:
    # a file in use fails its group, which is put back, with a true error and a clear line; the
    # list stays byte for byte. /WHATIF predicts the failure.
    for form in REG_SZ middle; do
        rm -rf "$setup" "$dest" "$log" && mkdir -p "$setup" "$dest/Prog"
        wine_quiet reg delete "$regkey" /f >/dev/null || true
        printf 'old' >"$dest/Prog/a.dll"
        source_file a.dll
        source_file b.dll
        { script_header
          group Main "$(winpath "$dest/Prog")" abs FALSE "" "$regkey\\Main" b.dll a.dll
        } >"$setup/Setup.qsx"
        if [ $form == REG_SZ ]; then
            list_set 1 "$(u16 '\??\C:\x')"
        else
            list_set 7 "$(u16 '\??\C:\a')$(u16 '!\??\C:\b')0000$(u16 '\??\C:\c')$(u16 '')0000"
        fi
        before=$(list_get)
        hold "$dest/Prog/a.dll" 60000
        run_kest_console /WHATIF
        planned=$rc
        [[ "$console" == *"is not well formed"* ]] || fail "$form: /WHATIF does not say why"
        run_kest "${unattended[@]}"
        release
        expect_eq "$form: /WHATIF and the run" "$planned $rc" "1603 1603"
        expect_eq "$form: the list" "$(list_get)" "$before"
        expect_file "$dest/Prog/a.dll" old
        expect_no_file "$dest/Prog/b.dll"
        expect_no_stamp "$regkey\\Main" LastUpdate
        grep -q "is not well formed" "$log" || fail "$form: no log line says why"
        ! grep -q "Success\." "$log" || fail "$form: an error reported as success"
    done
    list_set 7 0000
    ;;
restart-list-short-names)
    # Run 1 reaches the folder by its 8.3 short name and schedules v1 for the restart. A run
    # through the long name that installs another file there keeps run 1's waiting copy; one that
    # installs v2 of the same file takes run 1's entry back, so the restart leaves v2.
    long="$dest/Program Folder Long"
    mkdir -p "$long"
    short=$("$wine_run" "$list_probe" short "$(winpath "$long")" </dev/null 2>/dev/null |
        tr -d '\r')
    [[ "$short" == *"~"* ]] || { echo "no short names here: [$short]"; exit 77; }
    printf 'v0' >"$long/a.dll"
    printf 'v1' >"$setup/a.dll"
    { script_header; group Main "$short" abs FALSE "" "$regkey\\Main" a.dll; } >"$setup/Setup.qsx"
    hold "$long/a.dll" 60000
    run_kest "${unattended[@]}"
    release
    expect_eq "run 1: exit code" "$rc" 3010
    source_file b.dll
    { script_header
      group Main "$(winpath "$long")" abs FALSE "" "$regkey\\Main" b.dll
    } >"$setup/Setup.qsx"
    run_kest "${unattended[@]}"
    expect_eq "run 2: exit code" "$rc" 0
    expect_file "$(echo "$long"/~kst*/0/t1)" v1
    "$wine_run" wineboot -r </dev/null >/dev/null 2>&1 || true
    expect_file "$long/a.dll" v1
    # Again with v1 at the restart, and v2 installed through the long name before it.
    printf 'v1' >"$setup/a.dll"
    { script_header; group Main "$short" abs FALSE "" "$regkey\\Main" a.dll; } >"$setup/Setup.qsx"
    hold "$long/a.dll" 60000
    run_kest "${unattended[@]}"
    release
    expect_eq "run 3: exit code" "$rc" 3010
    printf 'v2' >"$setup/a.dll"
    { script_header
      group Main "$(winpath "$long")" abs FALSE "" "$regkey\\Main" a.dll
    } >"$setup/Setup.qsx"
    run_kest "${unattended[@]}"
    expect_eq "run 4: exit code" "$rc" 0
    "$wine_run" wineboot -r </dev/null >/dev/null 2>&1 || true
    expect_file "$long/a.dll" v2
    expect_eq "the folder after the restart" "$(ls -A "$long" | tr '\n' ' ')" "a.dll b.dll "
    ;;
sub-folders-and-links)
    # "res\a.ico" makes res\ below the destination; the clean-up removes the emptied res\ of the
    # setup folder. A destination sub-folder that links into the setup folder loses nothing.
    mkdir -p "$setup/res"
    source_file a.dll
    source_file 'res/a.ico'
    { script_header
      group Main "$(winpath "$dest/Prog")" abs FALSE "" "$regkey\\Main" a.dll 'res\a.ico'
    } >"$setup/Setup.qsx"
    run_kest "${unattended[@]}"
    expect_eq "sub-folder: exit code" "$rc" 0
    expect_file "$dest/Prog/res/a.ico" "contents of res/a.ico"
    expect_eq "sub-folder: setup folder after the run" "$(ls -A "$setup")" ""
    rm -rf "$setup" "$dest" && mkdir -p "$setup/res" "$dest/Prog"
    source_file 'res/a.ico'
    ln -s "$setup/res" "$dest/Prog/res"
    { script_header
      group Main "$(winpath "$dest/Prog")" abs FALSE "" "$regkey\\Main" 'res\a.ico'
    } >"$setup/Setup.qsx"
    run_kest "${unattended[@]}"
    expect_eq "link: exit code" "$rc" 0
    expect_file "$dest/Prog/res/a.ico" "contents of res/a.ico"
    ;;
read-only-setup-files)
    # Setup files without their write bit (copied from a disc) are deleted all the same.
    source_file a.dll
    { script_header
      group Main "$(winpath "$dest/Prog")" abs FALSE "" "$regkey\\Main" a.dll
    } >"$setup/Setup.qsx"
    chmod a-w "$setup/a.dll" "$setup/Setup.qsx"
    run_kest "${unattended[@]}"
    expect_eq "exit code" "$rc" 0
    expect_file "$dest/Prog/a.dll" "contents of a.dll"
    expect_eq "setup folder after the run" "$(ls -A "$setup")" ""
    # A setup file that another program holds cannot be deleted: /WHATIF says it would stay, the
    # run installs all the same and names it in /LOG.
    source_file a.dll
    { script_header
      group Main "$(winpath "$dest/Prog")" abs FALSE "" "$regkey\\Main" a.dll
    } >"$setup/Setup.qsx"
    hold "$setup/a.dll" 60000
    run_kest_console /WHATIF
    expect_eq "/WHATIF exit code" "$rc" 0
    [[ "$console" == *$'CLEANUP\ta.dll\tSTAYS\t'* ]] || fail "/WHATIF: got [$console]"
    run_kest "${unattended[@]}"
    release
    expect_eq "exit code with a held setup file" "$rc" 0
    grep -q "^! The setup file a.dll could not be deleted: " "$log" || fail "log: no line for a.dll"
    expect_eq "setup folder after the run" "$(ls -A "$setup")" "a.dll"
    ;;
whatif-agrees)
    # /WHATIF, then the run, on setups where the two once disagreed: the same exit code, and
    # the same verdict for the file.
    pair() {
        local what=$1 dir=$2 regkeypath=$3 entry=$4 expected=$5
        rm -rf "$setup" "$dest" "$log" && mkdir -p "$setup" "$dest"
        wine_quiet reg delete "$regkey" /f >/dev/null || true
        source_file a.dll
        { crlf "CREATING_APPLICATION = [Blackbox]" "$separator"
          group Main "$dir" abs FALSE "" "$regkeypath" a.dll
        } | sed "s/REG_ENTRY\[LastUpdate\]/REG_ENTRY[$entry]/" >"$setup/Setup.qsx"
        run_kest_console /WHATIF
        local planned=$rc
        run_kest "${unattended[@]}"
        expect_eq "$what: /WHATIF and the run" "$planned $rc" "$expected $expected"
    }
    pair "device level" "$(winpath "$dest")\\CON\\x" "$regkey\\Main" LastUpdate 1603
    pair "dot-dot level" "$(winpath "$dest")\\a\\..\\b" "$regkey\\Main" LastUpdate 0
    [ ! -e "$dest/a" ] || fail "dot-dot level: the level that .. leaves was created"
    pair "doubled backslash" "$(winpath "$dest")\\P" "$regkey\\\\Main" LastUpdate 0
    expect_no_stamp "$regkey\\Main" LastUpdate
    pair "long value name" "$(winpath "$dest")\\P" "$regkey\\Main" "$(printf 'v%.0s' {1..20000})" 0
    ;;
whatif-bad-switch)
    # No box, even without /SUPPRESSMSGBOXES (a box would hold the test until its time-out).
    script_header >"$setup/Setup.qsx"
    run_kest_console /WHATIF /NOSUCHSWITCH
    expect_eq "exit code" "$rc" 1639
    [[ "$console" == *"/NOSUCHSWITCH"* ]] || fail "console: got [$console]"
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
        # The group is undone: a.dll, installed before, goes again.
        if [ $target == new ]; then
            expect_eq "$target: destination" "$(ls -A "$dest/Prog" | tr '\n' ' ')" ""
        else
            expect_file "$dest/Prog/big.bin" "old"
            expect_eq "$target: destination" "$(ls -A "$dest/Prog" | tr '\n' ' ')" "big.bin "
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
    # The check first: every long destination found, nothing in the way, nothing written.
    before=$(snapshot)
    run_kest_console /WHATIF
    expect_eq "check's exit code" "$rc" 0
    for line in "DEST	$(winpath "$deep/Abs/New/Level")\\	OK" \
        "DEST	$(winpath "$deep/App")\\Data\\Viewer\\	OK" "FILE	b.dll	17	REPLACE"; do
        grep -qxF "$line" <<<"$console" || fail "check: no line [$line] in [$console]"
    done
    expect_unchanged "$before"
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
log-to-device)
    # A device takes the log as a sink: nothing is refused, nothing lands in a file.
    for name in NUL nul '\\.\NUL' "$(winpath "$setup")\\NUL"; do
        mkdir -p "$setup"
        source_file a.dll
        { script_header
          group Main "$(winpath "$dest/Prog")" abs FALSE "" "$regkey\\Main" a.dll
        } >"$setup/Setup.qsx"
        run_kest /VERYSILENT /SUPPRESSMSGBOXES "/LOG=$name"
        expect_eq "exit code for /LOG=$name" "$rc" 0
        expect_file "$dest/Prog/a.dll" "contents of a.dll"
        expect_eq "setup folder after /LOG=$name" "$(ls -A "$setup")" ""
        rm -rf "$dest/Prog"
    done
    ;;
log-is-target)
    # A /LOG file that a group whose folder is known at the start installs over is refused
    # before anything is touched, whatever its spelling, whether or not it exists yet.
    mkdir -p "$dest/Prog" "$dest/Chosen"
    source_file a.dll
    source_file b.dll
    { script_header
      group Main "$(winpath "$dest/Prog")" abs FALSE "" "$regkey\\Main" a.dll
      group Asked "$(winpath "$dest/Proposed")" abs TRUE "" "$regkey\\Asked" b.dll
    } >"$setup/Setup.qsx"
    chosen=("/DIR=$(winpath "$dest/Chosen")")
    for target in "$dest/Prog/a.dll" "$dest/Prog/A.DLL" "$dest/Prog/../Prog/a.dll" \
        "$dest/Chosen/b.dll"; do
        for existing in no yes; do
            [ "$existing" == yes ] && printf 'old' >"$dest/Prog/a.dll" && printf 'old' >"$dest/Chosen/b.dll"
            before=$(snapshot)
            run_kest /VERYSILENT /SUPPRESSMSGBOXES "/LOG=$(winpath "$target")" "${chosen[@]}"
            expect_eq "exit code for $target ($existing)" "$rc" 1639
            expect_unchanged "$before"
        done
        rm -f "$dest/Prog/a.dll" "$dest/Chosen/b.dll"
    done
    # The same name in a folder that no group writes to is a log like any other.
    run_kest "${unattended[@]}" "${chosen[@]}"
    expect_eq "exit code" "$rc" 0
    expect_file "$dest/Prog/a.dll" "contents of a.dll"
    expect_file "$dest/Chosen/b.dll" "contents of b.dll"
    # A group whose folder only the registry tells fails at the log, before replacing it or
    # scheduling anything onto it; the group's other file is put back.
    mkdir -p "$dest/App/Sub"
    reg_set "$regkey\\App" Path "$(winpath "$dest/App/app.exe")"
    printf 'old' >"$dest/App/Sub/c.dll"
    source_file c.dll
    source_file run.log
    { script_header
      group Rel Sub rel "$regkey\\App" Path "$regkey\\Rel" c.dll run.log
    } >"$setup/Setup.qsx"
    run_kest /VERYSILENT /SUPPRESSMSGBOXES "/LOG=$(winpath "$dest/App/Sub/run.log")"
    expect_eq "exit code, log as a registry group's target" "$rc" 1603
    expect_file "$dest/App/Sub/c.dll" "old"
    grep -q "^! The files of group Rel were put back as they were." "$dest/App/Sub/run.log" ||
        fail "the log is not the run's own"
    expect_eq "pending renames" "$(pending_renames)" 0
    expect_no_stamp "$regkey\\Rel" LastUpdate
    expect_eq "destination after the run" "$(ls -A "$dest/App/Sub")" "c.dll
run.log"
    ;;
no-desktop)
    # On a window station that nobody sees (as a service's), nothing waits for a click: the
    # silent modes drop their boxes and the plain mode fails at once, touching nothing.
    source_file a.dll
    { script_header
      group Main "$(winpath "$dest/Prog")" abs FALSE "" "$regkey\\Main" a.dll missing.dll
    } >"$setup/Setup.qsx"
    before=$(snapshot)
    for switches in "" "/DIR=$(winpath "$dest/Chosen")"; do
        rc=$(timeout 60 "$wine_run" "$probe" --hidden-desktop "$(winpath "$setup")" \
            "$(winpath "$exe")" $switches "/LOG=$(winpath "$log")" </dev/null 2>/dev/null |
            tr -d '\r')
        expect_eq "exit code of the plain mode [$switches]" "$rc" 1603
        expect_log "! Nobody can see this installation's window and questions: the program runs without an interactive desktop (as a service, or under the System account of a deployment tool), so nothing was installed. Start it there with /SILENT or /VERYSILENT."
        expect_unchanged "$before"
    done
    for mode in /VERYSILENT /SILENT; do
        source_file a.dll
        { script_header
          group Main "$(winpath "$dest/Prog")" abs FALSE "" "$regkey\\Main" a.dll missing.dll
        } >"$setup/Setup.qsx"
        rc=$(timeout 60 "$wine_run" "$probe" --hidden-desktop "$(winpath "$setup")" \
            "$(winpath "$exe")" $mode "/LOG=$(winpath "$log")" </dev/null 2>/dev/null |
            tr -d '\r')
        expect_eq "exit code of $mode" "$rc" 1603
        expect_log_frame
        expect_log_has "! Error moving file missing.dll : File not found."
    done
    ;;
event-log)
    # One Application event per run. Wine's event log keeps nothing, but it traces each entry:
    # source, type (4 information, 1 error), event id and text.
    source_file a.dll
    { script_header
      group Main "$(winpath "$dest/Prog")" abs FALSE "" "$regkey\\Main" a.dll
    } >"$setup/Setup.qsx"
    traced() {
        WINEDEBUG=fixme+advapi,trace+eventlog "$wine_run" "$probe" "$(winpath "$setup")" \
            "$(winpath "$exe")" "$@" </dev/null 2>"$root/trace.txt" | tr -d '\r'
    }
    rc=$(traced /WHATIF | tail -n 1)
    expect_eq "exit code of /WHATIF" "$rc" 0
    expect_eq "events of /WHATIF" "$(grep -c 'ReportEventA' "$root/trace.txt")" 0
    rc=$(traced "${unattended[@]}")
    expect_eq "exit code" "$rc" 0
    expect_eq "events" "$(grep -c 'ReportEventA' "$root/trace.txt")" 1
    grep -q 'RegisterEventSourceA ((null),"KestUnpack")' "$root/trace.txt" ||
        fail "no event source KestUnpack"
    grep -q 'ReportEventA ([0-9A-F]*,0x0004,0x0000,0x000003e8,' "$root/trace.txt" ||
        fail "no information event 1000"
    # Wine's trace doubles each backslash and writes CR LF as \r\n.
    setup_text=$(winpath "$setup")
    setup_text=${setup_text//\\/\\\\}
    expected='L"KestUnpack '"$version"': Exit code 0: the installation succeeded.\r\nSetup folder: '
    expected+="$setup_text"'\\\r\nScript created by: Blackbox\r\nLog: '
    grep -aF "trace:eventlog:ReportEventW $expected" "$root/trace.txt" >/dev/null || {
        fail "event text"
        grep -a 'ReportEventW' "$root/trace.txt" >&2
        echo "expected: $expected" >&2
    }
    rc=$(traced "${unattended[@]}")
    expect_eq "exit code without a script" "$rc" 1603
    grep -q 'ReportEventA ([0-9A-F]*,0x0001,0x0000,0x000003eb,' "$root/trace.txt" ||
        fail "no error event 1003"
    ;;
exe-folder)
    # /EXEFOLDER: the program's own folder is the setup folder, as winget's zip type and other
    # tools need that start it from a folder of their own; without it the current one is.
    cp "$exe" "$setup/KestUnpack.exe"
    source_file a.dll
    { script_header
      group Main "$(winpath "$dest/Prog")" abs FALSE "" "$regkey\\Main" a.dll
    } >"$setup/Setup.qsx"
    mkdir -p "$root/elsewhere"
    run_from() {
        rc=$("$wine_run" "$probe" "$(winpath "$root/elsewhere")" "$(winpath "$setup/KestUnpack.exe")" \
            "$@" </dev/null 2>/dev/null | tr -d '\r')
    }
    run_from "${unattended[@]}"
    expect_eq "exit code without /EXEFOLDER" "$rc" 1603
    expect_no_file "$dest/Prog"
    run_from "${unattended[@]}" /EXEFOLDER
    expect_eq "exit code" "$rc" 0
    expect_log_frame
    expect_file "$dest/Prog/a.dll" "contents of a.dll"
    expect_eq "setup folder after the run" "$(ls -A "$setup")" "KestUnpack.exe"
    expect_eq "the other folder" "$(ls -A "$root/elsewhere")" ""
    ;;
books-*)
    # The install's books against planted folders, newer installs and undos that cannot finish.
    source "$(dirname "${BASH_SOURCE[0]}")/books_cases.sh"
    ;;
whatif-agrees-*)
    # Setups where the check and the run once disagreed.
    source "$(dirname "${BASH_SOURCE[0]}")/agreement_cases.sh"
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
