#!/usr/bin/env python3
"""Writes the winget manifest of a packaged installer (manifest version 1.10.0).

    mkmanifest.py --installer OUT.exe --values VALUES [--installer-url URL]
                  [--package-id Publisher.Name] [--locale zh-CN] [--license TEXT]
                  [--short-description TEXT] [--out-dir DIR]

VALUES holds "name<TAB>value" lines of the product's configuration (what
tools/pkgconfig.lua prints). Written beside the installer (or into DIR):

  <stem>.winget.yaml              the singleton form (one file)
  <stem>.winget/<id>.yaml, <id>.installer.yaml, <id>.locale.<locale>.yaml
                                  the multi-file form a publisher submits to
                                  the community repository

The installer takes NSIS-style switches ("/S", "/D=path"), so its type is
nullsoft. Without an installer address (--installer-url or the configuration's
global_installer_url) nothing is written and a line on stderr says why; a
value that does not fit the format ends the run with one line on stderr and
exit code 2, before anything is written. Files are written under temporary
names and renamed when complete.
"""
import argparse
import hashlib
import json
import os
import re
import sys

MANIFEST_VERSION = "1.10.0"

# The installer's exit codes (utility/base/exitcodes.h) and what winget makes of them.
SUCCESS_CODES = [3010]
EXPECTED_RETURN_CODES = [
    (3010, "rebootRequiredToFinish"),
    (1602, "cancelledByUser"),
    (1618, "installInProgress"),
    (112, "diskFull"),
    (32, "fileInUse"),
    (5, "blockedByPolicy"),
]
SWITCHES = {
    "Silent": "/S",
    "SilentWithProgress": "/S",
    "InstallLocation": "/D=<INSTALLPATH>",
    "Log": "/LOG=<LOGPATH>",
}
UNINSTALL_KEY_PREFIX = "SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\"

URL_RE = re.compile(r"^([Hh][Tt][Tt][Pp][Ss]?)://.+$")
ID_PART = r"[^\.\s\\/:\*\?\"<>\|\x01-\x1f]{1,32}"
ID_RE = re.compile(r"^%s(\.%s){1,7}$" % (ID_PART, ID_PART))
LOCALE_RE = re.compile(r"^([a-zA-Z]{2,3}|[iI]-[a-zA-Z]+|[xX]-[a-zA-Z]{1,8})(-[a-zA-Z]{1,8})*$")
VERSION_RE = re.compile(r"^[^\\/:\*\?\"<>\|\x01-\x1f]+$")


class Refused(Exception):
    pass


def read_values(path):
    values = {}
    with open(path, encoding="utf-8") as f:
        for line in f:
            line = line.rstrip("\r\n")
            if not line:
                continue
            name, sep, value = line.partition("\t")
            if not sep:
                raise Refused("%s: a line without a tab: %r" % (path, line[:60]))
            values[name] = value
    return values


def sha256_of(path):
    h = hashlib.sha256()
    with open(path, "rb") as f:
        for block in iter(lambda: f.read(1 << 20), b""):
            h.update(block)
    return h.hexdigest().upper()


def need(values, name):
    v = values.get(name, "")
    if not v:
        raise Refused("the configuration lacks %s, which the manifest needs" % name)
    return v


def check_url(what, url):
    if not URL_RE.match(url) or len(url) > 2048 or any(c.isspace() for c in url):
        raise Refused("%s must be an http or https address without spaces: %r" % (what, url))
    return url


def check_text(what, text, low, high):
    if not low <= len(text) <= high:
        raise Refused("%s must have %d to %d characters: %r" % (what, low, high, text))
    return text


def product_code(uninst_key):
    if not uninst_key.upper().startswith(UNINSTALL_KEY_PREFIX.upper()) or "\\" in uninst_key[len(UNINSTALL_KEY_PREFIX):]:
        raise Refused("global_uninst_sub_key must read %s<name>: %r" % (UNINSTALL_KEY_PREFIX, uninst_key))
    return check_text("the uninstall entry's key name", uninst_key[len(UNINSTALL_KEY_PREFIX):], 1, 255)


