#!/usr/bin/env python3
"""Builds the Debian package of a build tree with CPack and checks it: its
control data, the files it installs, the maintainer script, and the udev rules
and modules-load.d entry it carries, read by a checker of udev's rule syntax
(Debian 12's udevadm has no verifier), and asks apt whether it would install
it (a simulation: nothing is installed); lintian on the package (no error, no
warning), desktop-file-validate on its menu entry, man on its manual page
(every option of --help in it), its icons (each size, the 16x16 the window's
own). Also installs the build tree with `cmake --install` into a scratch root
and checks that the same files land there.

    check_package.py BUILD_DIR
    check_package.py --self-test      the rule checker on rules it must refuse
"""

import glob
import gzip
import os
import re
import struct
import xml.etree.ElementTree
import shutil
import subprocess
import sys
import tempfile

# udev(7): the keys that only match, the keys that are only assigned, and the
# keys that do either. A match key with an assignment operator (or the other
# way round) is refused by udev with a log line and the rule does nothing.
MATCH_ONLY = {"ACTION", "DEVPATH", "KERNEL", "KERNELS", "SUBSYSTEM", "SUBSYSTEMS",
              "DRIVER", "DRIVERS", "ATTRS", "TAGS", "TEST", "PROGRAM", "RESULT", "CONST"}
ASSIGN_ONLY = {"OWNER", "GROUP", "MODE", "SECLABEL", "RUN", "LABEL", "GOTO", "IMPORT",
               "OPTIONS", "WAIT_FOR"}
EITHER = {"NAME", "SYMLINK", "ENV", "TAG", "ATTR", "SYSCTL"}
WITH_ATTRIBUTE = {"ATTR", "ATTRS", "ENV", "TEST", "IMPORT", "RUN", "SECLABEL", "SYSCTL", "CONST"}
MATCH_OPS = {"==", "!="}
ASSIGN_OPS = {"=", "+=", "-=", ":="}

PAIR = re.compile(r'\s*([A-Z_]+)(?:\{([^}]*)\})?\s*(==|!=|\+=|-=|:=|=)\s*"((?:[^"\\]|\\.)*)"\s*')


def parse_rules(text):
    """The rules as lists of (key, attribute, operator, value); raises ValueError
    naming the line of the first fault."""
    rules = []
    lines = text.replace("\\\n", " ").split("\n")
    for number, line in enumerate(lines, 1):
        stripped = line.strip()
        if not stripped or stripped.startswith("#"):
            continue
        pairs = []
        position = 0
        while True:
            m = PAIR.match(stripped, position)
            if not m:
                raise ValueError("line %d: cannot read %r" % (number, stripped[position:]))
            key, attribute, op, value = m.groups()
            if key not in MATCH_ONLY | ASSIGN_ONLY | EITHER:
                raise ValueError("line %d: unknown key %s" % (number, key))
            if (attribute is not None) != (key in WITH_ATTRIBUTE) and key not in {"IMPORT", "RUN"}:
                raise ValueError("line %d: %s %s an {attribute}" %
                                 (number, key, "takes no" if attribute is not None else "needs"))
            if key in MATCH_ONLY and op not in MATCH_OPS:
                raise ValueError("line %d: %s only matches (==, !=), not %s" % (number, key, op))
            if key in ASSIGN_ONLY and op not in ASSIGN_OPS:
                raise ValueError("line %d: %s is only assigned, not matched with %s" %
                                 (number, key, op))
            pairs.append((key, attribute, op, value))
            position = m.end()
            if position == len(stripped):
                break
            if stripped[position] != ",":
                raise ValueError("line %d: a comma must part %r" % (number, stripped[position:]))
            position += 1
        rules.append(pairs)
    return rules


def has_rule(rules, *wanted):
    return any(all(w in rule for w in wanted) for rule in rules)


class Failure(Exception):
    pass


def check(condition, what):
    if not condition:
        raise Failure(what)


def run(*args, **kw):
    result = subprocess.run(args, capture_output=True, text=True, **kw)
    if result.returncode != 0:
        raise Failure("%s failed (%d):\n%s%s" % (" ".join(args), result.returncode,
                                                 result.stdout, result.stderr))
    return result.stdout


