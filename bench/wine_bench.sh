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
    cp -r "$template" "$work/run"
    [ -z "$out_template" ] || cp -r "$out_template" "$work/out"
    sync
    local result
    result=$("$wine_run" "$bin/bench_probe.exe" "$(winpath "$work/run")" $mode "$command" 2>/dev/null | tr -d '\r')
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

# make_template FILES: the setup; 100 groups, or one for a small setup (under 100 files).
make_template() {
    local groups=100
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

mkdir -p "$work"
case "${1:-install}" in
install) shift || true; install_bench "$@" ;;
present) shift; present_bench "$@" ;;
large) large_bench ;;
startup) startup_bench ;;
*) echo "usage: $0 install [FILES...] | present [FILES...] | large | startup" >&2; exit 2 ;;
esac
