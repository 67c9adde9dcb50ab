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
#   bench/wine_bench.sh durability           what the copies' flush costs: 1,000 new files against
#                                            the floor with and without it, and one large file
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
    if [ "${until_on_disk:-0}" = 1 ]; then
        # Timed until the data is on disk: the sync after the run is part of the figure.
        local start end
        start=$(date +%s%N)
        sync
        end=$(date +%s%N)
        awk -v a="${result%% *}" -v s="$start" -v e="$end" 'BEGIN { printf "%.1f\n", a + (e - s) / 1e6 }'
        return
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

# The goals of the performance work, each program figure against its baseline in the same run, the
# sides taking turns. With BEFORE (another build folder, such as the tree before a change), its
# program is one more side of every row, so that before and after come from one run.
before_bin=""

# side_commands MODE...: the program's commands for the modes, the before build's first (when
# there is one); kest_sides tells how many.
kest_sides=1
side_commands() {
    local mode
    for mode in "$@"; do
        [ -z "$before_bin" ] ||
            echo "EXIT::$(winpath "$before_bin/KestUnpack.exe") $mode /SUPPRESSMSGBOXES"
        kest_command "$mode"
    done
}

# goal_row MEASURE BASELINE_MS GOAL PROGRAM_MS...: one row; PROGRAM_MS is "before after" or
# "after".
goal_row() {
    local measure=$1 base=$2 goal=$3
    shift 3
    local before="" after=$1
    if [ $# -eq 2 ]; then before=$1 after=$2; fi
    local ratio
    ratio=$(ratio "$after" "$base")
    local held=-
    [ "$goal" = - ] || held=$(awk -v r="$ratio" -v g="$goal" 'BEGIN { print (r <= g) ? "yes" : "no" }')
    [ "$goal" = - ] || goal="≤ $goal"
    if [ -n "$before_bin" ]; then
        printf '| %s | %s | %s | %s | %s | %s | %s | %s | %s |\n' "$measure" "$base" \
            "${before:--}" "$([ -n "$before" ] && ratio "$before" "$base" || echo -)" "$after" \
            "$ratio" "$goal" "$held" "$(load)"
    else
        printf '| %s | %s | %s | %s | %s | %s | %s |\n' "$measure" "$base" "$after" "$ratio" \
            "$goal" "$held" "$(load)"
    fi
}

goal_header() {
    if [ -n "$before_bin" ]; then
        echo "| Measure | baseline ms | before ms | before ratio | after ms | after ratio | goal | held | load |"
        echo "|---|---:|---:|---:|---:|---:|---:|---|---:|"
    else
        echo "| Measure | baseline ms | program ms | ratio | goal | held | load |"
        echo "|---|---:|---:|---:|---:|---|---:|"
    fi
}

# out_from_loop: the destinations as the plain loop leaves them, as the template of every run.
out_from_loop() {
    out_template=""
    time_run "$work/template" EXIT "$(winpath "$bin/bench_copy_loop.exe") copylist.txt" >/dev/null
    rm -rf "$work/out-template"
    mv "$work/out" "$work/out-template"
    out_template=$work/out-template
}

# The program's figures of one measure_turns run: PROGRAM_MS for goal_row of side K (0 first).
program_ms() {
    local -n figures_ref=$1
    local first=$2 mode_index=$3
    local at=$((first + mode_index * kest_sides))
    if [ -n "$before_bin" ]; then
        echo "${figures_ref[$at]} ${figures_ref[$((at + 1))]}"
    else
        echo "${figures_ref[$at]}"
    fi
}

goals_bench() {
    before_bin=""
    kest_sides=1
    if [ $# -gt 0 ]; then
        before_bin=$1/bin
        kest_sides=2
        [ -x "$before_bin/KestUnpack.exe" ] || { echo "no KestUnpack.exe in $before_bin" >&2; exit 2; }
    fi
    local figures sides
    goal_header
    # 5,000 new files in 50 folders: the loop, the floor, and the program in both modes.
    make_template 5000 50
    out_template=""
    mapfile -t sides < <(side_commands /VERYSILENT /SILENT)
    mapfile -t figures < <(measure_turns "$work/template" "$(loop_command)" \
        "$(loop_command --floor)" "${sides[@]}")
    local fresh=("${figures[@]}")
    # shellcheck disable=SC2046
    goal_row "5,000 new files in 50 folders / the floor" "${fresh[1]}" 1.15 $(program_ms fresh 2 0)
    goal_row "5,000 new files in 50 folders / the bare loop (for reference)" "${fresh[0]}" 1.15 \
        $(program_ms fresh 2 0)
    goal_row "The floor / the bare loop, 5,000 new files (for reference)" "${fresh[0]}" - "${fresh[1]}"
    # /SILENT against /VERYSILENT of the same build.
    if [ -n "$before_bin" ]; then
        local before_ratio after_ratio
        before_ratio=$(ratio "${fresh[4]}" "${fresh[2]}")
        after_ratio=$(ratio "${fresh[5]}" "${fresh[3]}")
        printf '| /SILENT / /VERYSILENT, 5,000 files | (each build its own) | %s / %s | %s | %s / %s | %s | ≤ 1.15 | %s | %s |\n' \
            "${fresh[4]}" "${fresh[2]}" "$before_ratio" "${fresh[5]}" "${fresh[3]}" "$after_ratio" \
            "$(awk -v r="$after_ratio" 'BEGIN { print (r <= 1.15) ? "yes" : "no" }')" "$(load)"
    else
        goal_row "/SILENT / /VERYSILENT, 5,000 files" "${fresh[2]}" 1.15 "${fresh[3]}"
    fi
    # Every target there.
    out_from_loop
    mapfile -t sides < <(side_commands /VERYSILENT)
    mapfile -t figures < <(measure_turns "$work/template" "$(loop_command)" \
        "$(loop_command --floor)" "${sides[@]}")
    local there=("${figures[@]}")
    goal_row "5,000 targets there / the floor" "${there[1]}" 1.15 $(program_ms there 2 0)
    goal_row "The floor / the bare loop, 5,000 targets there (for reference)" "${there[0]}" - \
        "${there[1]}"
    out_template=""
    # 10,000 targets in one folder, replaced.
    make_template 10000 1
    out_from_loop
    mapfile -t sides < <(side_commands /VERYSILENT)
    mapfile -t figures < <(REPEAT=$(((repeat + 1) / 2)) measure_turns "$work/template" \
        "$(loop_command)" "$(loop_command --floor)" "${sides[@]}")
    goal_row "Replacing 10,000 files in one folder / the bare loop" "${figures[0]}" 1.5 \
        $(program_ms figures 2 0)
    goal_row "The floor / the bare loop, 10,000 in one folder (for reference)" "${figures[0]}" - \
        "${figures[1]}"
    out_template=""
    # 3 files.
    make_template 3
    mapfile -t sides < <(side_commands /VERYSILENT)
    mapfile -t figures < <(REPEAT=$((repeat * 3)) measure_turns "$work/template" \
        "$(loop_command)" "$(loop_command --floor)" "${sides[@]}")
    goal_row "3 files / the bare loop" "${figures[0]}" 1.2 $(program_ms figures 2 0)
    goal_row "3 files / the floor (for reference)" "${figures[1]}" 1.2 $(program_ms figures 2 0)
    large_goal_rows $((${KEST_BENCH_LARGE_MIB:-1024}))
    # The window: 10,000 files against 2,000 (linear is 5).
    local windowed=()
    for n in 2000 10000; do
        make_template "$n" 50
        mapfile -t sides < <(side_commands /SILENT)
        windowed+=("$(measure_turns "$work/template" "${sides[@]}" |
            tr '\n' ' ')")
    done
    local small=(${windowed[0]}) big=(${windowed[1]})
    if [ -n "$before_bin" ]; then
        printf '| Windowed (/SILENT) 10,000 / 2,000 files | | %s / %s | %s | %s / %s | %s | ≤ 5.5 | %s | %s |\n' \
            "${big[0]}" "${small[0]}" "$(ratio "${big[0]}" "${small[0]}")" "${big[1]}" "${small[1]}" \
            "$(ratio "${big[1]}" "${small[1]}")" \
            "$(awk -v r="$(ratio "${big[1]}" "${small[1]}")" 'BEGIN { print (r <= 5.5) ? "yes" : "no" }')" \
            "$(load)"
    else
        goal_row "Windowed (/SILENT) 10,000 / 2,000 files" "${small[0]}" 5.5 "${big[0]}"
    fi
    rm -rf "$work/template" "$work/run" "$work/out" "$work/out-template"
    counts_table
}

# The counts of file-system calls and flushes, from the native benchmark (they do not depend on
# the machine): build/native's install_bench --counts.
counts_table() {
    local native=${KEST_NATIVE_BUILD_DIR:-$root/build/native}/bin/install_bench
    echo
    if [ ! -x "$native" ]; then
        echo "(counts: build the native preset's install_bench for them)"
        return
    fi
    "$native" --counts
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

# One large file (MIB MiB, default 1 GiB), new and replacing, against xcopy followed by del of
# the source (the program deletes its setup files), both timed until the data is on disk.
large_goal_rows() {
    local mib=${1:-1024} figures xcopy state sides
    rm -rf "$work/template"
    python3 "$root/bench/make_setup.py" "$work/template" 1 1 1 "$(winpath "$work/out")" --list
    head -c $((mib << 20)) /dev/urandom >"$work/template/f000000.bin"
    xcopy="EXIT::C:\\windows\\system32\\cmd.exe /c xcopy f000000.bin $(winpath "$work/out/g000")\\ /Y /Q /I >NUL && del f000000.bin"
    for state in new replacing; do
        out_template=""
        [ $state == new ] || out_from_loop
        mapfile -t sides < <(side_commands /VERYSILENT)
        mapfile -t figures < <(until_on_disk=1 measure_turns "$work/template" \
            "$xcopy" "${sides[@]}")
        goal_row "One $mib MiB file, $state / xcopy then del, until on disk" "${figures[0]}" 1.0 \
            $(program_ms figures 1 0)
    done
    out_template=""
}

# What a power-safe install costs: 1,000 new files in 10 folders, the floor without and with the
# copies' flush, and the program (whose copies are flushed) against the flushed floor; then one
# large file until it is on the disk.
durability_bench() {
    before_bin=""
    kest_sides=1
    local figures sides
    goal_header
    make_template 1000 10
    out_template=""
    mapfile -t sides < <(side_commands /VERYSILENT)
    mapfile -t figures < <(measure_turns "$work/template" "$(loop_command --floor-unflushed)" \
        "$(loop_command --floor)" "${sides[@]}")
    goal_row "The floor with its copies flushed / without, 1,000 new files" "${figures[0]}" - \
        "${figures[1]}"
    goal_row "1,000 new files (flushed) / the floor with its copies flushed" "${figures[1]}" 1.15 \
        "${figures[2]}"
    goal_row "1,000 new files (flushed) / the floor without flushes" "${figures[0]}" - \
        "${figures[2]}"
    echo "Durability costs $(awk -v a="${figures[1]}" -v b="${figures[0]}" 'BEGIN { printf "%.0f", a - b }') ms per 1,000 files in the floor."
    large_goal_rows "${KEST_BENCH_LARGE_MIB:-1024}"
    rm -rf "$work/template" "$work/run" "$work/out" "$work/out-template"
}

mkdir -p "$work"
case "${1:-install}" in
durability) durability_bench ;;
install) shift || true; install_bench "$@" ;;
present) shift; present_bench "$@" ;;
large) large_bench ;;
startup) startup_bench ;;
goals) shift; goals_bench "$@" ;;
versus) shift; versus_bench "$@" ;;
goals-large) shift; before_bin=${1:+$1/bin}; kest_sides=$([ -n "$before_bin" ] && echo 2 || echo 1)
    goal_header; large_goal_rows "${KEST_BENCH_LARGE_MIB:-1024}" && rm -rf "$work/template" "$work/run" "$work/out" "$work/out-template" ;;
*) echo "usage: $0 install [FILES...] | present [FILES...] | large | startup | goals | goals-large |" \
        "durability |" \
        "versus BUILD [FILES [FOLDERS [STATES]]]" >&2
   exit 2 ;;
esac