def check_rules(rules_text, modules_text):
    rules = parse_rules(rules_text)
    check(has_rule(rules, ("SUBSYSTEM", None, "==", "tty"),
                   ("ATTRS", "product", "==", "ZYM / USB"), ("TAG", None, "+=", "uaccess"),
                   ("ENV", "ID_MM_DEVICE_IGNORE", "=", "1")),
          "no rule gives the cable's tty to the seat's user and keeps ModemManager away")
    check(has_rule(rules, ("KERNEL", None, "==", "uinput"), ("TAG", None, "+=", "uaccess"),
                   ("OPTIONS", None, "+=", "static_node=uinput")),
          "no rule gives /dev/uinput to the seat's user with its static node")
    modules = [line.strip() for line in modules_text.splitlines()
               if line.strip() and not line.lstrip().startswith(("#", ";"))]
    check(modules == ["uinput"], "modules-load.d entry loads %r, not uinput" % modules)


def check_desktop_entry(text, program):
    """The menu entry starts program by its absolute path and asks for KWin's
    fake input and key states: KWin grants them only to the executable so
    named."""
    entry = {}
    section = None
    for line in text.splitlines():
        line = line.strip()
        if line.startswith("[") and line.endswith("]"):
            section = line[1:-1]
        elif "=" in line and not line.startswith("#") and section == "Desktop Entry":
            key, value = line.split("=", 1)
            entry[key.strip()] = value.strip()
    command = entry.get("Exec", "").split()
    check(command and command[0] == program,
          "the menu entry starts %r, not %s" % (entry.get("Exec"), program))
    interfaces = [i for i in entry.get("X-KDE-Wayland-Interfaces", "").split(",") if i]
    for interface in ("org_kde_kwin_fake_input", "org_kde_kwin_keystate"):
        check(interface in interfaces, "the menu entry does not ask for %s: %r" %
              (interface, interfaces))


RULES = "usr/lib/udev/rules.d/70-zym-usb.rules"
MODULES = "usr/lib/modules-load.d/zym-usb.conf"
DESKTOP = "usr/share/applications/io.github.zym_usb.ZymUsb.desktop"
ICON_SIZES = (16, 22, 24, 32, 48, 64, 128, 256)
ICONS = ["usr/share/icons/hicolor/%dx%d/apps/zym-usb.png" % (n, n) for n in ICON_SIZES]
SVG = "usr/share/icons/hicolor/scalable/apps/zym-usb.svg"
MANUAL = "usr/share/man/man1/zym-usb.1.gz"
DOCS = ["usr/share/doc/zym-usb/copyright", "usr/share/doc/zym-usb/changelog.gz"]
INSTALLED = ["usr/bin/zym-usb", DESKTOP, RULES, MODULES, MANUAL, SVG] + ICONS + DOCS
SOURCE = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..")


def desktop_keys(text):
    """The keys of the [Desktop Entry] group."""
    keys, section = {}, None
    for line in text.splitlines():
        if line.startswith("["):
            section = line.strip()[1:-1]
        elif section == "Desktop Entry" and "=" in line and not line.startswith("#"):
            key, value = line.split("=", 1)
            keys[key.strip()] = value.strip()
    return keys


def check_menu_entry(path):
    """desktop-file-validate says nothing about it; the comment in English
    and in German."""
    out = run("desktop-file-validate", path)
    check(out.strip() == "", "desktop-file-validate:\n" + out)
    keys = desktop_keys(open(path, encoding="utf-8").read())
    check(keys.get("Comment") and keys.get("Comment[de]"),
          "the menu entry lacks Comment or Comment[de]: %r" % keys)
    check("fokussierte" in keys["Comment[de]"] and "focussierte" not in open(path).read(),
          "Comment[de]: %r" % keys["Comment[de]"])


def png_size(path):
    with open(path, "rb") as f:
        head = f.read(24)
    check(head[:8] == b"\x89PNG\r\n\x1a\n" and head[12:16] == b"IHDR", path + " is no PNG")
    return struct.unpack(">II", head[16:24])


