"""A Wine session for the Windows end-to-end cases: its own Xvfb, a Wine
prefix of its own with a virtual desktop (focus is deterministic and exit
codes pass through), the cross-built zym-usb.exe beside a driver DLL, the
probe that reads back windows, boxes and resources, and the target window
that records what it is typed."""

import fcntl
import os
import shutil
import subprocess
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "linux"))
import x_session  # noqa: E402
from harness import Failure, Program, wait_for  # noqa: E402

WINE_ENV = {"WINEARCH": "win64", "WINEDEBUG": "-all",
            "WINEDLLOVERRIDES": "mscoree=d;mshtml=d;winemenubuilder.exe=d"}


def winpath(path):
    """The Windows name of a Unix path (Wine's drive Z: is /)."""
    return "Z:" + path.replace("/", "\\")


def value(key, text):
    """The value of the first KEY=VALUE line of the probe's output."""
    for line in text.splitlines():
        if line.startswith(key + "="):
            return line.split("=", 1)[1]
    return ""


def expect(name, expected, actual):
    """One named check, printed when it holds."""
    if expected != actual:
        raise Failure("%s\n     expected: %r\n     actual:   %r" % (name, expected, actual))
    print("ok   " + name)


class Build:
    """Where the Windows build keeps what the cases run."""

    def __init__(self, build_dir):
        build = os.path.abspath(build_dir)
        self.dir = build
        self.exe = os.path.join(build, "platform", "win32", "zym-usb.exe")
        self.standin = os.path.join(build, "sim", "ftd2xx_stand_in", "ftd2xx.dll")
        self.standin_no_pace = os.path.join(build, "sim", "ftd2xx_stand_in", "no_pace",
                                            "ftd2xx.dll")
        helpers = os.path.join(build, "tests", "e2e", "windows")
        self.probe = os.path.join(helpers, "zym-probe.exe")
        self.target = os.path.join(helpers, "zym-target.exe")
        self.unicode_target = os.path.join(helpers, "zym-unicode-target.exe")
        self.partial = os.path.join(helpers, "partial", "ftd2xx.dll")
        self.notify = os.path.join(helpers, "notify", "ftd2xx.dll")
        for path in (self.exe, self.standin, self.standin_no_pace, self.probe, self.target, self.unicode_target,
                     self.partial, self.notify):
            if not os.path.isfile(path):
                raise Failure("missing: " + path)


