# Black-box cases of the install's books, sourced by run_case.sh (its helpers and variables are
# in scope): folders and journals planted in a destination, another package that installs while
# a group is open, an undo that cannot finish, a restart between a kill and the recovery, a full
# disk, and kills in groups that add files and folders.

# Starts the program in the background on setup folder $1 with its log $2; sets `runner`.
start_kest() {
    "$wine_run" "$probe" "$(winpath "$1")" "$(winpath "$exe")" /VERYSILENT /SUPPRESSMSGBOXES \
        "/LOG=$(winpath "$2")" </dev/null 2>/dev/null | tr -d '\r' >"$root/rc-bg" &
    runner=$!
}
# Waits (at most a minute) until the log $1 has a line that starts with $2.
wait_for_line() {
    local waited=0
    while ! grep -qs "^$2" "$1" && [ $waited -lt 600 ]; do sleep 0.1; waited=$((waited + 1)); done
    grep -qs "^$2" "$1" || fail "no line [$2] in $1"
}
big_source() { head -c 9437184 /dev/zero | tr '\0' "$2" >"$1"; }
private_folders_in() { find "$1" -maxdepth 1 -name '~kst*' | wc -l; }

case $case_name in
books-planted)
    # A link at a private folder's name to an outside folder, a journal that this program did
    # not write naming outside paths, and a user's folders whose names begin like ours: the run
    # installs its group, says it left them alone, and touches nothing of them.
    outside=$root/outside
    mkdir -p "$outside/emptydir" "$dest/Prog/~kst00c0ffee" "$dest/Prog/~kstuff" "$dest/Prog/~KSTemp"
    printf 'keep' >"$outside/keep.txt"
    printf 'read-only' >"$outside/ro.txt"
    chmod a-w "$outside/ro.txt"
    printf 'victim' >"$outside/victim.txt"
    ln -s "$outside" "$dest/Prog/~kst0badf00d"
    printf 'N\t%s\t%s\r\nK\t%s\t%s\t1\r\nD\t%s\t\r\nC\t\t\r\n' \
        "$(winpath "$dest/Prog/~kst00c0ffee/t1")" "$(winpath "$outside/victim.txt")" \
        "$(winpath "$outside/keep.txt")" "$(winpath "$dest/Prog/a.dll")" \
        "$(winpath "$outside/emptydir")" >"$dest/Prog/~kst00c0ffee/journal"
    printf 'mine' >"$dest/Prog/~kstuff/user.txt"
    printf 'mine too' >"$dest/Prog/~KSTemp/user.txt"
    source_file a.dll
    { script_header
      group Main "$(winpath "$dest/Prog")" abs FALSE "" "$regkey\\Main" a.dll
    } >"$setup/Setup.qsx"
    before=$(cd "$root" && find outside dest -printf '%p %y %s\n' | sort)
    run_kest_console /WHATIF "/LOG=$(winpath "$log")"
    expect_eq "/WHATIF: exit code" "$rc" 0
    grep -qs "RECOVER.*~kst0badf00d.*left alone: it is a link, not a folder of ours" "$log" ||
        fail "/WHATIF does not name the link as left alone"
    grep -qs "RECOVER.*~kst00c0ffee.*left alone: its journal was not written by this program" "$log" ||
        fail "/WHATIF does not name the planted journal as left alone"
    ! grep -qs "~kstuff\|~KSTemp" "$log" || fail "/WHATIF names a user's folder"
    expect_eq "/WHATIF changed nothing" "$(cd "$root" && find outside dest -printf '%p %y %s\n' | sort)" "$before"
    rm -f "$log"
    run_kest "${unattended[@]}"
    expect_eq "exit code" "$rc" 0
    expect_file "$dest/Prog/a.dll" "contents of a.dll"
    expect_file "$outside/keep.txt" "keep"
    expect_file "$outside/ro.txt" "read-only"
    expect_file "$outside/victim.txt" "victim"
    [ -d "$outside/emptydir" ] || fail "the outside empty folder was removed"
    [ -L "$dest/Prog/~kst0badf00d" ] || fail "the link was removed"
    [ -f "$dest/Prog/~kst00c0ffee/journal" ] || fail "the planted journal was removed"
    expect_file "$dest/Prog/~kstuff/user.txt" "mine"
    expect_file "$dest/Prog/~KSTemp/user.txt" "mine too"
    log_details | grep -qxF "recovering $(winpath "$dest/Prog")\\~kst0badf00d\\: left alone: it is a link, not a folder of ours" ||
        fail "no detail line for the recovery of ~kst0badf00d: $(log_details)"
    chmod u+w "$outside/ro.txt"
    ;;
