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
*)
    echo "unknown case $case_name" >&2
    exit 2
    ;;
esac
