"""The Wayland desktops beyond sway, GNOME and KDE for end-to-end cases, each
run as the unprivileged compositor user of the sway cases: labwc and cage
headless, with foot, the terminal, as the native window typed into; Weston
in a window of an Xvfb of its own (its X11 backend), so that a case presses
keys on Weston's seat as a person at it does, with XWayland or without.

Every program of a case gets the environment that the compositor gives the
programs it starts (its startup command writes it down), as a user starting
zym-usb from the desktop's menu would."""

import os
import re
import subprocess
import sys
import tempfile

for _folder in ("linux", "wayland"):
    sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", _folder))
import harness  # noqa: E402
import x_session  # noqa: E402
from harness import Program, check, wait_for  # noqa: E402
from sway_session import USER, compositor_user  # noqa: E402

# libwayland names an object wl_keyboard@17 up to 1.21, wl_keyboard#17 since.
KEYBOARD_EVENT = re.compile(r"wl_keyboard[@#]\d+\.(enter|leave|key|modifiers)\(([^)]*)\)")


class CompositorSession(x_session.Session):
    """A compositor run as the compositor user with its own runtime folder,
    and the simulated instrument and zym-usb started on it as in the sway
    cases. The subclass starts the compositor (start_compositor) with
    startup, the path of a script that it runs with the environment it gives
    its programs."""

    base_env = {}  # what the compositor runs with besides the basics
    startup_tail = ""  # the startup command's last lines

    def __init__(self, binaries, name, layout="us"):
        self.bins = binaries
        self.name = name
        self.layout = layout
        self.dir = tempfile.mkdtemp(prefix="zym-desktop-%s-" % name)
        os.chmod(self.dir, 0o755)
        self.programs = []
        self.xvfb = None
        harness.SESSIONS.append(self)
        user = compositor_user()
        self.runtime = self.path("runtime")
        os.mkdir(self.runtime, 0o700)
        os.chown(self.runtime, user.pw_uid, user.pw_gid)
        self.shared = self.path("shared")  # where the compositor's programs may write
        os.mkdir(self.shared, 0o755)
        os.chown(self.shared, user.pw_uid, user.pw_gid)
        self.compositor_env = {"PATH": "/usr/sbin:/usr/bin:/sbin:/bin", "HOME": self.shared,
                               "XDG_RUNTIME_DIR": self.runtime, "XDG_CACHE_HOME": self.shared,
                               "XDG_CONFIG_HOME": self.shared, "LC_ALL": "C.UTF-8"}
        if layout:
            # The keyboard layout, as each of them documents it.
            self.compositor_env["XKB_DEFAULT_LAYOUT"] = layout
        self.compositor_env.update(self.base_env)
        env_file = os.path.join(self.shared, "env")
        startup = os.path.join(self.shared, "startup")
        with open(startup, "w") as f:
            f.write("#!/bin/sh\nenv -0 > %s.new && mv %s.new %s\n%s" % (
                (env_file,) * 3 + (self.startup_tail,)))
        os.chmod(startup, 0o755)
        self.compositor = self.start_compositor(startup)
        wait_for("%s to run its startup command" % self.name, lambda: (
            check(self.compositor.running(), "the compositor ended:\n" + self.compositor.stderr())
            or os.path.exists(env_file)), harness.BOUND_S * 2)
        with open(env_file, "rb") as f:
            given = dict(entry.split("=", 1) for entry in f.read().decode().split("\0") if entry)
        self.env = self.given_env(given)

    def given_env(self, given):
        return given

    def run_compositor(self, args, env=None):
        """The compositor's command as the compositor user, in an environment
        of only what it is given."""
        environment = dict(self.compositor_env, **(env or {}))
        return Program(self, "compositor", ["runuser", "-u", USER, "--", "env", "-i"] +
                       ["%s=%s" % kv for kv in environment.items()] + list(args),
                       env=environment, group=True)

    def as_user(self, args):
        """XWayland takes clients of its own user only: the programs of a
        case run as the compositor's user."""
        return ["runuser", "-u", USER, "--"] + list(args)

    def x(self, *args, check_rc=True):
        """An X client on XWayland, as the compositor user."""
        result = subprocess.run(self.as_user(args), env=self.env, capture_output=True, timeout=20)
        if check_rc and result.returncode != 0:
            raise harness.Failure("%s failed: %s" % (" ".join(args), result.stderr.decode(
                errors="replace")))
        return result.stdout.decode("utf-8", "replace")

    def focused_x_window(self):
        """The name of the X window with the input focus on XWayland."""
        return self.x("xdotool", "getwindowfocus", "getwindowname", check_rc=False).strip()

    def start_sim(self, *options, feed=False):
        slave = super().start_sim(*options, feed=feed)
        os.chmod(slave, 0o666)  # for zym-usb, which runs as the compositor's user
        return slave

    def start_zym(self, *args, env=None):
        """zym-usb as the desktop starts it: no option but the cable's."""
        environment = dict(self.env, **(env or {}))
        self.zym = Program(self, "zym-usb", self.as_user([self.bins.zym] + list(args)),
                           env=environment, group=True)
        return self.zym

    def close(self):
        for program in reversed(self.programs):
            program.stop()
        self.stop_xvfb()


