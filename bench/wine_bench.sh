#!/usr/bin/env bash
# Install and start-up benchmarks of the real program under Wine (run under Xvfb):
#   bench/wine_bench.sh install [FILES...]   KestUnpack.exe /VERYSILENT and /SILENT against a plain
#                                            CopyFileA loop, on generated setups of 4 KiB files
#                                            whose targets do not exist yet (default 3 5000 10000)
#   bench/wine_bench.sh present [FILES...]   the same with every target already there, against the
#                                            loop that replaces each through a temporary file
#                                            (default 5000)
#   bench/wine_bench.sh large                4 files of 256 MiB in one group, against the loop
#   bench/wine_bench.sh startup              start to progress window shown, against a minimal
#                                            dialog program
#   bench/wine_bench.sh goals                every goal of the performance work in one table, with
#                                            the transaction's costs per file beside it; the 2.5 GiB
#                                            file only with KEST_BENCH_LARGE=1 (7.5 GiB of disk)
#   bench/wine_bench.sh goals-large          that file's rows alone
#   bench/wine_bench.sh versus BUILD [FILES [FOLDERS [STATES]]]
#                                            the program of another build (e.g. the tree before a
#                                            change) beside this one, new targets and all there,
#                                            5,000 files in 50 folders by default
# Every figure is the median of REPEAT runs (default 5); the program and its baseline take turns,
# and ratios are against the baseline measured in the same run. The load average is printed
# beside each row. Needs the mingw build: KEST_BUILD_DIR names it (default build/mingw), and
# KEST_WINEPREFIX the Wine prefix (default build/bench-wineprefix). Work files: BENCH_DIR.
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
bin=${KEST_BUILD_DIR:-$root/build/mingw}/bin
repeat=${REPEAT:-5}
export KEST_WINEPREFIX=${KEST_WINEPREFIX:-$root/build/bench-wineprefix}
work=${BENCH_DIR:-/tmp/kest-bench}
wine_run="$root/cmake/wine-run"

if [ -z "${DISPLAY:-}" ]; then
    exec xvfb-run -a -s "-screen 0 1280x1024x24" "$0" "$@"
fi
"$root/cmake/wineserver-ctl" start
trap '"$root/cmake/wineserver-ctl" stop' EXIT

winpath() { echo "Z:${1//\//\\}"; }

ratio() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.2f", a / b }'; }

median() { sort -n | awk '{a[NR]=$1} END {print a[int((NR+1)/2)]}'; }

load() { cut -d' ' -f1 /proc/loadavg; }

# The destinations before each run: none (fresh targets), or a copy of this folder.
out_template=""

