#!/usr/bin/python3
"""Checks /WHATIF=JSON documents against the schema (Debian's python3-jsonschema): each document
is ASCII alone, one JSON object on one line ended by CR LF, and valid. The schema itself must be
valid, and strict enough to refuse documents that a reader would trip on (a member missing or
unknown, a state word or exit code that the program never writes, a negative size).
    check_whatif_json.py SCHEMA FOLDER      (every *.json in FOLDER; at least one)
Exits 1, saying what is wrong, on the first kind of failure found in each document."""
import copy
import glob
import json
import os
import sys

from jsonschema import Draft202012Validator


def refused_variants(document):
    """Documents made wrong from a valid one, each with what is wrong with it."""
    def changed(what, change):
        variant = copy.deepcopy(document)
        change(variant)
        return what, variant

    variants = [
        changed("no result", lambda d: d.pop("result")),
        changed("an exit code the program never gives", lambda d: d["result"].update(exitCode=1)),
        changed("an unknown member", lambda d: d.update(extra=True)),
        changed("another format version", lambda d: d.update(formatVersion=2)),
        changed("groups that are not a list", lambda d: d.update(groups={})),
    ]
    files = [f for g in document["groups"] for f in g["files"]]
    if files:
        variants += [
            changed("an unknown file state",
                    lambda d: next(f for g in d["groups"] for f in g["files"]).update(
                        state="MAYBE")),
            changed("a negative size",
                    lambda d: next(f for g in d["groups"] for f in g["files"]).update(size=-1)),
            changed("a file without its target",
                    lambda d: next(f for g in d["groups"] for f in g["files"]).pop("target")),
        ]
    return variants


def main(schema_path, folder):
    with open(schema_path, encoding="utf-8") as f:
        schema = json.load(f)
    Draft202012Validator.check_schema(schema)
    validator = Draft202012Validator(schema)
    paths = sorted(glob.glob(os.path.join(folder, "*.json")))
    if not paths:
        print("FAIL: no document in %s" % folder)
        return 1
    failures = 0
    checked_refusals = False
    for path in paths:
        name = os.path.basename(path)
        with open(path, "rb") as f:
            data = f.read()
        if any(byte >= 0x80 for byte in data):
            print("FAIL: %s: bytes beyond ASCII" % name)
            failures += 1
            continue
        text = data.decode("ascii")
        if not text.endswith("\r\n") or "\n" in text[:-2] or "\r" in text[:-2]:
            print("FAIL: %s: not one line ended by CR LF" % name)
            failures += 1
            continue
        try:
            document = json.loads(text)
        except ValueError as error:
            print("FAIL: %s: not JSON: %s" % (name, error))
            failures += 1
            continue
        errors = sorted(validator.iter_errors(document), key=lambda e: list(e.path))
        for error in errors:
            print("FAIL: %s: at %s: %s" % (name, "/".join(map(str, error.path)), error.message))
        if errors:
            failures += 1
            continue
        # The schema must refuse what is wrong, or a valid document proves little.
        for what, variant in refused_variants(document):
            checked_refusals = True
            if validator.is_valid(variant):
                print("FAIL: the schema takes %s (made from %s)" % (what, name))
                failures += 1
        print("ok: %s" % name)
    if not checked_refusals:
        print("FAIL: no document to make wrong documents from")
        failures += 1
    return 1 if failures else 0


if __name__ == "__main__":
    if len(sys.argv) != 3:
        print(__doc__)
        sys.exit(2)
    sys.exit(main(sys.argv[1], sys.argv[2]))
