"""End-to-end cases of the Windows installer under Wine's msiexec, each in a
Wine prefix of its own: a silent install with every property, its files, its
Start-menu and autostart entries (target, arguments, icon) and its uninstall
entry read back, and the program started from the Start-menu entry typing a
reading through the stand-in driver; values that would add arguments of
their own refused before anything is installed, and other values passed as
one argument each; a major upgrade over an older version and a refused
downgrade; an uninstall that leaves no file, shortcut or registry key.
Each check prints a line when it holds."""

import os
import re
import shutil
import subprocess
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "windows"))
from harness import Failure, Program, check, wait_for  # noqa: E402
from wine_session import WineSession, expect, value, winpath  # noqa: E402

VERSION = re.search(r"project\(zym-usb VERSION ([0-9.]+)",
                    open(os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "..",
                                      "CMakeLists.txt")).read()).group(1)
OLDER = "0.9.0"
PROGRAM = "drive_c/Program Files/zym-usb/zym-usb.exe"
# Where the entries go: the folders that msiexec resolves (Wine gives an
# installation for all users the installing user's Start menu).
MENU = ("ProgramMenuFolder", "ZYM --\u203a USB.lnk")
AUTOSTART = ("StartupFolder", "ZYM --\u203a USB.lnk")
UNINSTALL = r"HKLM\Software\Microsoft\Windows\CurrentVersion\Uninstall"


class Installer:
    """A Wine session with the installers of the build and the helper that
    reads and starts shortcuts."""

    def __init__(self, bins, name):
        self.s = WineSession(bins, name)
        build = self.s.build.dir
        self.msi = os.path.join(build, "packaging", "zym-usb-%s-x64.msi" % VERSION)
        self.older = os.path.join(build, "tests", "e2e", "installer", "zym-usb-%s-x64.msi" % OLDER)
        self.shortcut = os.path.join(build, "tests", "e2e", "installer", "zym-shortcut.exe")
        for path in (self.msi, self.older, self.shortcut):
            if not os.path.isfile(path):
                raise Failure("missing: %s (the Windows build makes it when wixl and msibuild "
                              "are installed: scripts/install-deps)" % path)
        self.runs = 0
        self.folders = {}

    def file(self, path):
        """A path in the prefix: relative to it, a Windows path on C:, or a
        (folder property, name) pair."""
        if isinstance(path, tuple):
            folder = self.folders.get(path[0])
            check(folder, "msiexec's log names no " + path[0])
            path = folder + path[1]
        if re.match(r"^[A-Za-z]:\\", path):
            path = "drive_%s/%s" % (path[0].lower(), path[3:].replace("\\", "/"))
        return os.path.join(self.s.env["WINEPREFIX"], path)

    def msiexec(self, *args):
        """msiexec with a verbose log; its exit code and the log's text."""
        self.runs += 1
        log = self.s.path("msiexec-%d.log" % self.runs)
        _, rc = self.s.wine("msiexec", *args, "/qn", "/l*v", winpath(log))
        text = ""
        if os.path.exists(log):
            with open(log, "rb") as f:
                raw = f.read()
            text = raw.decode("utf-16" if raw[:2] == b"\xff\xfe" else "utf-8", "replace")
        return rc, text

    def with_property(self, prop, text):
        """A copy of the installer with a value of a property as its default,
        as if it had been given to msiexec: Wine's msiexec has no way to pass
        a double quote in a value, as Windows' has ("" inside quotes)."""
        self.runs += 1
        copy = self.s.path("with-property-%d.msi" % self.runs)
        shutil.copy(self.msi, copy)
        check("'" not in text, "a value for SQL without single quotes")
        result = subprocess.run(["msibuild", copy, "-q",
                                 "INSERT INTO `Property` (`Property`, `Value`) VALUES ('%s', '%s')"
                                 % (prop, text)], capture_output=True, text=True)
        check(result.returncode == 0, "msibuild: " + result.stdout + result.stderr)
        return copy

    def install(self, msi, *properties):
        rc, log = self.msiexec("/i", winpath(msi), *properties)
        if rc != 0:
            raise Failure("msiexec /i %s failed (%d):\n%s" % (" ".join(properties), rc, log[-3000:]))
        for folder in ("ProgramMenuFolder", "StartupFolder"):
            found = re.search(r"^Property\(S\): %s = (.*)$" % folder, log, re.M)
            if found:
                self.folders[folder] = found.group(1).strip()

    def entries_anywhere(self):
        """Every shortcut of ours in the prefix, wherever it is."""
        return [os.path.join(folder, name)
                for folder, _, names in os.walk(self.file("drive_c"))
                for name in names if name == MENU[1]]

    def read_shortcut(self, path):
        out, rc = self.s.wine(self.shortcut, "read", winpath(self.file(path)))
        check(rc == 0, "zym-shortcut read %s: exit code %d" % (path, rc))
        return {key: value(key, out) for key in ("target", "arguments", "working_dir", "icon")}

    def uninstall_entries(self):
        """DisplayName and DisplayVersion of each uninstall entry named ZYM --> USB."""
        out, _ = self.s.wine("reg", "query", UNINSTALL, "/s")
        entries, current = [], {}
        for line in out.splitlines():
            if line.startswith("HKEY_"):
                current = {"key": line.strip()}
                entries.append(current)
            else:
                parts = line.strip().split(None, 2)
                if len(parts) == 3 and parts[1].startswith("REG_"):
                    current[parts[0]] = parts[2]
        return [e for e in entries if e.get("DisplayName") == "ZYM --> USB"]

    def snapshot(self):
        """Every file of drive C: and every key and value of HKLM\\Software, the
        Wine services' own changing ones aside."""
        files = set()
        root = self.file("drive_c")
        for folder, _, names in os.walk(root):
            relative = os.path.relpath(folder, root)
            if relative.startswith(("windows/temp", "users/")) or "/Temp" in relative:
                continue
            files.update(os.path.join(relative, n) for n in names)
        export = self.s.path("hklm-%d.reg" % self.runs)
        self.s.wine("regedit", "/E", winpath(export), r"HKEY_LOCAL_MACHINE\Software")
        with open(export, "rb") as f:
            raw = f.read()
        text = raw.decode("utf-16" if raw[:2] == b"\xff\xfe" else "utf-8", "replace")
        return files, text