class WineSession(x_session.Session):
    """One Xvfb and one Wine prefix with everything a case starts in them."""

    def __init__(self, bins, name):
        self.build = Build(bins.build_dir)
        super().__init__(bins, name, "us")
        self.env.update(WINE_ENV)
        self.env["WINEPREFIX"] = self.path("prefix")
        template = self._template_prefix()
        subprocess.run(["cp", "-a", template, self.env["WINEPREFIX"]], check=True)

    def setxkbmap(self, layout, variant=None):
        """A clean map of the layout. Xvfb's own map, and the evdev rules'
        "inet" part, put "(" and ")" also on keypad keys that Wine cannot turn
        into virtual keys, so that VkKeyScanA would find no key for them."""
        keymap = self.x("setxkbmap", "-print", "-layout", layout).replace("+inet(evdev)", "")
        result = subprocess.run(["xkbcomp", "-w", "0", "-", self.display], input=keymap.encode(),
                                env=self.env, capture_output=True, timeout=20)
        if result.returncode != 0:
            raise Failure("%s keymap: %s" % (layout, result.stderr.decode(errors="replace")))

    def _template_prefix(self):
        """A booted prefix with the virtual desktop, made once per build and
        copied for each session: wineboot takes far longer than a copy."""
        template = os.path.join(self.build.dir, "wine-prefix")
        with open(template + ".lock", "w") as lock:
            fcntl.flock(lock, fcntl.LOCK_EX)
            if not os.path.isdir(template):
                making = template + ".new"
                shutil.rmtree(making, ignore_errors=True)
                env = dict(self.env, WINEPREFIX=making)

                log = self.path("wineboot.log")

                def run(*args):
                    with open(log, "ab") as out:
                        rc = subprocess.run(list(args), env=env, stdout=out, stderr=out,
                                            stdin=subprocess.DEVNULL, timeout=300).returncode
                    if rc != 0:
                        with open(log, "rb") as f:
                            raise Failure("%s failed: %s" % (" ".join(args),
                                                             f.read().decode(errors="replace")))
                run("wineboot", "-i")
                run("wine", "reg", "add", r"HKCU\Software\Wine\Explorer", "/v", "Desktop",
                    "/d", "Default", "/f")
                run("wine", "reg", "add", r"HKCU\Software\Wine\Explorer\Desktops", "/v",
                    "Default", "/d", "800x600", "/f")
                run("wineserver", "-w")
                os.rename(making, template)
        return template

    # -- Wine programs -------------------------------------------------
    def wine(self, *args, check_rc=False):
        """Runs a Windows program to its end; its standard output without
        carriage returns, and its exit code. The output goes through files,
        not pipes: Wine's own processes that a program starts (services,
        the desktop) would hold a pipe open long after it ended."""
        self.wine_runs = getattr(self, "wine_runs", 0) + 1
        out_path = self.path("wine-%d.out" % self.wine_runs)
        err_path = self.path("wine-%d.err" % self.wine_runs)
        # Appended to: the program's own children share the handles, and a
        # writer with an offset of its own would write over the others' lines.
        with open(out_path, "ab") as out, open(err_path, "ab") as err:
            rc = subprocess.run(["wine"] + list(args), env=self.env, stdout=out, stderr=err,
                                stdin=subprocess.DEVNULL, timeout=300).returncode
        self.last_rc = rc
        with open(out_path, "rb") as f:
            output = f.read().decode("utf-8", "replace").replace("\r", "")
        if check_rc and rc != 0:
            with open(err_path, "rb") as f:
                raise Failure("wine %s failed: %s" % (" ".join(args),
                                                     f.read().decode(errors="replace")))
        return output, rc

    def wine_stderr(self):
        """The standard error of the last run of wine()."""
        with open(self.path("wine-%d.err" % self.wine_runs), "rb") as f:
            return f.read().decode("utf-8", "replace").replace("\r", "")

    def probe(self, *args):
        return self.wine(self.build.probe, *args)[0]

    def reg_add(self, *args):
        self.wine("reg", "add", *args, check_rc=True)

    def install(self, name, driver=None):
        """zym-usb.exe in a folder of its own, with the driver DLL beside it."""
        folder = self.path(name)
        os.mkdir(folder)
        shutil.copy(self.build.exe, folder)
        if driver:
            shutil.copy(driver, folder)
        return os.path.join(folder, "zym-usb.exe")

    def start_zym(self, exe, env=None, name="zym-usb"):
        environment = dict(self.env)
        environment.update(env or {})
        self.zym = Program(self, name, ["wine", exe], env=environment)
        return self.zym

    def wait_form(self):
        """Waits for zym-usb's main form; False when it did not come."""
        return self.wine(self.build.probe, "wait-form", "30")[1] == 0

    def start_target(self, received, unicode=False, once=False):
        """The target window (the Unicode one with unicode), with the focus,
        recording what it is typed into received; with once, it takes the
        foreground only at its start, not back each time it loses it."""
        target = self.build.unicode_target if unicode else self.build.target
        self.target = Program(self, "target", ["wine", target, winpath(received)] +
                              (["--once"] if once else []))
        wait_for("the target window to take the focus",
                 lambda: os.path.exists(received + ".ready"), 30)
        return self.target

    def close_zym(self, timeout=10):
        """Closes the form as its close button would; the exit code."""
        self.probe("close")
        return self.zym.wait(timeout)

    def close(self):
        for program in reversed(self.programs):
            program.stop()
        if "WINEPREFIX" in self.env:
            subprocess.run(["wineserver", "-k"], env=self.env, stdout=subprocess.DEVNULL,
                           stderr=subprocess.DEVNULL, timeout=30)
        self.stop_xvfb()
