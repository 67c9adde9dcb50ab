#!/usr/bin/env python3
"""Lays out a generated setup for the benchmarks: N files of SIZE bytes in G absolute groups.

make_setup.py DIR FILES GROUPS SIZE DEST_WIN [--list]
  DIR       folder to fill (the setup folder: Setup.qsx and the files)
  DEST_WIN  destination root as the program sees it (e.g. Z:\\tmp\\out\\); group k goes to
            DEST_WIN + "g<k>\\"
  --list    also write copylist.txt (name TAB destination) for the plain copy-loop baseline
"""
import os
import sys


def main():
    args = [a for a in sys.argv[1:] if not a.startswith("--")]
    write_list = "--list" in sys.argv
    folder, files, groups, size, dest = args[0], int(args[1]), int(args[2]), int(args[3]), args[4]
    if not dest.endswith("\\"):
        dest += "\\"
    os.makedirs(folder, exist_ok=True)
    payload = (bytes(range(256)) * (size // 256 + 1))[:size]
    lines = ["CREATING_APPLICATION = [Bench]", "/" * 70]
    copy_list = []
    per_group = files // groups
    n = 0
    for g in range(groups):
        count = per_group + (1 if g < files % groups else 0)
        group_dest = "%sg%03d\\" % (dest, g)
        lines += ["FILE_GROUP [g%03d]" % g, "{", "\tSUB_DIR = [%s]" % group_dest,
                  "\tABSOLUTE_PATH", "\t{", "\t\tCLIENT_CONFIRM_PATH = [FALSE]", "\t}",
                  "\tFILES", "\t{"]
        for _ in range(count):
            name = "f%06d.bin" % n
            n += 1
            with open(os.path.join(folder, name), "wb") as f:
                f.write(payload)
            lines.append("\t\t[%s]" % name)
            copy_list.append("%s\t%s" % (name, group_dest))
        lines += ["\t}", "\tLAST_UPDATE_ENTRY", "\t{",
                  "\t\tREG_KEY[HKEY_CURRENT_USER\\Software\\KestUnpackBench\\g%03d]" % g,
                  "\t\tREG_ENTRY[LastUpdate]", "\t}", "}", "/" * 70]
    with open(os.path.join(folder, "Setup.qsx"), "wb") as f:
        f.write(("\r\n".join(lines) + "\r\n").encode("ascii"))
    if write_list:
        with open(os.path.join(folder, "copylist.txt"), "wb") as f:
            f.write(("\r\n".join(copy_list) + "\r\n").encode("ascii"))


if __name__ == "__main__":
    main()