def registry_keys(export):
    """The keys of a regedit export, each with its value lines."""
    keys, current = {}, None
    for line in export.splitlines():
        if line.startswith("["):
            current = keys.setdefault(line.strip()[1:-1], [])
        elif current is not None and line.strip() and not line.startswith("#"):
            current.append(line)
    return keys


def start_target_and_driver(inst):
    """The stand-in driver in the system folder, as FTDI's installer puts
    it, serving the lines appended to readings; the target window with the
    focus, recording into received."""
    s = inst.s
    shutil.copy(s.build.standin, inst.file("drive_c/windows/system32/ftd2xx.dll"))
    readings = s.path("readings.txt")
    received = s.path("received.txt")
    open(readings, "wb").close()
    s.env["ZYM_STANDIN_INPUT"] = winpath(readings)
    return readings, received


def received_text(path):
    try:
        with open(path, "rb") as f:
            return f.read().decode("utf-8", "replace").replace("\r\n", "\n")
    except FileNotFoundError:
        return ""


def case_install_with_properties(bins):
    """A silent install with every property: the program in Program Files,
    the Start-menu entry and the autostart entry with the options as their
    arguments and the icon, the uninstall entry with the version; the program
    started from the Start-menu entry types a reading with the options."""
    inst = Installer(bins, "install-with-properties")
    log = "C:\\Messwerte Labor\\zym.csv"
    os.makedirs(inst.file("drive_c/Messwerte Labor"))
    inst.install(inst.msi, "AFTER={TAB}", "BEFORE={HOME}", "DECIMALPOINT=1", "LOG=" + log,
                 "RECONNECT=1", "AUTOSTART=1")
    expect("the program in Program Files", True, os.path.isfile(inst.file(PROGRAM)))
    with open(inst.s.build.exe, "rb") as a, open(inst.file(PROGRAM), "rb") as b:
        expect("... the build's own zym-usb.exe", True, a.read() == b.read())
    arguments = ('--before "{HOME}" --after "{TAB}" --decimal-point --log "%s" --reconnect ' %
                 log)
    for name, path in (("Start-menu entry", MENU), ("autostart entry", AUTOSTART)):
        link = inst.read_shortcut(path)
        expect(name + ": target", "C:\\Program Files\\zym-usb\\zym-usb.exe", link["target"])
        expect(name + ": arguments", arguments, link["arguments"])
        expect(name + ": working folder", "C:\\Program Files\\zym-usb\\", link["working_dir"])
        check(link["icon"].endswith(",0") and "zym_usb.ico" in link["icon"],
              name + ": icon " + link["icon"])
        print("ok   %s: the installer's icon" % name)
    entries = inst.uninstall_entries()
    expect("one uninstall entry, with the version", [VERSION],
           [e.get("DisplayVersion") for e in entries])

    readings, received = start_target_and_driver(inst)
    s = inst.s
    # Opened through the shell, as a click on the Start-menu entry does.
    zym = Program(s, "zym-usb", ["wine", "start", "/wait", "/unix", inst.file(MENU)])
    expect("main form shown", True, s.wait_form())
    s.start_target(received)
    with open(readings, "ab") as f:
        f.write(b"1,23\r\n")
    wait_for("the reading", lambda: received_text(received).endswith("1.23\t"), 30)
    expect("typed with a point and Tab, as the entry's arguments say", "1.23\t",
           received_text(received))
    logged = inst.file("drive_c/Messwerte Labor/zym.csv")
    wait_for("the reading in the log", lambda: os.path.exists(logged), 10)
    with open(logged, "rb") as f:
        expect("logged to the file the entry names", True, f.read().endswith(b";1,23\r\n"))
    s.probe("close")
    expect("closed: exit code 0", 0, zym.wait(20))


