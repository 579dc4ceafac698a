"""A headless KWin (kwin_wayland --virtual) for end-to-end cases, with its
permission check on: zym-usb is installed into the session's own prefix with
`cmake --install`, and its installed menu entry, on XDG_DATA_DIRS, is what
lets KWin offer it the fake input. The session bus is the session's own; the
keyboard layouts come from its kxkbrc; the native target window records what
it receives (as under sway)."""

import os
import shutil
import subprocess
import time
import sys
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "linux"))
sys.path.insert(0, os.path.join(HERE, "..", "wayland"))
sys.path.insert(0, os.path.join(HERE, "..", "login1"))
import harness  # noqa: E402
import login1_session  # noqa: E402
import sway_session  # noqa: E402
import x_session  # noqa: E402
from harness import Failure, Program, check, wait_for  # noqa: E402,F401

SOCKET = "wayland-zym"

# zym-usb's window never takes the focus from the target: it types into
# whatever has the focus, from its first reading on.
WINDOW_RULES = """\
[General]
count=1
rules=zym

[zym]
Description=zym-usb leaves the focus where it is
wmclass=zym-usb
wmclassmatch=1
acceptfocus=false
acceptfocusrule=2
"""


class KwinSession(x_session.Session):
    """One KWin, its session bus and everything a case starts on them."""

    # What the compositor cases expect of KWin (compositor_cases.py): KWin
    # 5.27 keeps the keys of a fake input whose client has gone down.
    releases_gone_keys = False
    resets_gone_modifiers = False

    def __init__(self, binaries, name, layouts, granted=(), login1=False):
        """granted: further programs (absolute paths) that get a menu entry
        asking for the fake input, as a benchmark's typist needs; login1: a
        stand-in logind on a private system bus, whose session KWin's screen
        locker and zym-usb follow, as in a Plasma session."""
        self.bins = binaries
        self.name = name
        self.dir = tempfile.mkdtemp(prefix="zym-kwin-%s-" % name)
        self.programs = []
        self.xvfb = None
        harness.SESSIONS.append(self)
        self._install_zym()
        self._write_entries(granted)
        self._start_kwin(layouts, login1)

    def _install_zym(self):
        """zym-usb as a user installs it: the program and its menu entry."""
        self.prefix = self.path("prefix")
        result = subprocess.run(["cmake", "--install", self.bins.build_dir, "--prefix",
                                 self.prefix], capture_output=True, text=True, timeout=120)
        check(result.returncode == 0, "cmake --install failed:\n" + result.stdout +
              result.stderr)
        self.zym_path = os.path.join(self.prefix, "bin", "zym-usb")

    def _write_entries(self, programs):
        self.entries = self.path("entries")
        os.makedirs(os.path.join(self.entries, "applications"))
        for program in programs:
            name = os.path.basename(program)
            with open(os.path.join(self.entries, "applications", name + ".desktop"), "w") as f:
                f.write("[Desktop Entry]\nType=Application\nName=%s\nExec=%s\n"
                        "X-KDE-Wayland-Interfaces=org_kde_kwin_fake_input,org_kde_kwin_keystate\n"
                        % (name, program))

    def _start_kwin(self, layouts, login1):
        runtime = self.path("runtime")
        os.mkdir(runtime, 0o700)
        config = self.path("config")
        os.mkdir(config)
        with open(os.path.join(config, "kxkbrc"), "w") as f:
            f.write("[Layout]\nLayoutList=%s\nUse=true\n" % ",".join(layouts))
        with open(os.path.join(config, "kwinrulesrc"), "w") as f:
            f.write(WINDOW_RULES)
        # Debian's kwin_wayland carries a file capability (cap_sys_resource)
        # that this machine will not raise; a copy has none.
        kwin = self.path("kwin_wayland")
        shutil.copyfile(shutil.which("kwin_wayland"), kwin)
        os.chmod(kwin, 0o755)
        self.env = {k: v for k, v in os.environ.items()
                    if not k.startswith(("QT_", "XAUTHORITY", "ZYM_", "XMODIFIERS", "DISPLAY",
                                         "WAYLAND_", "SWAYSOCK", "DBUS_", "XDG_", "KWIN_"))}
        self.env.update(HOME=self.path("home"), XDG_RUNTIME_DIR=runtime,
                        XDG_CONFIG_HOME=config, XDG_CACHE_HOME=self.path("cache"),
                        XDG_DATA_DIRS=":".join([os.path.join(self.prefix, "share"),
                                                self.entries, "/usr/share"]),
                        DBUS_SESSION_BUS_ADDRESS="unix:path=" + os.path.join(runtime, "bus"),
                        # As a Plasma session sets it: KWin 6 finds the programs it
                        # trusts through the applications menu of this prefix.
                        XDG_MENU_PREFIX="plasma-", LC_ALL="C.UTF-8")
        os.mkdir(self.env["HOME"])
        self.bus = Program(self, "dbus", ["dbus-daemon", "--session", "--nofork", "--nopidfile",
                                          "--address", self.env["DBUS_SESSION_BUS_ADDRESS"]])
        wait_for("the session bus", lambda: os.path.exists(os.path.join(runtime, "bus")), 10)
        self.login1 = None
        if login1:
            self.login1 = login1_session.Login1(self, "wayland")
            self.env.update(self.login1.env)
        # QPainter compositing: no GL emulated on the CPU the tests share.
        # A session of its own (setsid execs in place: the pid stays KWin's):
        # now and then, while locking, KWin's screen locker signals its whole
        # process group (SIGUSR1, seen ending KWin, its bus and this harness).
        self.kwin = Program(self, "kwin", ["setsid", kwin, "--virtual", "--socket", SOCKET,
                                           "--width", "1024", "--height", "768"],
                            env=dict(self.env, KWIN_COMPOSE="Q"))

        def serving():
            check(self.kwin.running(), "kwin_wayland ended:\n" + self.kwin.stderr())
            return (os.path.exists(os.path.join(runtime, SOCKET)) and
                    "true" in (self.dbus("org.freedesktop.DBus", "/org/freedesktop/DBus",
                                         "org.freedesktop.DBus.NameHasOwner",
                                         "string:org.kde.KWin", check_rc=False) or "") and
                    (len(layouts) < 2 or self.layouts("getLayout", check_rc=False) is not None))
        # KWin serves its keyboard-layouts interface only with several layouts.
        wait_for("KWin to open its socket and take its name on the bus", serving, 30)
        self.env["WAYLAND_DISPLAY"] = SOCKET

    # -- KWin's D-Bus interfaces -----------------------------------------
    def dbus(self, destination, path, method, *args, check_rc=True):
        """A call on the session bus; its reply as dbus-send prints it."""
        result = subprocess.run(["dbus-send", "--session", "--print-reply",
                                 "--dest=" + destination, path, method] + list(args),
                                env=self.env, capture_output=True, text=True, timeout=20)
        if result.returncode != 0:
            if check_rc:
                raise Failure("%s failed: %s" % (method, result.stderr))
            return None
        return result.stdout

    def layouts(self, method, *args, check_rc=True):
        """A call of KWin's keyboard-layouts interface (org.kde.KeyboardLayouts)."""
        return self.dbus("org.kde.KWin", "/Layouts", "org.kde.KeyboardLayouts." + method, *args,
                         check_rc=check_rc)

    def set_layouts(self, layouts):
        """What System Settings does on a new list of layouts: writes kxkbrc
        and tells KWin to read it again."""
        with open(os.path.join(self.env["XDG_CONFIG_HOME"], "kxkbrc"), "w") as f:
            f.write("[Layout]\nLayoutList=%s\nUse=true\n" % ",".join(layouts))
        result = subprocess.run(["dbus-send", "--session", "--type=signal", "/Layouts",
                                 "org.kde.keyboard.reloadConfig"], env=self.env, timeout=20)
        check(result.returncode == 0, "dbus-send reloadConfig failed")

    def run_script(self, name, code):
        """Runs a KWin script (JavaScript) once, as a desktop's tools do."""
        path = self.path(name + ".js")
        with open(path, "w") as f:
            f.write(code)
        self.dbus("org.kde.KWin", "/Scripting", "org.kde.kwin.Scripting.loadScript",
                  "string:" + path, "string:" + name)
        self.dbus("org.kde.KWin", "/Scripting", "org.kde.kwin.Scripting.start")

    # KWin starts a watch on the greeter with each lock; when the greeter is
    # not seen presented on every output in time, the watch declares the
    # screen locked 1 s after the lock began, whatever happened since. An
    # unlock inside that second is undone by it: KWin sets LockedHint again
    # and swallows every key, with no greeter to take them. A person never
    # unlocks that fast; a case that unlocks waits the second out.
    LOCKER_FALLBACK_S = 1.0

    def lock_screen(self):
        """What Ctrl+Alt+L does: KWin's own screen locker (kscreenlocker)
        locks the session. Its reply comes once the greeter shows, when the
        locker also sets logind's LockedHint. (Sent without waiting for the
        reply, the call locks nothing.)"""
        self.locked_at = time.monotonic()
        result = subprocess.run(["dbus-send", "--session", "--print-reply", "--reply-timeout=60000",
                                 "--dest=org.freedesktop.ScreenSaver", "/ScreenSaver",
                                 "org.freedesktop.ScreenSaver.Lock"],
                                env=self.env, capture_output=True, text=True, timeout=70)
        check(result.returncode == 0, "Lock failed: " + result.stderr)

    def unlock_session(self):
        """logind's unlock (`loginctl unlock-session`), once KWin's fallback
        of the lock it unlocks has passed."""
        time.sleep(max(0.0, self.locked_at + self.LOCKER_FALLBACK_S + 0.25 - time.monotonic()))
        return self.login1.unlock_session()

    def close_zym_window(self):
        """What the window's close button does. KWin 6 names the list of
        windows windowList, KWin 5 clientList."""
        self.run_script("close-zym", '(workspace.windowList ? workspace.windowList() :\n'
                        ' workspace.clientList()).forEach(function (w) {\n'
                        '  if (String(w.resourceClass) === "zym-usb") w.closeWindow();\n'
                        '});\n')

    # -- the target and zym-usb -------------------------------------------
    def start_target(self, read_every_ms=None):
        """The native target; with read_every_ms, a busy one that reads its
        socket only that often."""
        self.typed_path = self.path("typed.txt")
        self.events_path = self.path("events.txt")
        ready = self.path("target.ready")
        self.target = Program(self, "target", [self.bins.wayland_target, "--out", self.typed_path,
                                               "--events", self.events_path, "--ready", ready] +
                              (["--read-every", str(read_every_ms)] if read_every_ms else []))
        wait_for("the target window to take the keyboard focus", lambda: os.path.exists(ready))
        return self.target

    # What the target was last told: the keys down and the modifiers.
    key_state = sway_session.SwaySession.key_state

    def layout_group(self):
        """The layout the target was last told is in use."""
        group = None
        with open(self.events_path) as f:
            for line in f:
                parts = line.split()
                if len(parts) == 6 and parts[1] == "mods":
                    group = int(parts[5])
        return group

    def keymaps_sent(self):
        """How many keymaps the target has been sent."""
        with open(self.events_path) as f:
            return sum(1 for line in f if line.split()[1:2] == ["keymap"])

    def start_zym(self, *args, program=None, env=None):
        environment = dict(self.env)
        environment.update(env or {})
        self.zym = Program(self, "zym-usb", [program or self.zym_path] + list(args),
                           env=environment)
        return self.zym

    def compositor_pid(self):
        return self.kwin.process.pid

    def lose_compositor(self):
        self.kwin.stop()

    def close(self):
        # The clients first, then KWin, then its bus.
        for program in reversed(self.programs):
            program.stop()