books-newer-install-stands)
    # Package B places a new x.dll early, then waits on a file another program holds; package A
    # installs its own x.dll meanwhile and ends 0; B then fails on a missing source. B's undo
    # leaves A's x.dll: a newer install stands. The held file stays as it was, with no restart
    # replacement left.
    mkdir -p "$dest/Prog" "$root/setupA"
    printf 'old held' >"$dest/Prog/held.dll"
    printf "B's x" >"$setup/x.dll"
    big_source "$setup/big1.bin" b
    printf "B's held" >"$setup/held.dll"
    big_source "$setup/big2.bin" c
    { script_header
      group Main "$(winpath "$dest/Prog")" abs FALSE "" "$regkey\\B" x.dll big1.bin held.dll \
          big2.bin missing.dll
    } >"$setup/Setup.qsx"
    printf "A's x" >"$root/setupA/x.dll"
    { script_header
      group Main "$(winpath "$dest/Prog")" abs FALSE "" "$regkey\\A" x.dll
    } >"$root/setupA/Setup.qsx"
    hold_as held "$dest/Prog/held.dll" 60000
    start_kest "$setup" "$log"
    wait_for_line "$log" "Moving file held.dll"
    rc=$("$wine_run" "$probe" "$(winpath "$root/setupA")" "$(winpath "$exe")" /VERYSILENT \
        /SUPPRESSMSGBOXES "/LOG=$(winpath "$root/logA.txt")" </dev/null 2>/dev/null | tr -d '\r')
    expect_eq "package A: exit code" "$rc" 0
    wait "$runner" || true
    release_as held
    expect_eq "package B: exit code" "$(cat "$root/rc-bg")" 1603
    expect_file "$dest/Prog/x.dll" "A's x"
    expect_file "$dest/Prog/held.dll" "old held"
    expect_stamp "$regkey\\A" LastUpdate
    expect_no_stamp "$regkey\\B" LastUpdate
    # The second name that kept held.dll could not go while it was held: it goes at the restart,
    # and the private folder with it; nothing else waits.
    "$wine_run" wineboot -r </dev/null >/dev/null 2>&1 || true
    expect_file "$dest/Prog/held.dll" "old held"
    expect_file "$dest/Prog/x.dll" "A's x"
    expect_eq "private folders" "$(private_folders_in "$dest/Prog")" 0
    expect_eq "pending renames" "$(pending_renames)" 0
    grep -qs "x.dll was installed again since: the newer file stays" "$log" ||
        fail "B's log does not say that the newer x.dll stays"
    ;;
books-undo-keeps-what-it-needs)
    # Another program opens a file that the group has just replaced, and the group then fails:
    # the old file cannot be put back yet. It stays kept, with the journal; the run says so and
    # ends 1603. /RECOVER then puts it back, with nothing of ours left.
    mkdir -p "$dest/Prog"
    for i in 1 2 3 4 5; do printf 'old r0%s' "$i" >"$dest/Prog/r0$i.dat"; done
    printf 'old held' >"$dest/Prog/held.dll"
    for i in 1 2 3 4 5; do printf 'new r0%s' "$i" >"$setup/r0$i.dat"; done
    big_source "$setup/big1.bin" b
    printf 'new held' >"$setup/held.dll"
    big_source "$setup/big2.bin" c
    { script_header
      group Main "$(winpath "$dest/Prog")" abs FALSE "" "$regkey\\Main" r01.dat r02.dat r03.dat \
          r04.dat r05.dat big1.bin held.dll big2.bin missing.dll
    } >"$setup/Setup.qsx"
    hold_as held "$dest/Prog/held.dll" 60000
    start_kest "$setup" "$log"
    wait_for_line "$log" "Moving file held.dll"
    hold_as r05 "$dest/Prog/r05.dat" 60000
    wait "$runner" || true
    expect_eq "exit code" "$(cat "$root/rc-bg")" 1603
    expect_log_has "! The files of group Main are not yet put back as they were: the next run into $(winpath "$dest/Prog")\\ (or KestUnpack /RECOVER) finishes it."
    grep -qs "r05.dat could not be put back yet" "$log" || fail "no line about r05.dat"
    expect_eq "the books stay" "$(private_folders_in "$dest/Prog")" 1
    for i in 1 2 3 4; do expect_file "$dest/Prog/r0$i.dat" "old r0$i"; done
    release_as r05
    release_as held
    rm -f "$log"
    run_kest_console /VERYSILENT "/LOG=$(winpath "$log")" "/RECOVER=$(winpath "$dest/Prog")"
    expect_eq "/RECOVER: exit code" "$rc" 0
    [[ "$console" == *"a run that died left its group half done: it is undone"* ]] ||
        fail "/RECOVER: console [$console]"
    for i in 1 2 3 4 5; do expect_file "$dest/Prog/r0$i.dat" "old r0$i"; done
    expect_file "$dest/Prog/held.dll" "old held"
    expect_eq "private folders after /RECOVER" "$(private_folders_in "$dest/Prog")" 0
    expect_eq "pending renames" "$(pending_renames)" 0
    ;;
