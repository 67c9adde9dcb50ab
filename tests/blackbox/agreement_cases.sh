# /WHATIF, then the run on the same setup: the same exit code and the same verdict for the file.
# Sourced by run_case.sh for the cases named whatif-agrees-*, with its helpers at hand.

# Runs /WHATIF and then the run; sets `planned` (the check's exit code), `verdict` (its FILE line
# for `file`, from the word on) and `rc` (the run's exit code).
check_then_run() {
    local file=$1
    shift
    run_kest_console /WHATIF "$@"
    planned=$rc
    verdict=$(grep -a "^FILE	$file	" <<<"$console" | cut -f 4- || true)
    run_kest "${unattended[@]}" "$@"
}

case $case_name in
whatif-agrees-mapped)
    # Another program keeps a view of the target mapped, its file handle closed: the target can
    # be renamed but neither replaced nor deleted. The check and the run both replace it; the
    # old file's names in the private folder go at the restart.
    mkdir -p "$dest/Prog"
    printf 'old' >"$dest/Prog/a.dll"
    source_file a.dll
    { script_header
      group Main "$(winpath "$dest/Prog")" abs FALSE "" "$regkey\\Main" a.dll
    } >"$setup/Setup.qsx"
    hold_as main "$dest/Prog/a.dll" 60000 --map
    check_then_run a.dll
    release
    expect_eq "check and run" "$planned $verdict $rc" "0 REPLACE 0"
    expect_file "$dest/Prog/a.dll" "contents of a.dll"
    "$wine_run" wineboot -r </dev/null >/dev/null 2>&1 || true
    expect_eq "destination after the restart" "$(ls -A "$dest/Prog")" "a.dll"
    expect_eq "pending renames after the restart" "$(pending_renames)" 0
    # A group put back after the mapped target was replaced: the old file is back.
    source_file a.dll
    head -c $((9 << 20)) /dev/zero >"$setup/big.bin"
    { script_header
      group Main "$(winpath "$dest/Prog")" abs FALSE "" "$regkey\\Main" a.dll big.bin
    } >"$setup/Setup.qsx"
    printf 'old' >"$dest/Prog/a.dll"
    hold_as main "$dest/Prog/a.dll" 60000 --map
    (trap '' XFSZ; ulimit -f 1024; run_kest "${unattended[@]}"; echo "$rc" >"$root/rc")
    release
    expect_eq "exit code of the group put back" "$(cat "$root/rc")" 1603
    expect_file "$dest/Prog/a.dll" "old"
    "$wine_run" wineboot -r </dev/null >/dev/null 2>&1 || true
    expect_eq "destination after the group put back" "$(ls -A "$dest/Prog")" "a.dll"
    ;;
whatif-agrees-large-file-full-disk)
    # A file of 64 MiB and one byte, copied past the file cache in whole sectors, onto a volume
    # with room for the file but not for its last sector rounded up to a large one: it fits, so
    # the check and the run install it. On a volume without room for it, both refuse it, and
    # nothing of the group stays.
    if [ "$(id -u)" -ne 0 ]; then echo "needs root to mount a small volume"; exit 77; fi
    mkdir -p "$root/small"
    trap 'umount "$root/small" 2>/dev/null || true; rm -f "$prefix/dosdevices/t:"' EXIT
    ln -sfn "$root/small" "$prefix/dosdevices/t:"
    { head -c $((64 << 20)) /dev/zero; printf x; } >"$root/big.bin"
    for room in fits tight short; do
        cp "$root/big.bin" "$setup/big.bin"
        { script_header
          group Main 'T:\Prog' abs FALSE "" "$regkey\\Main" big.bin
        } >"$setup/Setup.qsx"
        umount "$root/small" 2>/dev/null || true
        case $room in
            fits) size=$(((64 << 10) + 32))k ;;
            # Room for the file's pages, none for the group's journal beside it.
            tight) size=$(((64 << 10) + 4))k ;;
            short) size=64m ;;
        esac
        mount -t tmpfs -o size=$size tmpfs "$root/small" || { echo "no tmpfs"; exit 77; }
        mkdir -p "$root/small/Prog"
        check_then_run big.bin
        if [ $room == fits ]; then
            expect_eq "$room: check and run" "$planned $verdict $rc" "0 NEW 0"
            cmp -s "$root/big.bin" "$root/small/Prog/big.bin" || fail "$room: big.bin differs"
        else
            expect_eq "$room: check and run" "$planned ${verdict%%	*} $rc" "1603 BLOCKED 1603"
            grep -qs "^Error moving file big.bin : " "$log" || fail "$room: no error for big.bin"
        fi
        expect_eq "$room: destination" "$(ls -A "$root/small/Prog" | tr '\n' ' ')" \
            "$([ $room == fits ] && echo 'big.bin ')"
    done
    ;;
