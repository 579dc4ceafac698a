"""A headless mutter 43 for end-to-end cases: a session bus of its own (where
mutter offers its remote desktop), locale1 on a private system bus for the
keyboard layout mutter takes at start, the native Wayland target of the
Wayland cases, zym-usb and the simulated instrument as in the X11 cases."""

import os
import re
import signal
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "linux"))
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "wayland"))
import harness  # noqa: E402
import sway_session  # noqa: E402
import x_session  # noqa: E402
from harness import Program, check, wait_for  # noqa: E402


class MutterSession(x_session.Session):
    """One mutter with its buses and everything a case starts on it."""

    def __init__(self, binaries, name, layout):
        self.bins = binaries
        self.name = name
        self.dir = tempfile.mkdtemp(prefix="zym-mutter-%s-" % name)
        self.programs = []
        self.xvfb = None
        self.mutter = None
        harness.SESSIONS.append(self)
        runtime = self.path("runtime")
        os.mkdir(runtime, 0o700)
        self.env = {k: v for k, v in os.environ.items()
                    if not k.startswith(("QT_", "XAUTHORITY", "ZYM_", "XMODIFIERS", "DISPLAY",
                                         "WAYLAND_", "DBUS_", "SWAYSOCK"))}
        self.env.update(XDG_RUNTIME_DIR=runtime, LC_ALL="C.UTF-8", HOME=self.dir,
                        XDG_CONFIG_HOME=self.path("config"), XDG_CACHE_HOME=self.path("cache"))
        self.env["DBUS_SESSION_BUS_ADDRESS"] = self._bus("session")
        self.env["DBUS_SYSTEM_BUS_ADDRESS"] = self._bus("system")
        self.locale1 = Program(self, "locale1", [os.path.join(self.bins.bin_dir, "zym-locale1"),
                                                  layout])
        wait_for("locale1 to take its name", lambda: "ready" in self.locale1.stdout())
        self.mutter = Program(self, "mutter", [
            "mutter", "--headless", "--wayland", "--no-x11", "--virtual-monitor", "1024x768",
            "--wayland-display", "wayland-zym"], env=dict(self.env, GSETTINGS_BACKEND="memory"))
        wait_for("mutter to offer its remote desktop", self.offers_remote_desktop, 20)
        self.env.update(WAYLAND_DISPLAY="wayland-zym", QT_QPA_PLATFORM="wayland")

    def _bus(self, name):
        """A dbus-daemon of the session's own (the session bus configuration
        lets the test's locale1 take its name)."""
        address = "unix:path=" + self.path(name + ".bus")
        Program(self, "dbus-" + name, ["dbus-daemon", "--nofork", "--session",
                                       "--address=" + address])
        wait_for("the %s bus" % name, lambda: os.path.exists(self.path(name + ".bus")))
        return address

    def offers_remote_desktop(self):
        check(self.mutter.running(), "mutter ended:\n" + self.mutter.stderr())
        result = subprocess.run(
            ["dbus-send", "--bus=" + self.env["DBUS_SESSION_BUS_ADDRESS"], "--print-reply",
             "--dest=org.freedesktop.DBus", "/org/freedesktop/DBus",
             "org.freedesktop.DBus.NameHasOwner", "string:org.gnome.Mutter.RemoteDesktop"],
            capture_output=True, timeout=10)
        return result.returncode == 0 and b"boolean true" in result.stdout

    # -- the programs --------------------------------------------------
    def start_zym(self, *args, env=None):
        environment = dict(self.env)
        environment.update(env or {})
        self.zym = Program(self, "zym-usb", [self.bins.zym] + list(args), env=environment)
        wait_for("zym-usb to say what it types through",
                 lambda: "typing through" in self.zym.stderr() or not self.zym.running(), 15)
        check(self.zym.running(), "zym-usb ended:\n" + self.zym.stderr())
        return self.zym

    # With WAYLAND_DEBUG=client zym-usb's standard error shows its protocol:
    # its window is mapped with the first commit of a surface after a buffer
    # was attached to it, and mutter decides the focus then.
    ATTACH = re.compile(r"-> (wl_surface@\d+)\.attach\(wl_buffer@")

    def zym_window_mapped(self):
        attached = set()
        for line in self.zym.stderr().splitlines():
            found = self.ATTACH.search(line)
            if found:
                attached.add(found.group(1))
            elif any("-> %s.commit()" % surface in line for surface in attached):
                return True
        return False

    def wait_zym_window(self):
        """Waits until zym-usb (started with WAYLAND_DEBUG=client) has mapped
        its window: a window started after it is newer and takes the focus."""
        wait_for("zym-usb to map its window",
                 lambda: self.zym_window_mapped() or not self.zym.running())
        check(self.zym.running(), "zym-usb ended:\n" + self.zym.stderr())

    def start_target(self, wait=True, read_every_ms=None):
        """The native target; mutter gives the newest window the focus, so it
        starts after zym-usb's window is up. It learns of the focus once the
        seat has a keyboard: with wait, it is waited for (a remote-desktop
        session brings the seat its keyboard). With read_every_ms a busy
        window that reads that seldom."""
        self.typed_path = self.path("typed.txt")
        self.events_path = self.path("events.txt")
        ready = self.path("target.ready")
        if os.path.exists(ready):
            os.unlink(ready)  # a former target's
        self.target = Program(self, "target", [
            self.bins.wayland_target, "--out", self.typed_path, "--events", self.events_path,
            "--ready", ready] + (["--read-every", str(read_every_ms)] if read_every_ms else []))
        if wait:
            wait_for("the target window to take the keyboard focus",
                     lambda: os.path.exists(ready))
        else:
            time.sleep(0.5)  # for its window to be mapped and focused
        return self.target

    key_state = sway_session.SwaySession.key_state

    def stop_mutter(self, sig=signal.SIGTERM):
        """Mutter 43 can spin when stopped with clients still connected: they
        are ended first by close(); here it gets a deadline, then SIGKILL."""
        if self.mutter is None or not self.mutter.running():
            return
        self.mutter.process.send_signal(sig)
        try:
            self.mutter.process.wait(3)
        except subprocess.TimeoutExpired:
            self.mutter.process.kill()
            self.mutter.process.wait()

    def close(self):
        for program in reversed(self.programs):
            if program is self.mutter:
                self.stop_mutter()
            else:
                program.stop()
