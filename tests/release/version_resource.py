#!/usr/bin/python3
"""Prints the version record of a Windows executable, one fact a line:
    FileVersion-numbers 1.2.3.4
    ProductVersion-numbers 1.2.3.4
    <string name> <value>        (each string of the record's string table)
Reads the file itself (Debian's python3-pefile), so it runs without Windows or Wine.
    tests/release/version_resource.py PROGRAM.exe
Exits 1, saying why, when the file has no version record."""
import sys

import pefile


def dotted(high, low):
    return "%d.%d.%d.%d" % (high >> 16, high & 0xFFFF, low >> 16, low & 0xFFFF)


def main(path):
    pe = pefile.PE(path, fast_load=True)
    pe.parse_data_directories(
        directories=[pefile.DIRECTORY_ENTRY["IMAGE_DIRECTORY_ENTRY_RESOURCE"]])
    if not getattr(pe, "VS_FIXEDFILEINFO", None):
        print("%s: no version record" % path, file=sys.stderr)
        return 1
    fixed = pe.VS_FIXEDFILEINFO[0]
    print("FileVersion-numbers", dotted(fixed.FileVersionMS, fixed.FileVersionLS))
    print("ProductVersion-numbers", dotted(fixed.ProductVersionMS, fixed.ProductVersionLS))
    for info in getattr(pe, "FileInfo", []):
        for entry in info:
            for table in getattr(entry, "StringTable", []):
                for name, value in table.entries.items():
                    print(name.decode("utf-8"), value.decode("utf-8"))
    return 0


if __name__ == "__main__":
    if len(sys.argv) != 2:
        print(__doc__, file=sys.stderr)
        sys.exit(2)
    sys.exit(main(sys.argv[1]))
