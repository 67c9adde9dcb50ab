#!/usr/bin/env bash
# Install and start-up benchmarks of the real program under Wine (run under Xvfb):
#   bench/wine_bench.sh install [FILES...]   KestUnpack.exe /VERYSILENT and /SILENT against a plain
#                                            CopyFileA loop, on generated setups of 4 KiB files
#   bench/wine_bench.sh large                4 files of 256 MiB in one group, against the loop
#   bench/wine_bench.sh startup              start to progress window shown, against a minimal
#                                            dialog program
# Every figure is the median of REPEAT runs (default 3); ratios are against the baseline measured
# in the same run. Needs the mingw build (cmake --build --preset mingw).
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
bin=$root/build/mingw/bin
repeat=${REPEAT:-3}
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

# time_run TEMPLATE MODE COMMAND...: copies the template setup, runs, prints ms
time_run() {
    local template=$1 mode=$2 command=$3
    rm -rf "$work/run" "$work/out"
    cp -r "$template" "$work/run"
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

measure() {  # measure TEMPLATE MODE COMMAND -> median ms
    for _ in $(seq "$repeat"); do time_run "$@"; done | median
}

install_bench() {
    local sizes=("$@")
    [ ${#sizes[@]} -gt 0 ] || sizes=(10000)
    printf '%-8s %12s %12s %12s %8s %8s\n' files loop_ms verysilent silent ratio_vs ratio_s
    for n in "${sizes[@]}"; do
        rm -rf "$work/template"
        python3 "$root/bench/make_setup.py" "$work/template" "$n" 100 4096 "$(winpath "$work/out")" --list
        local loop vs s
        loop=$(measure "$work/template" EXIT "$(winpath "$bin/bench_copy_loop.exe") copylist.txt")
        vs=$(measure "$work/template" EXIT "$(winpath "$bin/KestUnpack.exe") /VERYSILENT /SUPPRESSMSGBOXES")
        s=$(measure "$work/template" EXIT "$(winpath "$bin/KestUnpack.exe") /SILENT /SUPPRESSMSGBOXES")
        printf '%-8s %12s %12s %12s %8s %8s\n' "$n" "$loop" "$vs" "$s" \
            "$(ratio "$vs" "$loop")" "$(ratio "$s" "$loop")"
    done
}

large_bench() {
    rm -rf "$work/template"
    mkdir -p "$work/template"
    python3 "$root/bench/make_setup.py" "$work/template" 4 1 4096 "$(winpath "$work/out")" --list
    for i in 0 1 2 3; do head -c $((256 << 20)) /dev/urandom > "$work/template/f00000$i.bin"; done
    local loop vs
    loop=$(measure "$work/template" EXIT "$(winpath "$bin/bench_copy_loop.exe") copylist.txt")
    vs=$(measure "$work/template" EXIT "$(winpath "$bin/KestUnpack.exe") /VERYSILENT /SUPPRESSMSGBOXES")
    printf 'large files (4 x 256 MiB): loop %s ms, KestUnpack %s ms, ratio %s\n' "$loop" "$vs" \
        "$(ratio "$vs" "$loop")"
}

startup_bench() {
    rm -rf "$work/template"
    python3 "$root/bench/make_setup.py" "$work/template" 0 1 4096 "$(winpath "$work/out")"
    local base prog
    base=$(REPEAT=$((repeat * 3)) measure "$work/template" "WINDOW MinDialog" "$(winpath "$bin/bench_min_dialog.exe")")
    prog=$(REPEAT=$((repeat * 3)) measure "$work/template" "WINDOW KestUnpack" "$(winpath "$bin/KestUnpack.exe")")
    printf 'start-up to window shown: minimal dialog %s ms, KestUnpack %s ms, ratio %s\n' \
        "$base" "$prog" "$(ratio "$prog" "$base")"
}

mkdir -p "$work"
case "${1:-install}" in
install) shift || true; install_bench "$@" ;;
large) large_bench ;;
startup) startup_bench ;;
*) echo "usage: $0 install [FILES...] | large | startup" >&2; exit 2 ;;
esac
