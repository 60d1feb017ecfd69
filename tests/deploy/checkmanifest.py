#!/usr/bin/env python3
"""Checks a winget manifest written by tools/mkmanifest.py.

  checkmanifest.py validate SCHEMAS_DIR INSTALLER SINGLETON MULTI_DIR VALUES
      every document against its published schema (draft-07), the multi-file
      documents against the singleton, and the fields against the installer
      (its SHA-256 and version resource) and the configuration's values;
      one line per problem, exit 1 when there is any
  checkmanifest.py fields SINGLETON
      the fields a deployment tool uses, as shell assignments
"""
import glob
import hashlib
import json
import os
import shlex
import sys

import jsonschema
import yaml

UNINSTALL = "SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\"
# The exit codes of unattended runs (utility/base/exitcodes.h) and winget's responses.
WANT_CODES = {3010: "rebootRequiredToFinish", 1602: "cancelledByUser", 1618: "installInProgress",
              112: "diskFull", 32: "fileInUse", 5: "blockedByPolicy"}


def load(path):
    with open(path, encoding="utf-8") as f:
        return yaml.safe_load(f)


def version_string(data, key):
    k = key.encode("utf-16-le") + b"\0\0"
    i = data.find(k)
    if i < 0:
        return None
    j = i + len(k)
    while data[j:j + 2] == b"\0\0":
        j += 2
    e = j
    while e + 1 < len(data) and data[e:e + 2] != b"\0\0":
        e += 2
    return data[j:e].decode("utf-16-le")


def validate(schemas, installer, singleton_path, multi_dir, values_path):
    problems = []
    kinds = {"singleton": "manifest.singleton.1.10.0.json", "version": "manifest.version.1.10.0.json",
             "installer": "manifest.installer.1.10.0.json", "defaultLocale": "manifest.defaultLocale.1.10.0.json"}
    docs = {"singleton": load(singleton_path)}
    for path in glob.glob(os.path.join(multi_dir, "*.yaml")):
        d = load(path)
        docs[d.get("ManifestType")] = d
    for kind, schema_file in kinds.items():
        if kind not in docs:
            problems.append("no %s document" % kind)
            continue
        with open(os.path.join(schemas, schema_file), encoding="utf-8") as f:
            schema = json.load(f)
        for err in jsonschema.Draft7Validator(schema).iter_errors(docs[kind]):
            problems.append("%s: %s at %s" % (kind, err.message, "/".join(map(str, err.path))))
    s = docs["singleton"]
    values = {}
    with open(values_path, encoding="utf-8") as f:
        for line in f:
            k, _, v = line.rstrip("\n").partition("\t")
            values[k] = v
    inst = (s.get("Installers") or [{}])[0]
    with open(installer, "rb") as f:
        data = f.read()

    def want(what, got, expected):
        if got != expected:
            problems.append("%s: %r, want %r" % (what, got, expected))

    want("InstallerSha256", str(inst.get("InstallerSha256", "")).upper(), hashlib.sha256(data).hexdigest().upper())
    want("PackageVersion", s.get("PackageVersion"), version_string(data, "ProductVersion"))
    want("PackageVersion", s.get("PackageVersion"), values.get("global_version"))
    # Installers made by packaging carry the names in their version resource too.
    for field, key in (("Publisher", "CompanyName"), ("PackageName", "ProductName")):
        text = version_string(data, key)
        if text is not None:
            want(field, s.get(field), text)
    want("Publisher", s.get("Publisher"), values.get("global_company_name"))
    want("PackageName", s.get("PackageName"), values.get("global_product_name"))
    want("LicenseUrl", s.get("LicenseUrl"), values.get("global_licence_url") or None)
    want("PublisherUrl", s.get("PublisherUrl"), values.get("global_about_url") or None)
    want("PublisherSupportUrl", s.get("PublisherSupportUrl"), values.get("global_help_url") or None)
    want("InstallerUrl", inst.get("InstallerUrl"), values.get("global_installer_url"))
    want("InstallerType", inst.get("InstallerType"), "nullsoft")
    want("Scope", inst.get("Scope"), "machine")
    want("ProductCode", inst.get("ProductCode"), values.get("global_uninst_sub_key", "")[len(UNINSTALL):])
    entry = (inst.get("AppsAndFeaturesEntries") or [{}])[0]
    want("AppsAndFeaturesEntries", entry, {"DisplayName": values.get("global_product_name"),
                                           "Publisher": values.get("global_company_name"),
                                           "DisplayVersion": values.get("global_version"),
                                           "ProductCode": inst.get("ProductCode")})
    sw = inst.get("InstallerSwitches") or {}
    want("Silent", sw.get("Silent"), "/S")
    want("InstallLocation", sw.get("InstallLocation"), "/D=<INSTALLPATH>")
    want("Log", sw.get("Log"), "/LOG=<LOGPATH>")
    want("InstallerSuccessCodes", inst.get("InstallerSuccessCodes"), [3010])
    want("ExpectedReturnCodes", {e["InstallerReturnCode"]: e["ReturnResponse"]
                                 for e in inst.get("ExpectedReturnCodes") or []}, WANT_CODES)
    # The multi-file form says the same as the singleton.
    if all(k in docs for k in ("version", "installer", "defaultLocale")):
        merged = {}
        for kind in ("version", "defaultLocale", "installer"):
            merged.update({k: v for k, v in docs[kind].items() if k not in ("ManifestType", "DefaultLocale")})
        single = {k: v for k, v in s.items() if k != "ManifestType"}
        want("multi-file form", merged, single)
        want("DefaultLocale", docs["version"].get("DefaultLocale"), s.get("PackageLocale"))
    for p in problems:
        print(p)
    return 1 if problems else 0


def fields(singleton_path):
    s = load(singleton_path)
    inst = s["Installers"][0]
    sw = inst["InstallerSwitches"]
    out = {"M_SILENT": sw["Silent"], "M_LOCATION": sw["InstallLocation"], "M_LOG": sw["Log"],
           "M_PRODUCT_CODE": inst["ProductCode"], "M_VERSION": s["PackageVersion"],
           "M_SUCCESS": " ".join(str(c) for c in inst.get("InstallerSuccessCodes") or []),
           "M_CODES": " ".join("%s:%s" % (e["ReturnResponse"], e["InstallerReturnCode"])
                               for e in inst.get("ExpectedReturnCodes") or [])}
    for k, v in out.items():
        print("%s=%s" % (k, shlex.quote(str(v))))
    return 0


if __name__ == "__main__":
    if len(sys.argv) == 7 and sys.argv[1] == "validate":
        sys.exit(validate(*sys.argv[2:]))
    if len(sys.argv) == 3 and sys.argv[1] == "fields":
        sys.exit(fields(sys.argv[2]))
    print(__doc__, file=sys.stderr)
    sys.exit(2)