# Values that would end their quotes early, and other wrong ones: each
# refused with its message, nothing installed.
REFUSED = [
    ("AFTER", '{TAB}" --log "C:\\evil.log'),
    ("BEFORE", "{TAB}\\"),
    ("LOG", 'C:\\evil.log" --after "x'),
    ("LOG", "zym.csv"),
    ("LOG", "C:\\Messwerte\\"),
    ("DECIMALPOINT", "yes"),
    ("RECONNECT", "true"),
    ("AUTOSTART", "2"),
]
# msiexec's exit code for a refused installation, ERROR_INSTALL_FAILURE, as
# a Unix exit status (its low byte) under Wine.
INSTALL_FAILURE = 1603 & 0xFF


def case_property_values(bins):
    """A value that could add arguments of its own, or a wrong one, is
    refused before anything is installed; a value with blanks, brackets,
    braces and percent signs is one argument, exactly as given."""
    inst = Installer(bins, "property-values")
    for prop, text in REFUSED:
        rc, _ = inst.msiexec("/i", winpath(inst.with_property(prop, text)))
        expect("%s=%s: refused" % (prop, text), INSTALL_FAILURE, rc)
        expect("... nothing installed", (False, [], []),
               (os.path.exists(inst.file(PROGRAM)), inst.entries_anywhere(),
                inst.uninstall_entries()))
    inst.install(inst.msi, "AFTER=[ProductName] {TAB} %PATH%", "LOG=\\\\server\\share\\zym.csv")
    expect("a value with blanks, brackets, braces and percent signs: one argument each",
           '--after "[ProductName] {TAB} %PATH%" --log "\\\\server\\share\\zym.csv" ',
           inst.read_shortcut(MENU)["arguments"])
    expect("no AUTOSTART: no autostart entry", False, os.path.exists(inst.file(AUTOSTART)))


def case_upgrade_and_uninstall(bins):
    """The older version with an autostart entry, then this one over it: one
    program, one uninstall entry with the new version, the properties taken
    anew; the older one refused over it; uninstalled, the files, shortcuts
    and registry keys are as before the first install."""
    inst = Installer(bins, "upgrade-and-uninstall")
    before = inst.snapshot()
    inst.install(inst.older, "AFTER={TAB}", "AUTOSTART=1")
    expect("older version: its uninstall entry", [OLDER],
           [e.get("DisplayVersion") for e in inst.uninstall_entries()])
    expect("older version: autostart entry", True, os.path.exists(inst.file(AUTOSTART)))

    inst.install(inst.msi, "RECONNECT=1")
    expect("upgraded: one uninstall entry, the new version", [VERSION],
           [e.get("DisplayVersion") for e in inst.uninstall_entries()])
    expect("upgraded: the program in place", True, os.path.isfile(inst.file(PROGRAM)))
    expect("upgraded: the Start-menu entry with the new arguments", "--reconnect ",
           inst.read_shortcut(MENU)["arguments"])
    expect("upgraded: no AUTOSTART this time, no autostart entry", False,
           os.path.exists(inst.file(AUTOSTART)))

    rc, _ = inst.msiexec("/i", winpath(inst.older))
    expect("the older version over the newer: refused", INSTALL_FAILURE, rc)
    expect("... the newer one stays", [VERSION],
           [e.get("DisplayVersion") for e in inst.uninstall_entries()])

    rc, log = inst.msiexec("/x", winpath(inst.msi))
    expect("uninstalled", 0, rc)
    files, registry = inst.snapshot()
    expect("no file or shortcut left", [], sorted(files - before[0]))
    # msiexec's first run makes its own folders (Installer\Products, ...);
    # they stay, empty, as they do on Windows. Nothing of the product may.
    before_keys, after_keys = registry_keys(before[1]), registry_keys(registry)
    left = {key: values for key, values in after_keys.items() if key not in before_keys}
    ours = [key for key, values in left.items()
            if values or re.search(r"\\[0-9A-F]{32}(\\|$)|\{[0-9A-F-]{36}\}|zym", key, re.I)]
    expect("no registry key or value left", [], ours)