def build(args, values):
    """The manifest's fields: (package, locale, installer) dictionaries."""
    version = need(values, "global_version")
    if not VERSION_RE.match(version) or len(version) > 128:
        raise Refused("global_version cannot be a package version: %r" % version)
    inner = need(values, "global_product_name_inner")
    package_id = args.package_id or values.get("global_package_id") or "%s.%s" % (inner, inner)
    if not ID_RE.match(package_id) or len(package_id) > 128:
        raise Refused("package identifier must read Publisher.Name (no spaces or \\/:*?\"<>|): %r" % package_id)
    if not LOCALE_RE.match(args.locale) or len(args.locale) > 20:
        raise Refused("--locale is not a locale name: %r" % args.locale)
    code = product_code(need(values, "global_uninst_sub_key"))
    publisher = check_text("global_company_name", need(values, "global_company_name"), 2, 256)
    name = check_text("global_product_name", need(values, "global_product_name"), 2, 256)

    locale = {
        "PackageLocale": args.locale,
        "Publisher": publisher,
        "PackageName": name,
        "License": check_text("--license", args.license, 3, 512),
        "ShortDescription": check_text("the short description", args.short_description or name, 3, 256),
    }
    for key, value_name in (("LicenseUrl", "global_licence_url"), ("PublisherUrl", "global_about_url"),
                            ("PublisherSupportUrl", "global_help_url")):
        if values.get(value_name):
            locale[key] = check_url(value_name, values[value_name])
    if values.get("global_legalcopyright"):
        locale["Copyright"] = check_text("global_legalcopyright", values["global_legalcopyright"], 3, 512)

    url = args.installer_url or values.get("global_installer_url", "")
    installer = {
        "Architecture": "x86",
        "InstallerType": "nullsoft",
        "Scope": "machine",
        "InstallerUrl": check_url("the installer address", url),
        "InstallerSha256": sha256_of(args.installer),
        "InstallModes": ["interactive", "silent", "silentWithProgress"],
        "InstallerSwitches": dict(SWITCHES),
        "InstallerSuccessCodes": list(SUCCESS_CODES),
        "ExpectedReturnCodes": [{"InstallerReturnCode": c, "ReturnResponse": r} for c, r in EXPECTED_RETURN_CODES],
        "UpgradeBehavior": "install",
        "ElevationRequirement": "elevatesSelf",
        "ProductCode": code,
        "AppsAndFeaturesEntries": [{
            "DisplayName": name,
            "Publisher": publisher,
            "DisplayVersion": version,
            "ProductCode": code,
        }],
    }
    if values.get("global_install_basepath"):
        installer["InstallationMetadata"] = {
            "DefaultInstallLocation": "%ProgramFiles(x86)%\\" + values["global_install_basepath"]}
    package = {"PackageIdentifier": package_id, "PackageVersion": version}
    return package, locale, installer


def yaml_scalar(v):
    # JSON's quoted strings and numbers are YAML scalars with the same meaning.
    return json.dumps(v, ensure_ascii=False)


def yaml_lines(value, indent=""):
    lines = []
    if isinstance(value, dict):
        for k, v in value.items():
            if isinstance(v, (dict, list)) and v:
                lines.append("%s%s:" % (indent, k))
                lines += yaml_lines(v, indent + "  ")
            else:
                lines.append("%s%s: %s" % (indent, k, yaml_scalar(v)))
    else:
        for item in value:
            sub = yaml_lines(item, indent + "  ") if isinstance(item, (dict, list)) else [indent + "  " + yaml_scalar(item)]
            first = sub[0]
            lines.append(indent + "- " + first[len(indent) + 2:])
            lines += sub[1:]
    return lines


def document(kind, fields):
    header = "# yaml-language-server: $schema=https://aka.ms/winget-manifest.%s.%s.schema.json\n" % (kind, MANIFEST_VERSION)
    return header + "\n".join(yaml_lines(fields)) + "\n"


def write_all(files):
    """Writes every (path, text) under a temporary name first, then renames them all."""
    done = []
    try:
        for path, text in files:
            os.makedirs(os.path.dirname(path) or ".", exist_ok=True)
            tmp = path + ".tmp%d" % os.getpid()
            with open(tmp, "w", encoding="utf-8", newline="\n") as f:
                f.write(text)
            done.append((tmp, path))
        for tmp, path in done:
            os.replace(tmp, path)
    finally:
        for tmp, _ in done:
            if os.path.exists(tmp):
                os.remove(tmp)


def main(argv):
    p = argparse.ArgumentParser(description="Writes the winget manifest of a packaged installer.")
    p.add_argument("--installer", required=True)
    p.add_argument("--values", required=True)
    p.add_argument("--installer-url", default="")
    p.add_argument("--package-id", default="")
    p.add_argument("--locale", default="zh-CN")
    p.add_argument("--license", default="Proprietary")
    p.add_argument("--short-description", default="")
    p.add_argument("--out-dir", default="")
    args = p.parse_args(argv)
    try:
        if not os.path.isfile(args.installer):
            raise Refused("installer %s does not exist" % args.installer)
        values = read_values(args.values)
        if not (args.installer_url or values.get("global_installer_url")):
            print("no winget manifest: set global_installer_url or give --installer-url", file=sys.stderr)
            return 0
        package, locale, installer = build(args, values)
    except Refused as e:
        print("mkmanifest: %s" % e, file=sys.stderr)
        return 2
    except OSError as e:
        print("mkmanifest: %s" % e, file=sys.stderr)
        return 2

    out_dir = args.out_dir or os.path.dirname(os.path.abspath(args.installer))
    stem = os.path.splitext(os.path.basename(args.installer))[0]
    pid = package["PackageIdentifier"]
    common = {"ManifestVersion": MANIFEST_VERSION}
    singleton = dict(package, **locale)
    singleton["Installers"] = [installer]
    singleton.update(ManifestType="singleton", **common)
    multi = os.path.join(out_dir, stem + ".winget")
    version_doc = dict(package, DefaultLocale=locale["PackageLocale"], ManifestType="version", **common)
    installer_doc = dict(package, Installers=[installer], ManifestType="installer", **common)
    locale_doc = dict(package, **locale)
    locale_doc.update(ManifestType="defaultLocale", **common)
    try:
        write_all([
            (os.path.join(out_dir, stem + ".winget.yaml"), document("singleton", singleton)),
            (os.path.join(multi, pid + ".yaml"), document("version", version_doc)),
            (os.path.join(multi, pid + ".installer.yaml"), document("installer", installer_doc)),
            (os.path.join(multi, "%s.locale.%s.yaml" % (pid, locale["PackageLocale"])),
             document("defaultLocale", locale_doc)),
        ])
    except OSError as e:
        print("mkmanifest: %s" % e, file=sys.stderr)
        return 2
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