books-restart-after-kill)
    # A file in use is scheduled for the restart, the run is killed before its commit, and
    # Windows restarts: the restart puts the new r10 in place. Another package's run into the
    # destination then undoes the dead group whole: r10 is old again, like the rest.
    mkdir -p "$dest/Prog" "$root/setupC"
    for i in 01 02 03 04 05 06 07 08 09 10; do
        printf 'old r%s' "$i" >"$dest/Prog/r$i.dat"
        printf 'new r%s' "$i" >"$setup/r$i.dat"
    done
    printf 'old held' >"$dest/Prog/held.dll"
    big_source "$setup/big.bin" b
    printf 'new held' >"$setup/held.dll"
    { script_header
      group Main "$(winpath "$dest/Prog")" abs FALSE "" "$regkey\\Main" r01.dat r02.dat \
          r03.dat r04.dat r05.dat r06.dat r07.dat r08.dat r09.dat r10.dat big.bin held.dll
    } >"$setup/Setup.qsx"
    printf 'c' >"$root/setupC/c.dll"
    { script_header
      group Main "$(winpath "$dest/Prog")" abs FALSE "" "$regkey\\C" c.dll
    } >"$root/setupC/Setup.qsx"
    hold_as r10 "$dest/Prog/r10.dat" 60000
    hold_as held "$dest/Prog/held.dll" 60000
    start_kest "$setup" "$log"
    wait_for_line "$log" "Moving file held.dll"
    pid=$(program_pid)
    [ -n "$pid" ] && kill -9 "$pid" || fail "the run could not be killed"
    wait "$runner" || true
    release_as r10
    release_as held
    expect_eq "scheduled before the kill" "$(pending_renames)" 1
    "$wine_run" wineboot -r </dev/null >/dev/null 2>&1 || true
    expect_file "$dest/Prog/r10.dat" "new r10"
    rc=$("$wine_run" "$probe" "$(winpath "$root/setupC")" "$(winpath "$exe")" /VERYSILENT \
        /SUPPRESSMSGBOXES "/LOG=$(winpath "$root/logC.txt")" </dev/null 2>/dev/null | tr -d '\r')
    expect_eq "package C: exit code" "$rc" 0
    for i in 01 02 03 04 05 06 07 08 09 10; do expect_file "$dest/Prog/r$i.dat" "old r$i"; done
    expect_file "$dest/Prog/held.dll" "old held"
    expect_file "$dest/Prog/c.dll" "c"
    expect_eq "private folders" "$(private_folders_in "$dest/Prog")" 0
    ;;
books-full-disk)
    # A destination on a volume that fills up during the group: the run fails with the system's
    # own reason, never "Success.", and the group is put back.
    if [ "$(id -u)" -ne 0 ]; then echo "needs root to mount a small volume"; exit 77; fi
    mkdir -p "$root/small"
    mount -t tmpfs -o size=1m tmpfs "$root/small" || { echo "no tmpfs"; exit 77; }
    trap 'umount "$root/small" 2>/dev/null || true; rm -f "$prefix/dosdevices/t:"' EXIT
    ln -sfn "$root/small" "$prefix/dosdevices/t:"
    mkdir -p "$root/small/Prog"
    names=()
    for i in $(seq 150); do
        printf 'old' >"$root/small/Prog/f$i.dat"
        head -c 2048 /dev/zero | tr '\0' n >"$setup/f$i.dat"
        names+=("f$i.dat")
    done
    { script_header
      group Main 'T:\Prog' abs FALSE "" "$regkey\\Main" "${names[@]}"
    } >"$setup/Setup.qsx"
    run_kest "${unattended[@]}"
    expect_eq "exit code" "$rc" 1603
    ! grep -qs "Success\." "$log" || fail "a failure is reported as success"
    grep -qs "^! System error 112: " "$log" || fail "the log does not name the full disk"
    for i in $(seq 150); do [ "$(cat "$root/small/Prog/f$i.dat")" == old ] || { fail "f$i.dat is not old"; break; }; done
    expect_eq "private folders" "$(private_folders_in "$root/small/Prog")" 0
    ;;
