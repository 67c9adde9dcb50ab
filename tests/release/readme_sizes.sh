#!/usr/bin/env bash
# Holds the README's table of release sizes to a release just made: every row of the table
# (| `dist/x64/KestUnpack.exe` | 932,864 bytes |) names a file that the release built, and no size
# is more than 2 % off the built one. Ends 1 otherwise, with the built sizes as rows for the table.
# The margin lets small changes through; the program growing or shrinking by more is written down.
#   tests/release/readme_sizes.sh DIST_DIR [README]
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)
dist=${1:?usage: readme_sizes.sh DIST_DIR [README]}
readme=${2:-$root/README.md}
margin_percent=2

rows=$(sed -n 's/^| `dist\/\([^`]*\)` | \([0-9,]*\) bytes |$/\1 \2/p' "$readme")
if [ -z "$rows" ]; then
    echo "FAIL: $readme has no row of release sizes (| \`dist/x64/KestUnpack.exe\` | N bytes |)" >&2
    exit 1
fi

# 932864 -> 932,864, as the table writes it.
with_commas() { sed ':a;s/\B[0-9]\{3\}\>/,&/;ta' <<<"$1"; }

failures=0
while read -r file listed; do
    listed_bytes=${listed//,/}
    if [ ! -f "$dist/$file" ]; then
        echo "FAIL: the README lists dist/$file, which the release did not build" >&2
        failures=$((failures + 1))
        continue
    fi
    built=$(stat -c %s "$dist/$file")
    difference=$((built > listed_bytes ? built - listed_bytes : listed_bytes - built))
    if ((difference * 100 > listed_bytes * margin_percent)); then
        echo "FAIL: the README gives dist/$file as $listed bytes; it is built at" \
            "$(with_commas "$built") bytes" >&2
        failures=$((failures + 1))
    fi
done <<<"$rows"

if [ "$failures" -ne 0 ]; then
    echo "The sizes built, as rows of the README's table:" >&2
    while read -r file _; do
        [ ! -f "$dist/$file" ] ||
            echo "| \`dist/$file\` | $(with_commas "$(stat -c %s "$dist/$file")") bytes |" >&2
    done <<<"$rows"
    exit 1
fi
echo "README sizes: each within $margin_percent % of the release"