def check_icons(root):
    """Each size is that size; the scalable one is an SVG; the 16x16 is the
    window's own icon, drawn by the same script."""
    for size, icon in zip(ICON_SIZES, ICONS):
        check(png_size(os.path.join(root, icon)) == (size, size), "%s is not %dx%d" %
              (icon, size, size))
    svg = xml.etree.ElementTree.parse(os.path.join(root, SVG)).getroot()
    check(svg.tag == "{http://www.w3.org/2000/svg}svg" and svg.get("viewBox"), SVG)
    with open(os.path.join(root, ICONS[0]), "rb") as a, \
            open(os.path.join(SOURCE, "resources", "zym-usb.png"), "rb") as b:
        check(a.read() == b.read(), "the installed 16x16 icon is not resources/zym-usb.png: "
              "run resources/make_icon.py")


def check_manual(root, program):
    """man reads the page without a warning, and it has every option that
    --help names."""
    page = os.path.join(root, MANUAL)
    result = subprocess.run(["man", "--warnings", "-l", page], capture_output=True, text=True,
                            env=dict(os.environ, MANWIDTH="80", MAN_KEEP_FORMATTING="0"))
    check(result.returncode == 0 and not result.stderr.strip(),
          "man -l %s: %s" % (page, result.stderr))
    # Bold and underline as overstrikes (groff 1.22) or as SGR sequences (1.23).
    text = re.sub(r".\x08|\x1b\[[0-9;]*m", "", result.stdout)
    options = re.findall(r"^  (--[a-z-]+)", run(program, "--help"), re.M)
    check(len(options) >= 8, "--help lists %r" % options)
    for option in options:
        check(re.search(r"^\s+%s\b" % re.escape(option), text, re.M),
              "the manual page lacks %s:\n%s" % (option, text))
    check(re.search(r"^NAME\n\s+zym-usb - ", text, re.M), "the manual page's NAME:\n" + text)


def check_docs(root, version):
    copyright_text = open(os.path.join(root, DOCS[0])).read()
    check(copyright_text.startswith(
        "Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/\n"),
        "the copyright file is not machine-readable")
    with gzip.open(os.path.join(root, DOCS[1]), "rt") as f:
        first = f.readline()
    check(first.startswith("zym-usb (%s) " % version), "changelog.gz begins %r" % first)


def check_lintian(deb):
    """No error and no warning; each tag that stays is explained in the
    package's overrides."""
    result = subprocess.run(["lintian", "--fail-on", "error,warning", "--display-info", deb],
                            capture_output=True, text=True)
    tags = [line for line in result.stdout.splitlines() if re.match(r"^[EW]: ", line)]
    check(result.returncode == 0 and not tags, "lintian:\n" + result.stdout + result.stderr)


def check_package(build_dir, work):
    cmake = shutil.which("cmake")
    cpack = os.path.join(os.path.dirname(cmake), "cpack")
    run(cpack, "-G", "DEB", "--config", os.path.join(build_dir, "CPackConfig.cmake"),
        "-B", work)
    debs = glob.glob(os.path.join(work, "zym-usb_*.deb"))
    check(len(debs) == 1, "cpack made %r, not one zym-usb_*.deb" % debs)
    deb = debs[0]
    version = re.search(r"project\(zym-usb VERSION ([0-9.]+)",
                        open(os.path.join(SOURCE, "CMakeLists.txt")).read()).group(1)
    check(os.path.basename(deb).startswith("zym-usb_%s_" % version), deb)

    info = run("dpkg-deb", "-I", deb)
    fields = dict(re.findall(r"^ ([A-Za-z-]+): (.*)$", info, re.M))
    check(fields.get("Package") == "zym-usb", "Package: %r" % fields.get("Package"))
    check(fields.get("Version") == version, "Version: %r" % fields.get("Version"))
    depends = fields.get("Depends", "")
    for library in ("libqt6widgets6", "libx11-6", "libxtst6", "libc6", "qt6-qpa-plugins"):
        check(re.search(r"\b%s\b" % library, depends), "Depends lacks %s: %r" % (library, depends))
    for script in ("postinst", "postrm"):
        check(re.search(r"^\s+\d+ bytes,\s+\d+ lines\s+\*\s+%s" % script, info, re.M),
              "no executable %s in:\n%s" % (script, info))

    contents = run("dpkg-deb", "-c", deb)
    paths = {line.split()[-1].lstrip("./") for line in contents.splitlines()}
    for path in INSTALLED:
        check(path in paths, "the package lacks /%s:\n%s" % (path, contents))
    check("usr/bin/zym-usb" in paths and not any(p.startswith("usr/local") for p in paths),
          "files outside /usr")

    # What `apt install ./zym-usb_*.deb` would do, without doing it.
    plan = run("apt-get", "-s", "install", os.path.abspath(deb))
    check(re.search(r"^Inst zym-usb ", plan, re.M), "apt would not install it:\n" + plan)

    root = os.path.join(work, "deb-root")
    run("dpkg-deb", "-x", deb, root)
    check_rules(open(os.path.join(root, RULES)).read(), open(os.path.join(root, MODULES)).read())
    check_desktop_entry(open(os.path.join(root, DESKTOP)).read(), "/usr/bin/zym-usb")
    check_menu_entry(os.path.join(root, DESKTOP))
    check_icons(root)
    check_manual(root, os.path.join(build_dir, "bin", "zym-usb"))
    check_docs(root, version)
    check_lintian(deb)
    postinst = os.path.join(work, "control")
    run("dpkg-deb", "-e", deb, postinst)
    run("sh", "-n", os.path.join(postinst, "postinst"))
    run("sh", "-n", os.path.join(postinst, "postrm"))

    # cmake --install with the default prefix puts the same files under /usr/local.
    staged = os.path.join(work, "install-root")
    run(cmake, "--install", build_dir, "--prefix", "/usr/local", env=dict(os.environ,
                                                                            DESTDIR=staged))
    for path in INSTALLED:
        local = os.path.join(staged, path.replace("usr/", "usr/local/", 1))
        check(os.path.isfile(local), "cmake --install did not put %s in place" % local)
    check_desktop_entry(open(os.path.join(staged, "usr/local/share/applications/io.github.zym_usb.ZymUsb.desktop"))
                        .read(), "/usr/local/bin/zym-usb")