whatif-agrees-linked-volume)
    # A sub-folder of the destination links to another volume: a copy renamed into place from
    # the private folder cannot get there, and the group could not be put back whole. The check
    # and the run refuse that file alike, saying why, and the run leaves the destination as it
    # was, with no private folder.
    if [ "$(id -u)" -ne 0 ]; then echo "needs root to mount a second volume"; exit 77; fi
    mkdir -p "$root/other" "$dest/Prog"
    mount -t tmpfs -o size=4m tmpfs "$root/other" || { echo "no tmpfs"; exit 77; }
    trap 'umount "$root/other" 2>/dev/null || true' EXIT
    ln -s "$root/other" "$dest/Prog/Data"
    printf 'old' >"$dest/Prog/a.dll"
    source_file a.dll
    mkdir -p "$setup/Data" && printf 'contents of b.dll' >"$setup/Data/b.dll"
    { script_header
      group Main "$(winpath "$dest/Prog")" abs FALSE "" "$regkey\\Main" a.dll 'Data\b.dll'
    } >"$setup/Setup.qsx"
    check_then_run 'Data\\b.dll'
    expect_eq "check and run" "$planned ${verdict%%	*} $rc" "1603 BLOCKED 1603"
    [[ "$verdict" == *"is on another volume than the destination"* ]] ||
        fail "check: no reason in [$verdict]"
    expect_log_has "Error moving file Data\\b.dll : Not same device."
    grep -qs "^! .*Data.* is on another volume than the destination" "$log" ||
        fail "the log does not say why"
    expect_file "$dest/Prog/a.dll" "old"
    expect_eq "destination" "$(ls -A "$dest/Prog" | tr '\n' ' ')" "Data a.dll "
    expect_eq "the other volume" "$(ls -A "$root/other")" ""
    # The same file in a group of its own whose destination is the linked folder is installed.
    source_file a.dll
    source_file b.dll
    { script_header
      group Main "$(winpath "$dest/Prog")" abs FALSE "" "$regkey\\Main" a.dll
      group Data "$(winpath "$dest/Prog/Data")" abs FALSE "" "$regkey\\Data" b.dll
    } >"$setup/Setup.qsx"
    check_then_run b.dll
    expect_eq "a group of its own: check and run" "$planned $verdict $rc" "0 NEW 0"
    expect_file "$root/other/b.dll" "contents of b.dll"
    expect_eq "the other volume after a group of its own" "$(ls -A "$root/other")" "b.dll"
    ;;
