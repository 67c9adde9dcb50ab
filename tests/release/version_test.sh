#!/usr/bin/env bash
# The version the build writes (src/kest_version.cmake) from small git histories made here: the
# base version in VERSION and the commits since VERSION last changed; the newest vMAJOR.MINOR.PATCH
# tag and the commits since it, which win over VERSION; the commit's hash, uncommitted changes,
# tags that are not release tags, a shallow clone, no git and no checkout at all; a VERSION that is
# missing or malformed stops the build; two clones of one commit write the same header, and an
# unchanged version leaves the header alone. The repository's own sources never say 0.0.0.0.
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

# The repository's own sources: VERSION's number or a tag's, never 0.0.0.0.
write_header "$root" "$work/own.h"
if [ "$rc" -ne 0 ]; then
    fail "the repository's own sources: the script failed: $(cat "$work/messages")"
else
    own=$(define_of KEST_VERSION_TEXT "$work/own.h")
    [[ "$own" =~ ^\"[0-9]+\.[0-9]+\.[0-9]+\.[0-9]+\"$ ]] && [ "$own" != '"0.0.0.0"' ] ||
        fail "the repository's own sources say version $own"
fi

repo=$work/repo
git init -q -b main "$repo"
commit() { git -C "$repo" commit -q --allow-empty -m "$1"; }
hash_of() { git -C "${2:-$repo}" rev-parse HEAD | cut -c1-12; }
set_version() { printf '%s\n' "$1" >"$repo/VERSION"; }
echo one >"$repo/file.txt"
set_version 1.0.0
git -C "$repo" add file.txt VERSION
commit first

# No tag: VERSION, and the commits since VERSION last changed.
expect_version "VERSION, on the commit that wrote it" "$repo" 1.0.0.0 "commit $(hash_of)"
commit second
echo changed >"$repo/file.txt"
git -C "$repo" commit -q -am third
expect_version "VERSION, two commits later" "$repo" 1.0.0.2 "commit $(hash_of)"
set_version 1.1.0
expect_version "VERSION changed, not committed" "$repo" 1.1.0.0 \
    "commit $(hash_of) with uncommitted changes"
git -C "$repo" commit -q -am "version 1.1.0"
commit fifth
expect_version "VERSION changed and committed, one commit later" "$repo" 1.1.0.1 "commit $(hash_of)"
# A branch merged in counts with its commits, as git counts them.
git -C "$repo" checkout -q -b side
commit "on the side"
git -C "$repo" checkout -q main
commit "on main"
git -C "$repo" merge -q --no-ff -m merge side
expect_version "a merge" "$repo" 1.1.0.4 "commit $(hash_of)"
printf '01.02.03\r\n' >"$repo/VERSION"
git -C "$repo" commit -q -am "leading zeros, CR LF"
expect_version "VERSION with leading zeros and CR LF" "$repo" 1.2.3.0 "commit $(hash_of)"
set_version 1.1.0
git -C "$repo" commit -q -am "version 1.1.0 again"

# A release tag wins over VERSION, annotated or not; other tags are passed over.
git -C "$repo" tag v1.2.3
expect_version "on the tag" "$repo" 1.2.3.0 "commit $(hash_of)"
commit after-tag
commit after-tag-2
expect_version "two commits after the tag" "$repo" 1.2.3.2 "commit $(hash_of)"
git -C "$repo" tag -a -m "release" v1.10.0
commit after-annotated
for other in v2.0.0-rc1 v2.0 v2.0.0.1 release-3 v2.0.0x; do git -C "$repo" tag "$other"; done
expect_version "an annotated tag, then tags that are no release tags" "$repo" 1.10.0.1 \
    "commit $(hash_of)"
git -C "$repo" tag v01.02.03
expect_version "a tag with leading zeros" "$repo" 1.2.3.0 "commit $(hash_of)"
git -C "$repo" tag -d v01.02.03 >/dev/null

# Tracked files that differ from the commit are said; untracked ones are not the sources.
echo new >"$repo/untracked.txt"
expect_version "an untracked file" "$repo" 1.10.0.1 "commit $(hash_of)"
echo two >"$repo/file.txt"
expect_version "a changed file" "$repo" 1.10.0.1 "commit $(hash_of) with uncommitted changes"
git -C "$repo" add file.txt
expect_version "a staged change" "$repo" 1.10.0.1 "commit $(hash_of) with uncommitted changes"
git -C "$repo" commit -q -m committed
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

# A clone without the tags: VERSION and the commits since it changed, as without a tag.
git clone -q --no-tags "$repo" "$work/no-tags"
expect_version "a clone without tags" "$work/no-tags" 1.1.0.4 "commit $(hash_of "$work/no-tags")"

# A shallow clone (CI's) that reaches neither the tag nor VERSION's change: VERSION, counted over
# the commits it holds, and a warning that says so.
git clone -q --depth 1 --no-tags "file://$repo" "$work/shallow"
expect_version "a shallow clone" "$work/shallow" 1.1.0.0 "commit $(hash_of "$work/shallow")"
grep -q "shallow clone" "$work/messages" || fail "a shallow clone: no warning: $(cat "$work/messages")"

# No checkout, a folder inside another checkout, and no git at all: VERSION, commit unknown.
mkdir -p "$work/plain" "$repo/sub"
printf '2.3.4\n' >"$work/plain/VERSION"
printf '3.4.5\n' >"$repo/sub/VERSION"
expect_version "not a checkout" "$work/plain" 2.3.4.0 "commit unknown"
expect_version "a folder inside another checkout" "$repo/sub" 3.4.5.0 "commit unknown"
rm -r "$repo/sub"
mkdir "$work/no-git-bin"
write_header "$repo" "$work/no-git.h" env PATH="$work/no-git-bin"
if [ "$rc" -ne 0 ]; then
    fail "without git: the script failed: $(cat "$work/messages")"
else
    [ "$(define_of KEST_VERSION_DISPLAY "$work/no-git.h")" == '"1.1.0.0 (commit unknown)"' ] ||
        fail "without git: $(define_of KEST_VERSION_DISPLAY "$work/no-git.h")"
fi

# What stops the build, and says why: a version a resource cannot hold, a VERSION that is missing
# or malformed, or one that names no version.
expect_refusal() {
    local what=$1 sources=$2 message=$3
    write_header "$sources" "$work/refused.h"
    # CMake wraps its messages: the words are compared, not the lines.
    [ "$rc" -ne 0 ] && tr -s ' \n' '  ' <"$work/messages" | grep -qF "$message" ||
        fail "$what: exit code $rc, $(cat "$work/messages")"
}
git -C "$repo" tag v70000.0.0
expect_refusal "a tag above 65535" "$repo" "above 65535"
git -C "$repo" tag -d v70000.0.0 >/dev/null
bad=$work/bad
mkdir "$bad"
expect_refusal "no VERSION" "$bad" "VERSION is missing"
# VERSION holds | a part of the message
refused_versions=(
    "1.0|must hold one line MAJOR.MINOR.PATCH"
    "1.0.0.0|must hold one line MAJOR.MINOR.PATCH"
    "v1.0.0|must hold one line MAJOR.MINOR.PATCH"
    " 1.0.0|must hold one line MAJOR.MINOR.PATCH"
    "1.0.0 beta|must hold one line MAJOR.MINOR.PATCH"
    "|must hold one line MAJOR.MINOR.PATCH"
    "0.0.0|names no version"
    "1.70000.0|above 65535"
)
for refused in "${refused_versions[@]}"; do
    IFS='|' read -r held message <<<"$refused"
    printf '%s\n' "$held" >"$bad/VERSION"
    expect_refusal "VERSION [$held]" "$bad" "$message"
done

if [ "$failures" -ne 0 ]; then
    echo "version test: $failures failure(s)" >&2
    exit 1
fi
echo "version test: passed"
