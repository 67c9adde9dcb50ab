#!/usr/bin/python3
"""The winget manifests of packaging/winget/: each folder is one package, whose version,
defaultLocale and installer manifests pass the winget 1.6.0 JSON schemas (winget-schemas/, copied
from the winget-cli sources), agree with one another, declare the program's own exit codes with
the responses that the README gives, and appear in the README as they are in the files.
Debian's python3-jsonschema and python3-yaml.
    tests/release/winget_manifest_test.py"""
import copy
import json
import pathlib
import re
import sys

import jsonschema
import yaml

ROOT = pathlib.Path(__file__).resolve().parents[2]
SCHEMAS = pathlib.Path(__file__).resolve().parent / "winget-schemas" / "v1.6.0"
MANIFEST_TYPES = ("version", "defaultLocale", "installer")
# The program's exit codes that winget does not know for an inno installer, and what they mean.
EXPECTED_RESPONSES = {
    "KEST_EXIT_CANCELLED": "cancelledByUser",
    "KEST_EXIT_ANOTHER_RUN": "installInProgress",
    "KEST_EXIT_BAD_COMMAND_LINE": "invalidParameter",
    "KEST_EXIT_RESTART_NEEDED": "rebootRequiredToFinish",
}

failures = []


def fail(message):
    failures.append(message)
    print("FAIL: " + message, file=sys.stderr)


def validators():
    result = {}
    for manifest_type in MANIFEST_TYPES:
        path = SCHEMAS / ("manifest.%s.1.6.0.json" % manifest_type)
        schema = json.loads(path.read_text(encoding="utf-8"))
        jsonschema.Draft7Validator.check_schema(schema)
        result[manifest_type] = jsonschema.Draft7Validator(
            schema, format_checker=jsonschema.Draft7Validator.FORMAT_CHECKER)
    return result


def schema_errors(validator, manifest):
    return ["%s: %s" % ("/".join(str(p) for p in error.absolute_path) or "(top)", error.message)
            for error in validator.iter_errors(manifest)]


def program_exit_codes():
    text = (ROOT / "src" / "app" / "exit_codes.h").read_text(encoding="utf-8")
    return {name: int(value) for name, value in
            re.findall(r"constexpr int (KEST_EXIT_\w+) = (\d+);", text)}


def check_package(folder, validator_of, exit_codes, readme):
    manifests = {}
    for path in sorted(folder.glob("*.yaml")):
        text = path.read_text(encoding="utf-8")
        manifest = yaml.safe_load(text)
        manifest_type = manifest.get("ManifestType") if isinstance(manifest, dict) else None
        if manifest_type not in MANIFEST_TYPES:
            fail("%s: ManifestType %r is none of %s" % (path, manifest_type, MANIFEST_TYPES))
            continue
        if manifest_type in manifests:
            fail("%s: a second %s manifest" % (path, manifest_type))
        manifests[manifest_type] = (path, manifest)
        for error in schema_errors(validator_of[manifest_type], manifest):
            fail("%s: %s" % (path, error))
        # What the README shows is the file, comments aside.
        body = "".join(line for line in text.splitlines(keepends=True) if not line.startswith("#"))
        if "```yaml\n" + body + "```" not in readme:
            fail("%s: the README does not show this manifest as it is" % path)
    missing = [t for t in MANIFEST_TYPES if t not in manifests]
    if missing:
        fail("%s: no %s manifest" % (folder, ", ".join(missing)))
        return

    identity = {(m["PackageIdentifier"], m["PackageVersion"]) for _, m in manifests.values()}
    if len(identity) != 1:
        fail("%s: the manifests name different packages or versions: %s" % (folder, identity))
    identifier = manifests["version"][1]["PackageIdentifier"]
    locale = manifests["defaultLocale"][1]["PackageLocale"]
    if manifests["version"][1]["DefaultLocale"] != locale:
        fail("%s: DefaultLocale is not the defaultLocale manifest's PackageLocale" % folder)
    names = {
        "version": identifier + ".yaml",
        "defaultLocale": "%s.locale.%s.yaml" % (identifier, locale),
        "installer": identifier + ".installer.yaml",
    }
    for manifest_type, (path, _) in manifests.items():
        if path.name != names[manifest_type]:
            fail("%s: a %s manifest is named %s" % (path, manifest_type, names[manifest_type]))

    installer = manifests["installer"][1]
    declared = {entry["InstallerReturnCode"]: entry["ReturnResponse"]
                for entry in installer.get("ExpectedReturnCodes", [])}
    wanted = {exit_codes[name]: response for name, response in EXPECTED_RESPONSES.items()}
    if declared != wanted:
        fail("%s: ExpectedReturnCodes %s, expected %s" % (folder, declared, wanted))
    # A zip's nested KestUnpack.exe starts in winget's folder: it must take its own as the setup
    # folder.
    if installer.get("InstallerType") == "zip" and \
            "/EXEFOLDER" not in installer.get("InstallerSwitches", {}).get("Custom", ""):
        fail("%s: a zip installer without /EXEFOLDER finds no setup folder" % folder)


def check_the_schemas_bite(validator_of, folder):
    """Broken copies of the installer manifest fail: the schemas are really applied."""
    path = folder / (folder.name + ".installer.yaml")
    good = yaml.safe_load(path.read_text(encoding="utf-8"))
    cases = [
        ("no InstallerSha256", lambda m: m["Installers"][0].pop("InstallerSha256")),
        ("a SHA-256 that is not 64 hex digits",
         lambda m: m["Installers"][0].update(InstallerSha256="<SHA-256 of the zip>")),
        ("an unknown return response",
         lambda m: m["ExpectedReturnCodes"][0].update(ReturnResponse="retryLater")),
        ("an installer type that winget does not know", lambda m: m.update(InstallerType="setup")),
    ]
    for what, change in cases:
        broken = copy.deepcopy(good)
        change(broken)
        if not schema_errors(validator_of["installer"], broken):
            fail("the installer schema accepts a manifest with %s" % what)


def main():
    validator_of = validators()
    exit_codes = program_exit_codes()
    missing = [name for name in EXPECTED_RESPONSES if name not in exit_codes]
    if missing:
        fail("src/app/exit_codes.h lacks %s" % missing)
        return 1
    readme = (ROOT / "README.md").read_text(encoding="utf-8")
    folders = sorted(p for p in (ROOT / "packaging" / "winget").iterdir() if p.is_dir())
    if not folders:
        fail("no package folder in packaging/winget")
    for folder in folders:
        check_package(folder, validator_of, exit_codes, readme)
    if folders:
        check_the_schemas_bite(validator_of, folders[0])
    if failures:
        print("winget manifest test: %d failure(s)" % len(failures), file=sys.stderr)
        return 1
    print("winget manifest test: %d package(s) passed" % len(folders))
    return 0


if __name__ == "__main__":
    sys.exit(main())