books-killed-new-files)
    # kill -9 inside groups that add new files in a new sub-folder beside replacing old ones;
    # after every other kill another package installs into the same destination before the
    # retry. Every retry with the same package ends 0 with every file new, and the other
    # package's file stays.
    count=300
    names=() new=()
    for i in $(seq "$count"); do
        if [ $((i % 2)) -eq 0 ]; then n="f$i.bin"; else n="added\\n$i.bin"; fi
        names+=("$n") new+=("new $i")
    done
    mkdir -p "$root/template/added" "$root/old/Prog" "$root/other"
    for i in "${!names[@]}"; do
        path=${names[$i]//\\//}
        printf '%s' "${new[$i]}" >"$root/template/$path"
        [[ "$path" == added/* ]] || printf 'old' >"$root/old/Prog/$path"
    done
    { script_header
      group Main "$(winpath "$dest/Prog")" abs FALSE "" "$regkey\\Main" "${names[@]}"
    } >"$root/template/Setup.qsx"
    printf 'other' >"$root/other/other.dll"
    { script_header
      group Other "$(winpath "$dest/Prog")" abs FALSE "" "$regkey\\Other" other.dll
    } >"$root/other/Setup.qsx"
    check_targets() {
        local i c bad=0
        fresh=0
        for i in "${!names[@]}"; do
            c=missing
            IFS= read -r -d '' c <"$dest/Prog/${names[$i]//\\//}" 2>/dev/null || true
            if [ "$c" == "${new[$i]}" ]; then fresh=$((fresh + 1));
            elif [ "$c" != old ] && [ "$c" != missing ]; then bad=$((bad + 1)); fi
        done
        [ $bad -eq 0 ] || fail "$1: $bad targets are neither old, new nor missing"
    }
    kills=0 round=0
    for moment in start 0 30 60 90 120 150 180 210 240 270; do
        round=$((round + 1))
        rm -rf "$dest" "$setup" "$log" "$root/other-setup"
        mkdir -p "$dest" && cp -r "$root/old/Prog" "$dest/Prog"
        cp -r "$root/template" "$setup"
        start_kest "$setup" "$log"
        pid=""
        while [ -z "$pid" ] && kill -0 "$runner" 2>/dev/null; do pid=$(program_pid); done
        if [ "$moment" == start ]; then :
        elif [ "$moment" == 0 ]; then
            while kill -0 "$runner" 2>/dev/null && ! grep -qs '^Moving files into' "$log"; do sleep 0.005; done
        else
            while kill -0 "$runner" 2>/dev/null &&
                [ "$(grep -cs '^Finished moving file ' "$log" || true)" -lt "$moment" ]; do sleep 0.005; done
        fi
        [ -z "$pid" ] || kill -0 "$pid" 2>/dev/null || pid=$(program_pid)
        if [ -n "$pid" ] && kill -9 "$pid" 2>/dev/null; then kills=$((kills + 1)); fi
        wait "$runner" || true
        check_targets "kill at $moment"
        left="$fresh new, $(private_folders_in "$dest/Prog") private folder(s) left"
        if [ $((round % 2)) -eq 0 ]; then
            cp -r "$root/other" "$root/other-setup"
            rc=$("$wine_run" "$probe" "$(winpath "$root/other-setup")" "$(winpath "$exe")" \
                /VERYSILENT /SUPPRESSMSGBOXES </dev/null 2>/dev/null | tr -d '\r')
            expect_eq "kill at $moment: the other package" "$rc" 0
        fi
        rm -rf "$setup" "$log"
        cp -r "$root/template" "$setup"
        run_kest "${unattended[@]}"
        expect_eq "kill at $moment: the retry's exit code" "$rc" 0
        check_targets "the retry after the kill at $moment"
        expect_eq "kill at $moment: new targets after the retry" "$fresh" "$count"
        expect_eq "kill at $moment: private folders" "$(private_folders_in "$dest/Prog")" 0
        if [ $((round % 2)) -eq 0 ]; then expect_file "$dest/Prog/other.dll" "other"; fi
        echo "kill at $moment: after the kill $left; $fresh of $count new after the retry"
    done
    [ "$kills" -ge 8 ] || fail "only $kills of $round kills landed before their run ended"
    ;;
*)
    echo "unknown case $case_name" >&2
    exit 2
    ;;
esac
