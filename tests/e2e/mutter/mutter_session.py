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
    """One mutter with its buses and everything a case starts on it. A
    compositor built on mutter (gnome-shell) is a subclass that starts its
    own services and itself."""

    kind = "mutter"
    # What the compositor cases expect of mutter (compositor_cases.py):
    # zym-usb's last keys, releases included, wait in the bus while mutter is
    # stopped, and reach it after all.
    releases_gone_keys = True
    resets_gone_modifiers = True

    def __init__(self, binaries, name, layout):
        self.bins = binaries
        self.name = name
        self.dir = tempfile.mkdtemp(prefix="zym-%s-%s-" % (self.kind, name))
        self.programs = []
        self.xvfb = None
        self.mutter = None
        harness.SESSIONS.append(self)
        runtime = self.path("runtime")
        os.mkdir(runtime, 0o700)
        self.env = {k: v for k, v in os.environ.items()
                    if not k.startswith(("QT_", "XAUTHORITY", "ZYM_", "XMODIFIERS", "DISPLAY",
                                         "WAYLAND_", "DBUS_", "SWAYSOCK", "XDG_"))}
        self.env.update(XDG_RUNTIME_DIR=runtime, LC_ALL="C.UTF-8", HOME=self.dir,
                        XDG_CONFIG_HOME=self.path("config"), XDG_CACHE_HOME=self.path("cache"))
        self.env["DBUS_SESSION_BUS_ADDRESS"] = harness.start_bus(self, "session")
        self.env["DBUS_SYSTEM_BUS_ADDRESS"] = harness.start_bus(self, "system")
        self._start_services(layout)
        self.mutter = self._start_compositor()
        wait_for("%s to offer its remote desktop" % self.kind, self.offers_remote_desktop, 20)
        self.env.update(WAYLAND_DISPLAY="wayland-zym", QT_QPA_PLATFORM="wayland")

    def _start_services(self, layout):
        """What the compositor asks of the system bus: plain mutter takes its
        keymap from locale1."""
        self.locale1 = Program(self, "locale1", [os.path.join(self.bins.bin_dir, "zym-locale1"),
                                                  layout])
        wait_for("locale1 to take its name", lambda: "ready" in self.locale1.stdout())

    def _start_compositor(self):
        return Program(self, "mutter", [
            "mutter", "--headless", "--wayland", "--no-x11", "--virtual-monitor", "1024x768",
            "--wayland-display", "wayland-zym"], env=dict(self.env, GSETTINGS_BACKEND="memory"))

    def bus_call(self, dest, path, method, *args, bus="session", check_rc=True):
        return harness.bus_call(self.env["DBUS_%s_BUS_ADDRESS" % bus.upper()], dest, path, method,
                                *args, check_rc=check_rc)

    def has_name(self, name, bus="session"):
        reply = self.bus_call("org.freedesktop.DBus", "/org/freedesktop/DBus",
                              "org.freedesktop.DBus.NameHasOwner", "string:" + name, bus=bus,
                              check_rc=False)
        return reply is not None and "boolean true" in reply

    def offers_remote_desktop(self):
        check(self.mutter.running(), "%s ended:\n%s" % (self.kind, self.mutter.stderr()))
        return self.has_name("org.gnome.Mutter.RemoteDesktop")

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
    # libwayland names an object wl_surface@3 up to 1.21, wl_surface#3 since.
    ATTACH = re.compile(r"-> (wl_surface[@#]\d+)\.attach\(wl_buffer[@#]")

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

    def start_zym_drawn(self, *args, env=None):
        """zym-usb, returned once it has mapped its window: mutter gives the
        newest window the focus, so a target started after that keeps it
        (started before, zym-usb's window takes the focus from it and the
        readings wait for the user to click into the target). Its Wayland
        traffic here is only its window's: the keys go over D-Bus."""
        zym = self.start_zym(*args, env=dict(env or {}, WAYLAND_DEBUG="client"))
        self.wait_zym_window()
        return zym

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
    keyboard_group = sway_session.SwaySession.keyboard_group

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

    def compositor_pid(self):
        return self.mutter.process.pid

    def lose_compositor(self):
        """The target ended, then mutter killed."""
        self.target.stop()
        self.stop_mutter(signal.SIGKILL)

    def close(self):
        for program in reversed(self.programs):
            if program is self.mutter:
                self.stop_mutter()
            else:
                program.stop()
