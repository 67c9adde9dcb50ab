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
*)
    echo "unknown case $case_name" >&2
    exit 2
    ;;
esac