class FootSession(CompositorSession):
    """A compositor with foot as the window typed into: its shell reads the
    terminal raw, with no echo, into a file; foot's own Wayland traffic
    (WAYLAND_DEBUG) tells when it has the keyboard focus and which keys it
    was last told are down."""

    def start_foot(self):
        self.typed_path = os.path.join(self.shared, "typed.raw")
        ready = os.path.join(self.shared, "foot.ready")
        self.foot = Program(self, "foot", self.as_user([
            "foot", "sh", "-c",
            'stty raw -echo && touch "$1" && exec cat > "$2"', "sh", ready, self.typed_path]),
            env=dict(self.env, WAYLAND_DEBUG="client"), group=True)
        wait_for("foot to read its terminal raw and have the keyboard focus", lambda: (
            check(self.foot.running(), "foot ended:\n" + self.foot.stderr()[-4000:])
            or (os.path.exists(ready) and self.keyboard_focus())))
        return self.foot

    def start_seat_keyboard(self, layout):
        """The machine's keyboard on the layout, which the headless
        compositor has none of: the Wayland target's virtual keyboard that
        never types (its window takes the focus first)."""
        ready = os.path.join(self.shared, "seat-keyboard.ready")
        self.seat_keyboard = Program(self, "seat-keyboard", self.as_user([
            self.bins.wayland_target, "--out", os.path.join(self.shared, "seat-keyboard.txt"),
            "--events", os.path.join(self.shared, "seat-keyboard.events"), "--ready", ready,
            "--seat-keyboard", layout]), group=True)
        wait_for("the seat's keyboard", lambda: os.path.exists(ready))

    def keyboard_events(self):
        return KEYBOARD_EVENT.findall(self.foot.stderr())

    def keyboard_focus(self):
        """Whether foot was last told it has the keyboard focus."""
        focus = False
        for kind, _ in self.keyboard_events():
            if kind in ("enter", "leave"):
                focus = kind == "enter"
        return focus

    def key_state(self):
        """The keys foot was last told are down, and its modifiers
        (depressed, latched, locked)."""
        down = set()
        mods = (0, 0, 0)
        for kind, args in self.keyboard_events():
            values = [v.strip() for v in args.split(",")]
            if kind == "key":
                (down.add if values[3] == "1" else down.discard)(int(values[2]))
            elif kind == "leave":
                down = set()
            elif kind == "modifiers":
                mods = tuple(int(v) for v in values[1:4])
        return down, mods

    def typed(self):
        with open(self.typed_path, "rb") as f:
            return f.read().decode("utf-8", "replace").replace("\r", "\n")


class Labwc(FootSession):
    base_env = {"WLR_BACKENDS": "headless", "WLR_LIBINPUT_NO_DEVICES": "1",
                "WLR_RENDERER": "pixman"}

    def start_compositor(self, startup):
        # An empty folder of its own: labwc's defaults, not the system's rc.xml.
        config = os.path.join(self.shared, "labwc")
        os.mkdir(config)
        return self.run_compositor(["labwc", "--config-dir", config, "--startup", startup])


class Cage(FootSession):
    base_env = {"WLR_BACKENDS": "headless", "WLR_LIBINPUT_NO_DEVICES": "1",
                "WLR_RENDERER": "pixman"}

    # A kiosk runs one program and ends with it: the startup command stays,
    # and the case's programs join it.
    startup_tail = "exec sleep infinity\n"

    def start_compositor(self, startup):
        return self.run_compositor(["cage", "--", startup])


class Weston(CompositorSession):
    """Weston in a window of an Xvfb of its own: keys pressed on that X
    server reach Weston's seat as a keyboard's do."""

    def __init__(self, binaries, name, xwayland):
        self.xwayland = xwayland
        self.outer = x_session.Session(binaries, name + "-xvfb")
        CompositorSession.__init__(self, binaries, name)

    def start_compositor(self, startup):
        os.chmod(self.outer.dir, 0o755)
        ini = os.path.join(self.shared, "weston.ini")
        with open(ini, "w") as f:
            f.write("[autolaunch]\npath=%s\n" % startup)
        args = ["weston", "--backend=x11", "--renderer=pixman", "--width=800", "--height=600",
                "--config=" + ini]
        return self.run_compositor(args + (["--xwayland"] if self.xwayland else []),
                                   env={"DISPLAY": self.outer.display})

    def given_env(self, given):
        # Weston's own X server is the Xvfb it shows on: its programs see
        # XWayland's display, or none.
        if given.get("DISPLAY") == self.outer.display:
            del given["DISPLAY"]
        check(self.xwayland == ("DISPLAY" in given), "XWayland: %s" % given.get("DISPLAY"))
        return given

    def press(self, *keys):
        """Keys pressed on Weston's seat: on its window of the Xvfb."""
        # Named by _NET_WM_NAME alone, which xdotool's --name does not read.
        window = wait_for("Weston's window on the Xvfb", lambda: self.outer.x(
            "xdotool", "search", "--onlyvisible", "--class", "^Weston Compositor$",
            check_rc=False).split())[0]
        self.outer.x("xdotool", "windowfocus", "--sync", window)
        self.outer.x("xdotool", "key", *keys)

    def start_x_target(self):
        """The X target window on XWayland."""
        self.typed_path = os.path.join(self.shared, "typed.txt")
        ready = os.path.join(self.shared, "target.ready")
        self.target = Program(self, "target", self.as_user([
            self.bins.target, "--out", self.typed_path, "--ready", ready]), group=True)
        wait_for("the X target to take the focus", lambda: os.path.exists(ready))
        return self.target

    def close(self):
        CompositorSession.close(self)
        self.outer.close()

    def remove_files(self):
        CompositorSession.remove_files(self)
        self.outer.remove_files()