# time_run TEMPLATE MODE COMMAND...: copies the template setup (and the destinations), runs,
# prints ms
time_run() {
    local template=$1 mode=$2 command=$3
    rm -rf "$work/run" "$work/out"
    # Second names of the setup files: every side only reads and deletes them.
    cp -al "$template" "$work/run"
    [ -z "$out_template" ] || cp -r "$out_template" "$work/out"
    sync
    local result
    # The probe's line is the last: a baseline such as xcopy prints to the same console.
    result=$("$wine_run" "$bin/bench_probe.exe" "$(winpath "$work/run")" $mode "$command" 2>/dev/null |
        tr -d '\r' | tail -n 1)
    local code=${result#* }
    if [ "$code" != "0" ] && [ "$mode" = EXIT ]; then
        echo "run failed with exit code $code: $command" >&2
        exit 1
    fi
    echo "${result%% *}"
}

# measure_turns TEMPLATE RUN...: runs each RUN ("MODE::COMMAND", MODE as for time_run) REPEAT
# times, the runs taking turns (the order rotating each round); prints the median ms of each, one
# per line.
measure_turns() {
    local template=$1
    shift
    local commands=("$@") count=$#
    local -a results
    local rounds=${REPEAT:-$repeat}
    for ((r = 0; r < rounds; r++)); do
        for ((k = 0; k < count; k++)); do
            local i=$(((k + r) % count))
            results[$i]+="$(time_run "$template" "${commands[$i]%%::*}" "${commands[$i]#*::}") "
        done
    done
    for ((i = 0; i < count; i++)); do
        echo "${results[$i]}" | tr ' ' '\n' | grep . | median
    done
}

# The baselines: loop, CopyFileA over the target; partial, the same loop copying to
# "<target>.kestpart" and moving that over the target, the least an atomic replace costs.
loop_command() { echo "EXIT::$(winpath "$bin/bench_copy_loop.exe") copylist.txt $*"; }
kest_command() { echo "EXIT::$(winpath "$bin/KestUnpack.exe") $1 /SUPPRESSMSGBOXES"; }

# make_template FILES [GROUPS]: the setup; 100 groups, or one for a small setup (under 100 files).
make_template() {
    local groups=${2:-100}
    [ "$1" -ge 100 ] || groups=1
    rm -rf "$work/template"
    python3 "$root/bench/make_setup.py" "$work/template" "$1" "$groups" 4096 \
        "$(winpath "$work/out")" --list
}

# Goals: /VERYSILENT at most 1.3 x the loop for a few files, 1.1 x from 5,000 on; /SILENT at
# most 1.3 x the loop at 5,000.
install_bench() {
    local sizes=("$@")
    [ ${#sizes[@]} -gt 0 ] || sizes=(3 5000 10000)
    out_template=""
    printf '%-7s %9s %9s %11s %9s %8s %8s %8s %5s\n' files loop_ms partial_ms verysilent \
        silent vs/loop s/loop vs/part load
    for n in "${sizes[@]}"; do
        make_template "$n"
        # A small setup's runs are short and swing with the load: three times the rounds.
        local rounds=$repeat
        [ "$n" -ge 100 ] || rounds=$((repeat * 3))
        local figures
        mapfile -t figures < <(REPEAT=$rounds measure_turns "$work/template" "$(loop_command)" \
            "$(loop_command --partial)" "$(kest_command /VERYSILENT)" "$(kest_command /SILENT)")
        local loop=${figures[0]} part=${figures[1]} vs=${figures[2]} s=${figures[3]}
        printf '%-7s %9s %9s %11s %9s %8s %8s %8s %5s\n' "$n" "$loop" "$part" "$vs" "$s" \
            "$(ratio "$vs" "$loop")" "$(ratio "$s" "$loop")" "$(ratio "$vs" "$part")" "$(load)"
    done
    rm -rf "$work/template" "$work/run" "$work/out"
}

# Every target already there (as the loop left them). Goal: /VERYSILENT at most 1.1 x the
# partial loop.
present_bench() {
    local sizes=("$@")
    [ ${#sizes[@]} -gt 0 ] || sizes=(5000)
    printf '%-7s %9s %9s %11s %8s %8s %5s\n' files loop_ms partial_ms verysilent vs/loop \
        vs/part load
    for n in "${sizes[@]}"; do
        make_template "$n"
        out_template=""
        time_run "$work/template" EXIT "$(winpath "$bin/bench_copy_loop.exe") copylist.txt" >/dev/null
        rm -rf "$work/out-template"
        mv "$work/out" "$work/out-template"
        out_template=$work/out-template
        local figures
        mapfile -t figures < <(measure_turns "$work/template" "$(loop_command)" \
            "$(loop_command --partial)" "$(kest_command /VERYSILENT)")
        local loop=${figures[0]} part=${figures[1]} vs=${figures[2]}
        printf '%-7s %9s %9s %11s %8s %8s %5s\n' "$n" "$loop" "$part" "$vs" \
            "$(ratio "$vs" "$loop")" "$(ratio "$vs" "$part")" "$(load)"
        out_template=""
    done
    rm -rf "$work/template" "$work/run" "$work/out" "$work/out-template"
}

large_bench() {
    rm -rf "$work/template"
    mkdir -p "$work/template"
    python3 "$root/bench/make_setup.py" "$work/template" 4 1 4096 "$(winpath "$work/out")" --list
    for i in 0 1 2 3; do head -c $((256 << 20)) /dev/urandom > "$work/template/f00000$i.bin"; done
    local figures
    mapfile -t figures < <(measure_turns "$work/template" \
        "EXIT::$(winpath "$bin/bench_copy_loop.exe") copylist.txt" \
        "EXIT::$(winpath "$bin/KestUnpack.exe") /VERYSILENT /SUPPRESSMSGBOXES")
    printf 'large files (4 x 256 MiB): loop %s ms, KestUnpack %s ms, ratio %s, load %s\n' \
        "${figures[0]}" "${figures[1]}" "$(ratio "${figures[1]}" "${figures[0]}")" "$(load)"
    rm -rf "$work/template" "$work/run" "$work/out"
}

startup_bench() {
    rm -rf "$work/template"
    python3 "$root/bench/make_setup.py" "$work/template" 0 1 4096 "$(winpath "$work/out")"
    local figures
    mapfile -t figures < <(REPEAT=$((repeat * 3)) measure_turns "$work/template" \
        "WINDOW MinDialog::$(winpath "$bin/bench_min_dialog.exe")" \
        "WINDOW KestUnpack::$(winpath "$bin/KestUnpack.exe")")
    local base=${figures[0]} prog=${figures[1]}
    printf 'start-up to window shown: minimal dialog %s ms, KestUnpack %s ms, ratio %s, load %s\n' \
        "$base" "$prog" "$(ratio "$prog" "$base")" "$(load)"
    rm -rf "$work/template" "$work/run" "$work/out"
}

# One row of the goals' table: measure, program ms, baseline ms, goal.
goal_row() {
    local ratio
    ratio=$(ratio "$2" "$3")
    printf '| %s | %s | %s | %s | ≤ %s | %s | %s |\n' "$1" "$2" "$3" "$ratio" "$4" \
        "$(awk -v r="$ratio" -v g="$4" 'BEGIN { print (r <= g) ? "yes" : "no" }')" "$(load)"
}

# out_from_loop: the destinations as the plain loop leaves them, as the template of every run.
out_from_loop() {
    out_template=""
    time_run "$work/template" EXIT "$(winpath "$bin/bench_copy_loop.exe") copylist.txt" >/dev/null
    rm -rf "$work/out-template"
    mv "$work/out" "$work/out-template"
    out_template=$work/out-template
}

# The ratios that the performance work set as goals, each against its baseline measured in the
# same run, the sides taking turns; then what the transaction costs per file.
goals_bench() {
    local figures loop keep part vs s
    echo "| Measure | program ms | baseline ms | ratio | goal | held | load |"
    echo "|---|---:|---:|---:|---:|---|---:|"
    make_template 3
    out_template=""
    mapfile -t figures < <(REPEAT=$((repeat * 3)) measure_turns "$work/template" \
        "$(loop_command)" "$(kest_command /VERYSILENT)")
    goal_row "/VERYSILENT against the CopyFileA loop, 3 files" "${figures[1]}" "${figures[0]}" 1.2
    # 5,000 new files in 50 folders: the loop, /VERYSILENT, /SILENT, and the transaction's floor.
    make_template 5000 50
    mapfile -t figures < <(measure_turns "$work/template" "$(loop_command)" \
        "$(kest_command /VERYSILENT)" "$(kest_command /SILENT)" "$(loop_command --keep)")
    local fresh_loop=${figures[0]} fresh_vs=${figures[1]} fresh_keep=${figures[3]}
    goal_row "/SILENT against /VERYSILENT, 5,000 files" "${figures[2]}" "${figures[1]}" 1.15
    goal_row "/VERYSILENT against the CopyFileA loop, 5,000 new files in 50 folders" \
        "${figures[1]}" "${figures[0]}" 1.15
    # Every target there: the three loops and the program.
    out_from_loop
    mapfile -t figures < <(measure_turns "$work/template" "$(loop_command)" \
        "$(loop_command --partial)" "$(loop_command --keep)" "$(kest_command /VERYSILENT)")
    loop=${figures[0]} part=${figures[1]} keep=${figures[2]} vs=${figures[3]}
    goal_row "/VERYSILENT against the copy-to-temporary-then-rename loop, 5,000 targets there" \
        "$vs" "$part" 1.3
    out_template=""
    # 10,000 targets in one folder, replaced.
    make_template 10000 1
    out_from_loop
    mapfile -t figures < <(REPEAT=$(((repeat + 1) / 2)) measure_turns "$work/template" \
        "$(loop_command)" "$(kest_command /VERYSILENT)")
    goal_row "Replacing 10,000 files in one folder against the CopyFileA loop" \
        "${figures[1]}" "${figures[0]}" 1.5
    out_template=""
    if [ "${KEST_BENCH_LARGE:-0}" = 1 ]; then
        large_goal_rows
    else
        echo "| One 2.5 GiB file, new and replacing, against xcopy | (KEST_BENCH_LARGE=1) | | | ≤ 1.0 | | |"
    fi
    # The window: 10,000 files against 2,000 (linear is 5).
    local windowed=()
    for n in 2000 10000; do
        make_template "$n" 50
        windowed+=("$(measure_turns "$work/template" "$(kest_command /SILENT)")")
    done
    goal_row "Windowed (/SILENT), 10,000 against 2,000 files" "${windowed[1]}" "${windowed[0]}" 5.5
    echo
    echo "What the transaction costs, per file (µs), 5,000 files of 4 KiB in 50 folders:"
    echo
    echo "| | new targets | targets there |"
    echo "|---|---:|---:|"
    per_file() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.0f", (a - b) * 1000 / 5000 }'; }
    printf '| CopyFileA loop | %s | %s |\n' "$(per_file "$fresh_loop" 0)" "$(per_file "$loop" 0)"
    printf '| + temporary copy beside the target and its rename (`--partial`) | | %s |\n' \
        "$(per_file "$part" "$loop")"
    printf '| + temporary copy in a private folder, kept file and its removal (`--keep`) | %s | %s |\n' \
        "$(per_file "$fresh_keep" "$fresh_loop")" "$(per_file "$keep" "$loop")"
    printf '| + the program beyond that floor (plan, journal, log, clean-up) | %s | %s |\n' \
        "$(per_file "$fresh_vs" "$fresh_keep")" "$(per_file "$vs" "$keep")"
    rm -rf "$work/template" "$work/run" "$work/out" "$work/out-template"
}

# versus BUILD [FILES [FOLDERS [STATES]]]: the program of another build (BUILD, a build folder
# such as the tree before a change) and this one, with new targets and with every target there
# (STATES, default "new there"), in one run taking turns with the loops, so that a change is
# measured under the same load. FILES default 5,000, in FOLDERS (default 50) groups.
versus_bench() {
    local other=$1 n=${2:-5000} folders=${3:-50} states=${4:-new there} figures state
    local other_command="EXIT::$(winpath "$other/bin/KestUnpack.exe") /VERYSILENT /SUPPRESSMSGBOXES"
    printf '%-9s %7s %9s %9s %9s %9s %9s %8s %8s %5s\n' targets files loop_ms partial_ms \
        keep_ms other_ms this_ms other/pt this/pt load
    make_template "$n" "$folders"
    for state in $states; do
        out_template=""
        [ $state == new ] || out_from_loop
        mapfile -t figures < <(measure_turns "$work/template" "$(loop_command)" \
            "$(loop_command --partial)" "$(loop_command --keep)" "$other_command" \
            "$(kest_command /VERYSILENT)")
        printf '%-9s %7s %9s %9s %9s %9s %9s %8s %8s %5s\n' "$state" "$n" "${figures[@]}" \
            "$(ratio "${figures[3]}" "${figures[1]}")" "$(ratio "${figures[4]}" "${figures[1]}")" \
            "$(load)"
    done
    out_template=""
    rm -rf "$work/template" "$work/run" "$work/out" "$work/out-template"
}

# One file of 2.5 GiB, new and replacing, against xcopy into the same folder.
large_goal_rows() {
    local figures xcopy
    rm -rf "$work/template"
    python3 "$root/bench/make_setup.py" "$work/template" 1 1 1 "$(winpath "$work/out")" --list
    head -c $((2560 << 20)) /dev/urandom >"$work/template/f000000.bin"
    xcopy="EXIT::C:\\windows\\system32\\xcopy.exe f000000.bin $(winpath "$work/out/g000")\\ /Y /Q /I"
    for state in new replacing; do
        out_template=""
        [ $state == new ] || out_from_loop
        mapfile -t figures < <(REPEAT=$(((repeat + 1) / 2)) measure_turns "$work/template" \
            "$xcopy" "$(kest_command /VERYSILENT)")
        goal_row "One 2.5 GiB file, $state, against xcopy" "${figures[1]}" "${figures[0]}" 1.0
    done
    out_template=""
}

mkdir -p "$work"
case "${1:-install}" in
install) shift || true; install_bench "$@" ;;
present) shift; present_bench "$@" ;;
large) large_bench ;;
startup) startup_bench ;;
goals) goals_bench ;;
versus) shift; versus_bench "$@" ;;
goals-large) large_goal_rows && rm -rf "$work/template" "$work/run" "$work/out" "$work/out-template" ;;
*) echo "usage: $0 install [FILES...] | present [FILES...] | large | startup | goals | goals-large |" \
        "versus BUILD [FILES [FOLDERS [STATES]]]" >&2
   exit 2 ;;
esac
