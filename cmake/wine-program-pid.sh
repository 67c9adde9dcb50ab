# Sourced by the black-box cases and the benchmarks that kill a running KestUnpack.exe.
# kest_program_pid PREFIX: the Linux process id of the KestUnpack.exe running in the Wine prefix
# PREFIX (the Windows process whose command line begins with the program's name); nothing when
# none runs. A program of another prefix (a test or benchmark beside this one) is never named.
kest_program_pid() {
    local prefix=$1 file p cmd theirs
    for file in $(grep -lzs 'KestUnpack\.exe' /proc/[0-9]*/cmdline); do
        p=${file#/proc/} p=${p%/cmdline}
        cmd=""
        IFS= read -r -d '' cmd 2>/dev/null <"$file" || true
        [[ "$cmd" == *KestUnpack.exe ]] || continue
        theirs=$(tr '\0' '\n' 2>/dev/null <"/proc/$p/environ" | sed -n 's/^WINEPREFIX=//p' || true)
        [ -n "$theirs" ] && [ "$theirs" -ef "$prefix" ] || continue
        echo "$p"
        return
    done
}
