#!/usr/bin/env bash
# Runs GUI scenarios of the end-to-end driver under Wine. Needs an X display (scripts/test runs
# ctest under xvfb-run); without one the scenario is skipped (exit 77), saying why.
#   run_e2e.sh <wine-run> <driver.exe> <KestUnpack.exe> <chooser_probe.exe> <work dir> <shots dir> [scenario ...]
set -euo pipefail
if [ -z "${DISPLAY:-}" ]; then
    echo "SKIPPED: no X display (DISPLAY is not set); run the tests under xvfb-run for the GUI scenarios"
    exit 77
fi
wine_run=$1 driver=$2 exe=$3 probe=$4 work=$5 shots=$6
shift 6
mkdir -p "$work" "$shots"
winpath() { echo "Z:$(readlink -f "$1")" | tr / '\\'; }
cd "$work"
status=0
"$wine_run" "$driver" --exe "$(winpath "$exe")" --probe "$(winpath "$probe")" \
    --shots "$(readlink -f "$shots")" "$@" || status=$?
# The pictures as PNG files, for a person to look at.
if command -v convert >/dev/null; then
    for bmp in "$shots"/*.bmp; do
        [ -e "$bmp" ] || continue
        convert "$bmp" "${bmp%.bmp}.png" && rm -f "$bmp"
    done
fi
exit $status
