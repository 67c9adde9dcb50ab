#!/usr/bin/env bash
# The version the build writes (src/kest_version.cmake) from small git histories made here: the
# newest vMAJOR.MINOR.PATCH tag and the commits since it, the commit's hash, uncommitted changes,
# tags that are not release tags, no tag, a shallow clone, no git and no checkout at all; two
# clones of one commit write the same header, and an unchanged version leaves the header alone.
#   tests/release/version_test.sh
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)
work=$(mktemp -d -t kest-version-test.XXXXXX)
trap 'rm -rf "$work"' EXIT
cmake=$(command -v cmake)

# Commits with fixed names and dates, untouched by the machine's git settings.
export GIT_CONFIG_GLOBAL=/dev/null GIT_CONFIG_NOSYSTEM=1
export GIT_AUTHOR_NAME=Tester GIT_AUTHOR_EMAIL=tester@example.invalid
export GIT_COMMITTER_NAME=Tester GIT_COMMITTER_EMAIL=tester@example.invalid
export GIT_AUTHOR_DATE='2026-01-02T03:04:05Z' GIT_COMMITTER_DATE='2026-01-02T03:04:05Z'

failures=0
fail() {
    echo "FAIL: $*" >&2
    failures=$((failures + 1))
}

# Writes the header of the sources in $1 to $2; any further arguments go before cmake (env ...).
# Its exit code goes to `rc`, its messages to $work/messages.
write_header() {
    local sources=$1 header=$2
    shift 2
    rc=0
    "$@" "$cmake" -DSOURCE_DIR="$sources" -DTEMPLATE="$root/src/kest_version.h.in" \
        -DOUTPUT="$header" -P "$root/src/kest_version.cmake" >"$work/messages" 2>&1 || rc=$?
}
define_of() { sed -n "s/^#define $1 \(.*\)$/\1/p" "$2"; }
# Checks what the header of $1 says: the dotted version and the source text (hash included).
expect_version() {
    local what=$1 sources=$2 text=$3 source=$4
    local header=$work/header-$RANDOM.h
    write_header "$sources" "$header"
    if [ "$rc" -ne 0 ]; then
        fail "$what: the script failed: $(cat "$work/messages")"
        return
    fi
    local got_text got_source got_display fields
    got_text=$(define_of KEST_VERSION_TEXT "$header")
    got_source=$(define_of KEST_VERSION_SOURCE "$header")
    got_display=$(define_of KEST_VERSION_DISPLAY "$header")
    [ "$got_text" == "\"$text\"" ] || fail "$what: version $got_text, expected \"$text\""
    [ "$got_source" == "\"$source\"" ] || fail "$what: source $got_source, expected \"$source\""
    [ "$got_display" == "\"$text ($source)\"" ] || fail "$what: display $got_display"
    # The numbers that the version resource takes are the dotted text's.
    fields=$(for field in MAJOR MINOR PATCH BUILD; do define_of "KEST_VERSION_$field" "$header"; done |
        paste -sd.)
    [ "$fields" == "$text" ] || fail "$what: fields $fields, expected $text"
}

repo=$work/repo
git init -q -b main "$repo"
commit() { git -C "$repo" commit -q --allow-empty -m "$1"; }
hash_of() { git -C "${2:-$repo}" rev-parse HEAD | cut -c1-12; }
echo one >"$repo/file.txt"
git -C "$repo" add file.txt
commit first

expect_version "no tag" "$repo" 0.0.0.0 "untagged build, commit $(hash_of)"

git -C "$repo" tag v1.2.3
expect_version "on the tag" "$repo" 1.2.3.0 "commit $(hash_of)"
commit second
commit third
expect_version "two commits after the tag" "$repo" 1.2.3.2 "commit $(hash_of)"

# The newest release tag wins, annotated or not; other tags are passed over.
git -C "$repo" tag -a -m "release" v1.10.0
commit fourth
for other in v2.0.0-rc1 v2.0 v2.0.0.1 release-3 v2.0.0x; do git -C "$repo" tag "$other"; done
expect_version "an annotated tag, then tags that are no release tags" "$repo" 1.10.0.1 \
    "commit $(hash_of)"
git -C "$repo" tag v01.02.03
expect_version "leading zeros" "$repo" 1.2.3.0 "commit $(hash_of)"
git -C "$repo" tag -d v01.02.03 >/dev/null

# Tracked files that differ from the commit are said; untracked ones are not the sources.
echo new >"$repo/untracked.txt"
expect_version "an untracked file" "$repo" 1.10.0.1 "commit $(hash_of)"
echo two >"$repo/file.txt"
expect_version "a changed file" "$repo" 1.10.0.1 "commit $(hash_of) with uncommitted changes"
git -C "$repo" add file.txt
expect_version "a staged change" "$repo" 1.10.0.1 "commit $(hash_of) with uncommitted changes"
git -C "$repo" commit -q -m fifth
rm "$repo/untracked.txt"
expect_version "committed" "$repo" 1.10.0.2 "commit $(hash_of)"

# Two clones of one commit in other folders write the same header, byte for byte.
git clone -q "$repo" "$work/clone one"
git clone -q "$repo" "$work/clone-two"
write_header "$work/clone one" "$work/one.h"
write_header "$work/clone-two" "$work/two.h"
cmp "$work/one.h" "$work/two.h" || fail "two clones of one commit write different headers"

# The header is rewritten only when the version changes.
touch -d '2001-01-01' "$work/one.h"
write_header "$work/clone one" "$work/one.h"
[ "$(stat -c %Y "$work/one.h")" == "$(date -d '2001-01-01' +%s)" ] ||
    fail "an unchanged version rewrote the header"

# A shallow clone (CI's) that does not reach the tag: the commit, untagged.
git clone -q --depth 1 "file://$repo" "$work/shallow"
expect_version "a shallow clone" "$work/shallow" 0.0.0.0 "untagged build, commit $(hash_of "$work/shallow")"

# No checkout, a folder inside another checkout, and no git at all.
mkdir -p "$work/plain" "$repo/sub"
expect_version "not a checkout" "$work/plain" 0.0.0.0 "untagged build, commit unknown"
expect_version "a folder inside another checkout" "$repo/sub" 0.0.0.0 \
    "untagged build, commit unknown"
mkdir "$work/no-git-bin"
write_header "$repo" "$work/no-git.h" env PATH="$work/no-git-bin"
if [ "$rc" -ne 0 ]; then
    fail "without git: the script failed: $(cat "$work/messages")"
else
    [ "$(define_of KEST_VERSION_SOURCE "$work/no-git.h")" == '"untagged build, commit unknown"' ] ||
        fail "without git: $(define_of KEST_VERSION_SOURCE "$work/no-git.h")"
fi

# A tag that a version resource cannot hold fails the build and says why.
git -C "$repo" tag v70000.0.0
write_header "$repo" "$work/too-big.h"
[ "$rc" -ne 0 ] && grep -q "above 65535" "$work/messages" ||
    fail "a tag above 65535: exit code $rc, $(cat "$work/messages")"

if [ "$failures" -ne 0 ]; then
    echo "version test: $failures failure(s)" >&2
    exit 1
fi
echo "version test: passed"