whatif-agrees-bad-scripts)
    # Scripts that are wrong in one way each, checked by kestscript (check, then check --files),
    # by /WHATIF, and run unattended: every row names the four exit codes, and the check, the
    # plan and the run give one verdict. A script refused by all of them changes nothing in the
    # destination, and /WHATIF never changes anything. (The run still deletes the setup files
    # after a failure, as every failed run does.)
    [ -n "$kestscript" ] || { echo "no kestscript.exe given"; exit 2; }
    mkdir -p "$root/bin"
    cp "$kestscript" "$root/bin/kestscript.exe"
    kest_tool() { "$wine_run" "$root/bin/kestscript.exe" "$@" </dev/null; }
    fresh() {
        rm -rf "$setup" "$dest" "$log"
        mkdir -p "$setup" "$dest/App"
        wine_quiet reg delete "$regkey" /f >/dev/null || true
        reg_set "$regkey\\App" Path "$(winpath "$dest/App/app.exe")"
    }
    # A source in the setup folder, folders made as the name says ("\" and "/" alike).
    source_at() {
        local path=${1//\\//}
        mkdir -p "$(dirname "$setup/$path")"
        printf 'contents of %s' "$path" >"$setup/$path"
    }
    # verdicts WHAT EXPECTED: the exit codes of check, check --files, /WHATIF and the run, in
    # that order, on the setup laid out; 1 and 1603 say no, 0 says yes.
    verdicts() {
        local what=$1 expected=$2 script before checked files_checked
        script=$(winpath "$setup/Setup.qsx")
        kest_tool check "$script" >"$root/check.out" 2>"$root/check.err" && checked=0 ||
            checked=$?
        kest_tool check --files "$script" >"$root/files.out" 2>"$root/files.err" &&
            files_checked=0 || files_checked=$?
        before=$(snapshot)
        run_kest_console /WHATIF
        planned=$rc
        expect_unchanged "$before"
        run_kest "${unattended[@]}"
        expect_eq "$what: check, check --files, /WHATIF and the run" \
            "$checked $files_checked $planned $rc" "$expected"
        if [ "${expected##* }" == 1603 ]; then
            expect_eq "$what: destination after the refused run" \
                "$(cd "$dest" && find . -mindepth 1 | sort | tr '\n' ' ')" "./App "
            expect_no_stamp "$regkey\\Main" LastUpdate
        fi
    }
    # row WHAT EXPECTED SUB_DIR FILE [SOURCE]: one absolute group of one file (SOURCE, by
    # default the file's own name, is laid out; "" lays out none).
    row() {
        fresh
        [ -z "${5-$4}" ] || source_at "${5-$4}"
        { script_header; group Main "$3" abs FALSE "" "$regkey\\Main" "$4"; } >"$setup/Setup.qsx"
        verdicts "$1" "$2"
    }
    # rel_row WHAT EXPECTED SUB_DIR: one group of a.txt below the registry location dest\App.
    rel_row() {
        fresh
        source_at a.txt
        { script_header; group Main "$3" rel "$regkey\\App" Path "$regkey\\Main" a.txt; } \
            >"$setup/Setup.qsx"
        verdicts "$1" "$2"
    }
    prog=$(winpath "$dest/Prog")
    installed="0 0 0 0" refused="1 1 1603 1603" package="0 1 1603 1603"

    # "/" separates folders, as "\" does.
    row "a slash in a file name" "$installed" "$prog" 'sub/a.txt'
    expect_file "$dest/Prog/sub/a.txt" "contents of sub/a.txt"
    expect_eq "setup folder after a slash" "$(ls -A "$setup")" ""
    row "a slash in a destination" "$installed" "$prog/Deeper" a.txt
    expect_file "$dest/Prog/Deeper/a.txt" "contents of a.txt"
    # Characters that no Windows name holds, in a destination level and in a file name.
    for c in '*' ':' '<' '>' '?' '|' '"' $'\x01'; do
        row "[$c] in a destination level" "$refused" "$prog\\a${c}b" a.txt
        row "[$c] in a file name" "$refused" "$prog" "a${c}b.txt" a.txt
    done
    # A registry-relative SUB_DIR: ".." may leave the location, and is said; a drive never
    # belongs there.
    rel_row "a .. that leaves the location" "$installed" '..\Escape'
    expect_file "$dest/Escape/a.txt" "contents of a.txt"
    grep -q "warning: SUB_DIR leaves the registry location" "$root/check.err" ||
        fail "check does not warn of the .. [$(cat "$root/check.err")]"
    grep -qx "DEST	$(regex_quote "$(winpath "$dest/Escape")\\")	OK" <<<"$console" ||
        fail "/WHATIF does not name the resolved folder [$console]"
    rel_row "a drive below the location" "$refused" 'C:\Data'
    rel_row "a drive-relative path below the location" "$refused" 'D:Data'
    # Names that leave the setup folder fail the whole script, before anything is read further.
    row "a .. in a file name" "$refused" "$prog" '..\outside.txt' ""
    row "an absolute file name" "$refused" "$prog" "$(winpath "$root/outside.txt")" ""
    row "a UNC file name" "$refused" "$prog" '\\server\share\a.txt' ""
    row "a stream name" "$refused" "$prog" 'a.txt:stream' a.txt
    # Device names, as a file and as a level.
    row "a device name as a file" "$refused" "$prog" 'CON.txt' ""
    row "a device name with a folder" "$refused" "$prog" 'sub\NUL' ""
    row "a device name as a level" "$refused" "$prog\\NUL\\x" a.txt
    # Trailing dots and blanks, which Windows drops.
    row "a file name ending in a dot" "$refused" "$prog" 'a.txt.' a.txt
    row "a file name ending in a blank" "$refused" "$prog" 'a.txt ' a.txt
    row "a level ending in a dot" "$refused" "$prog.\\x" a.txt
    row "a level ending in a blank" "$refused" "$prog \\x" a.txt
    # 255 characters are a name, 256 are not.
    long=$(printf 'n%.0s' {1..251})
    row "a file name of 255 characters" "$installed" "$prog" "$long.txt"
    expect_file "$dest/Prog/$long.txt" "contents of $long.txt"
    row "a file name of 256 characters" "$refused" "$prog" "${long}n.txt" ""
    row "a level of 256 characters" "$refused" "$prog\\${long}nnnnn" a.txt
    # The same file twice (as Windows takes names, case aside), and the same group twice.
    fresh
    source_at a.txt
    { script_header; group Main "$prog" abs FALSE "" "$regkey\\Main" a.txt A.TXT; } \
        >"$setup/Setup.qsx"
    verdicts "names that differ only in case" "$installed"
    grep -q "warning: the file \"A.TXT\" is listed twice" "$root/files.err" ||
        fail "check --files does not warn of A.TXT [$(cat "$root/files.err")]"
    # One file, under either spelling (Wine keeps the spelling of the last rename).
    expect_eq "destination of names that differ only in case" "$(ls -A "$dest/Prog" | wc -l)" 1
    fresh
    source_at a.txt
    { script_header
      group Main "$prog" abs FALSE "" "$regkey\\Main" a.txt
      group Main "$prog" abs FALSE "" "$regkey\\Main" a.txt
    } >"$setup/Setup.qsx"
    verdicts "two equal groups" "$installed"
    expect_file "$dest/Prog/a.txt" "contents of a.txt"
    # The package: a file missing, a folder where a file should be.
    row "a missing file" "$package" "$prog" a.txt ""
    fresh
    mkdir -p "$setup/a.txt"
    { script_header; group Main "$prog" abs FALSE "" "$regkey\\Main" a.txt; } >"$setup/Setup.qsx"
    verdicts "a folder in place of a file" "$package"

    # A script that ends inside a group: KestUnpack ignores what follows the last CR LF (the
    # groups before it install), so check refuses the script, and format neither writes it nor
    # drops the group.
    fresh
    source_at a.txt
    { script_header; group Main "$prog" abs FALSE "" "$regkey\\Main" a.txt
      printf 'FILE_GROUP [Tail]'; } >"$setup/Setup.qsx"
    cp "$setup/Setup.qsx" "$root/cut.qsx"
    kest_tool format -i "$(winpath "$setup/Setup.qsx")" >"$root/format.out" 2>"$root/format.err" &&
        formatted=0 || formatted=$?
    expect_eq "format -i of a script cut inside a group" "$formatted" 1
    cmp -s "$setup/Setup.qsx" "$root/cut.qsx" || fail "format -i changed the cut script"
    grep -q "error: the script ends inside a group" "$root/format.err" ||
        fail "format -i does not say why [$(cat "$root/format.err")]"
    kest_tool check "$(winpath "$setup/Setup.qsx")" >/dev/null 2>&1 && checked=0 || checked=$?
    expect_eq "check of a script cut inside a group" "$checked" 1
    ;;
*)
    echo "unknown case $case_name" >&2
    exit 2
    ;;
esac
