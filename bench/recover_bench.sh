#!/usr/bin/env bash
# What recovery costs under Wine: a run of one group of FILES files (default 1,000; half of them
# replace targets that are there, half are new) is killed once nine in ten of its files are in
# place (killed later, it would often have committed first); then KestUnpack.exe /RECOVER undoes
# the group. Against /RECOVER of a folder with nothing to recover (the process start and the
# search), both taking turns; the cost per file is the difference over the files placed.
#   bench/recover_bench.sh [FILES]
# Prints each turn and the medians of REPEAT turns (default 3), with the cost per file. Needs the
# mingw build (KEST_BUILD_DIR, default build/mingw) and its Wine prefix (KEST_WINEPREFIX, default
# build/bench-wineprefix). Work files: BENCH_DIR (default /tmp/kest-recover-bench).
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
bin=${KEST_BUILD_DIR:-$root/build/mingw}/bin
repeat=${REPEAT:-3}
files=${1:-1000}
export KEST_WINEPREFIX=${KEST_WINEPREFIX:-$root/build/bench-wineprefix}
work=${BENCH_DIR:-/tmp/kest-recover-bench}
wine_run="$root/cmake/wine-run"
"$root/cmake/wineserver-ctl" start
trap '"$root/cmake/wineserver-ctl" stop' EXIT

winpath() { echo "Z:${1//\//\\}"; }
now_ms() { echo $(($(date +%s%N) / 1000000)); }
median() { sort -n | awk '{a[NR]=$1} END {print a[int((NR+1)/2)]}'; }
load() { cut -d' ' -f1 /proc/loadavg; }

# The running program of this prefix.
# shellcheck source=../cmake/wine-program-pid.sh
. "$root/cmake/wine-program-pid.sh"
program_pid() { kest_program_pid "$KEST_WINEPREFIX"; }

files_done() {
    local done
    done=$(grep -cs '^Finished moving file ' "$work/run.log" || true)
    echo "${done:-0}"
}

# A setup of FILES files into $work/out/g000, half of whose targets are there; then a run killed
# once the log has its last file.
killed_run() {
    rm -rf "$work/setup" "$work/out" "$work/run.log"
    python3 "$root/bench/make_setup.py" "$work/setup" "$files" 1 4096 "$(winpath "$work/out")"
    mkdir -p "$work/out/g000"
    local n
    for ((n = 0; n < files / 2; n++)); do printf 'old' >"$work/out/g000/$(printf 'f%06d.bin' $n)"; done
    (cd "$work/setup" && "$wine_run" "$bin/KestUnpack.exe" /VERYSILENT /SUPPRESSMSGBOXES \
        "/LOG=$(winpath "$work/run.log")" </dev/null >/dev/null 2>&1) &
    local runner=$! pid=""
    while [ -z "$pid" ] && kill -0 "$runner" 2>/dev/null; do pid=$(program_pid); done
    while kill -0 "$runner" 2>/dev/null && [ "$(files_done)" -lt $((files * 9 / 10)) ]; do sleep 0.005; done
    kill -9 "$pid" 2>/dev/null || { echo "the run ended before it was killed" >&2; exit 1; }
    wait "$runner" 2>/dev/null || true
    placed=$(files_done)
    ls -d "$work/out/g000"/~kst* >/dev/null 2>&1 || { echo "no private folder left" >&2; exit 1; }
}

# Times KestUnpack.exe /RECOVER of FOLDER; prints ms. Ends non-zero when it does not end 0.
time_recover() {
    local start end rc=0
    start=$(now_ms)
    "$wine_run" "$bin/KestUnpack.exe" /VERYSILENT "/RECOVER=$(winpath "$1")" </dev/null \
        >/dev/null 2>&1 || rc=$?
    end=$(now_ms)
    [ $rc -eq 0 ] || { echo "/RECOVER of $1 ended $rc" >&2; exit 1; }
    echo $((end - start))
}

mkdir -p "$work/empty"
recover=() empty=() per_file=()
for ((turn = 1; turn <= repeat; turn++)); do
    empty+=("$(time_recover "$work/empty")")
    killed_run
    recover+=("$(time_recover "$work/out/g000")")
    ! ls -d "$work/out/g000"/~kst* >/dev/null 2>&1 || { echo "the recovery left its folder" >&2; exit 1; }
    per_file+=("$(awk -v r="${recover[-1]}" -v e="${empty[-1]}" -v n="$placed" \
        'BEGIN { printf "%.2f", (r - e) / n }')")
    echo "turn $turn: recovery of $placed placed files ${recover[-1]} ms, nothing to recover" \
        "${empty[-1]} ms: ${per_file[-1]} ms a file; load $(load)"
done
echo "median: recovery $(printf '%s\n' "${recover[@]}" | median) ms, nothing to recover" \
    "$(printf '%s\n' "${empty[@]}" | median) ms, $(printf '%s\n' "${per_file[@]}" | median) ms a file"
rm -rf "$work"