BAD_RULES = [
    ('ATTRS{product}="ZYM / USB", TAG+="uaccess"', "only matches"),
    ('SUBSYSTEM=="tty" TAG+="uaccess"', "comma"),
    ('SUBSYSTEM=="tty", OPTIONS=="static_node=uinput"', "only assigned"),
    ('SUBSYSTEM=="tty", ATTRS=="x"', "needs an {attribute}"),
    ('SUBSYSTEMS=="usb", TAGG+="uaccess"', "unknown key"),
    ('KERNEL=="uinput", TAG+=uaccess', "cannot read"),
]


def self_test():
    for text, reason in BAD_RULES:
        try:
            parse_rules(text)
        except ValueError as error:
            check(reason in str(error), "%r refused for another reason: %s" % (text, error))
            continue
        raise Failure("the checker took %r" % text)
    good = ('SUBSYSTEM=="tty", ATTRS{product}=="ZYM / USB", \\\n  TAG+="uaccess", '
            'ENV{ID_MM_DEVICE_IGNORE}="1"\n')
    check(len(parse_rules(good)) == 1, "a continued line is one rule")
    try:
        check_rules(good.replace('"1"', '"0"'), "uinput\n")
    except Failure:
        pass
    else:
        raise Failure("check_rules took a rule that lets ModemManager probe the cable")
    entry = ("[Desktop Entry]\nExec=/usr/bin/zym-usb\n"
             "X-KDE-Wayland-Interfaces=org_kde_kwin_fake_input,org_kde_kwin_keystate\n")
    check_desktop_entry(entry, "/usr/bin/zym-usb")
    for bad in (entry.replace("Exec=/usr/bin/zym-usb", "Exec=zym-usb"),
                entry.replace("org_kde_kwin_fake_input", "org_kde_plasma_shell"),
                "[Desktop Action x]\n" + entry.split("\n", 1)[1]):
        try:
            check_desktop_entry(bad, "/usr/bin/zym-usb")
        except Failure:
            continue
        raise Failure("check_desktop_entry took %r" % bad)


def main():
    try:
        if sys.argv[1:] == ["--self-test"]:
            self_test()
        elif len(sys.argv) == 2:
            with tempfile.TemporaryDirectory(prefix="zym-package-") as work:
                check_package(os.path.abspath(sys.argv[1]), work)
        else:
            print(__doc__)
            return 2
    except (Failure, ValueError) as error:
        print("check_package: FAILED: %s" % error)
        return 1
    print("check_package: passed")
    return 0


if __name__ == "__main__":
    sys.exit(main())
