"""A headless sway for end-to-end cases: the compositor runs as an
unprivileged user (it refuses root) with its own runtime directory; the
native target window records what it receives; zym-usb and the simulated
instrument are started as in the X11 cases (x_session.py)."""

import fcntl
import json
import os
import pwd
import socket
import struct
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "linux"))
import harness  # noqa: E402
import x_session  # noqa: E402
from harness import (Failure, Program, check, every_character_readings, expect_lines,  # noqa: E402
                     wait_for, wait_lines)

USER = "zym-sway"

# How long an answer on sway's IPC socket may take: a bound, not a guess. sway
# opens its sockets before it has loaded its configuration and started its
# backends, and answers once its event loop runs, which under TCG on a busy
# host is many seconds later (swaymsg gives up after a fixed 3 s).
IPC_BOUND_S = 60
IPC_MAGIC = b"i3-ipc"
IPC_RUN_COMMAND = 0
IPC_GET_TREE = 4

# zym-usb's window never takes the focus from the target: it types into
# whatever has the focus, from its first reading on.
SWAY_CONFIG = """\
output HEADLESS-1 resolution 1024x768
xwayland enable
focus_on_window_activation none
no_focus [title="^ZYM$"]
"""


def compositor_user():
    """The unprivileged user sway runs as; created when missing."""
    try:
        return pwd.getpwnam(USER)
    except KeyError:
        pass
    # On a fresh machine cases start at once. Debian 13's useradd does not
    # keep two of itself apart: each adds the user anew with a uid of its own,
    # the last one's stands, and the others' folders belong to nobody.
    with open(os.path.join(tempfile.gettempdir(), "zym-sway-user.lock"), "w") as lock:
        fcntl.flock(lock, fcntl.LOCK_EX)
        try:
            return pwd.getpwnam(USER)
        except KeyError:
            subprocess.run(["useradd", "--system", "--no-create-home", "--shell",
                            "/usr/sbin/nologin", USER], check=True)
            return pwd.getpwnam(USER)


class SwaySession(x_session.Session):
    """One sway with everything a case starts on it."""

    # No input devices of its own: the virtual keyboards are the seat's.
    backend_env = {"WLR_BACKENDS": "headless", "WLR_LIBINPUT_NO_DEVICES": "1"}
    extra_config = ""
    sway_prefix = []  # a command that sway runs under, such as nice
    # What the compositor cases expect of sway (compositor_cases.py). When a
    # virtual keyboard's client has gone, wlroots releases the keys it held
    # but leaves the modifiers it set: the window keeps them as last told
    # until the seat's next key brings the modifiers of that keyboard.
    releases_gone_keys = True
    resets_gone_modifiers = False

    def __init__(self, binaries, name):
        self.bins = binaries
        self.name = name
        self.dir = tempfile.mkdtemp(prefix="zym-wayland-%s-" % name)
        os.chmod(self.dir, 0o755)
        self.programs = []
        self.xvfb = None
        harness.SESSIONS.append(self)
        self._start_sway()

    def _start_sway(self):
        user = compositor_user()
        runtime = self.path("runtime")
        os.mkdir(runtime, 0o700)
        os.chown(runtime, user.pw_uid, user.pw_gid)
        shared = self.path("sway")  # where sway's children may write
        os.mkdir(shared, 0o755)
        os.chown(shared, user.pw_uid, user.pw_gid)
        config = self.path("sway.config")
        with open(config, "w") as f:
            f.write(SWAY_CONFIG + self.extra_config)
        os.chmod(config, 0o644)
        self.sway_env = {"PATH": "/usr/sbin:/usr/bin:/sbin:/bin", "HOME": shared,
                         "XDG_RUNTIME_DIR": runtime, "WLR_RENDERER": "pixman",
                         "XDG_CACHE_HOME": shared, "LC_ALL": "C.UTF-8"}
        self.sway_env.update(self.backend_env)
        self.sway = Program(self, "sway", self.sway_prefix +
                            ["runuser", "-u", USER, "--", "env", "-i"] +
                            ["%s=%s" % kv for kv in self.sway_env.items()] +
                            ["sway", "-c", config], env=self.sway_env, group=True)

        def sockets():
            check(self.sway.running(), "sway ended:\n" + self.sway.stderr())
            names = os.listdir(runtime)
            ipc = [n for n in names if n.startswith("sway-ipc.")]
            wayland = [n for n in names if n.startswith("wayland-") and not n.endswith(".lock")]
            return ipc and wayland and (ipc[0], wayland[0])

        ipc, wayland = wait_for("sway to open its sockets", sockets, IPC_BOUND_S)
        self.env = {k: v for k, v in os.environ.items()
                    if not k.startswith(("QT_", "XAUTHORITY", "ZYM_", "XMODIFIERS", "DISPLAY",
                                         "WAYLAND_", "SWAYSOCK"))}
        self.env.update(XDG_RUNTIME_DIR=runtime, WAYLAND_DISPLAY=wayland,
                        SWAYSOCK=os.path.join(runtime, ipc), LC_ALL="C.UTF-8")
        # XWayland's display, as sway gives it to the programs it starts.
        display_file = os.path.join(shared, "display")
        self.swaymsg("exec", "sh -c 'printenv DISPLAY > %s.new && mv %s.new %s'"
                     % ((display_file,) * 3))
        self.display = wait_for("sway to say which display XWayland has", lambda: (
            os.path.exists(display_file) and open(display_file).read().strip()), IPC_BOUND_S)
        self.env["DISPLAY"] = self.display
        self.shared = shared

    def as_user(self, args):
        """XWayland takes clients of its own user only: the programs of a
        case run as the compositor's user."""
        return ["runuser", "-u", USER, "--"] + list(args)

    def ipc(self, kind, payload=""):
        """One message on sway's IPC socket and its answer, as JSON."""
        deadline = time.monotonic() + IPC_BOUND_S
        body = payload.encode()
        with socket.socket(socket.AF_UNIX, socket.SOCK_STREAM) as conn:
            conn.settimeout(IPC_BOUND_S)
            conn.connect(self.env["SWAYSOCK"])
            conn.sendall(IPC_MAGIC + struct.pack("=II", len(body), kind) + body)

            def read(count):
                data = b""
                while len(data) < count:
                    conn.settimeout(max(0.001, deadline - time.monotonic()))
                    try:
                        chunk = conn.recv(count - len(data))
                    except socket.timeout:
                        chunk = None
                    if not chunk:
                        check(self.sway.running(), "sway ended:\n" + self.sway.stderr())
                        raise Failure("sway did not answer %r within %d s" %
                                      (payload or kind, IPC_BOUND_S))
                    data += chunk
                return data
            header = read(len(IPC_MAGIC) + 8)
            length, _ = struct.unpack("=II", header[len(IPC_MAGIC):])
            return json.loads(read(length).decode())

    def swaymsg(self, *args):
        """A command, its words as swaymsg takes them; fails when sway
        refuses it."""
        command = " ".join(args)
        results = self.ipc(IPC_RUN_COMMAND, command)
        if not all(r.get("success") for r in results):
            raise Failure("sway refused %r: %s" % (command, results))
        return results

    def windows(self):
        """Every window of the tree as (title, app_id or X class, focused)."""
        found = []

        def walk(node):
            if node.get("type") in ("con", "floating_con") and node.get("pid"):
                props = node.get("window_properties") or {}
                found.append((node.get("name"), node.get("app_id") or props.get("class"),
                              node.get("focused")))
            for child in node.get("nodes", []) + node.get("floating_nodes", []):
                walk(child)

        walk(self.ipc(IPC_GET_TREE))
        return found

    def wait_window(self, title, timeout=None, focused=False):
        """Waits for the window (and, with focused, for it to have the focus)."""
        return wait_for("a window titled %r%s" % (title, " with the focus" if focused else ""),
                        lambda: [w for w in self.windows()
                                 if w[0] == title and (w[2] or not focused)], timeout)[0]

    # -- the target ----------------------------------------------------
    def start_target(self, layout, read_every_ms=None):
        """The native target, with the seat's keyboard on layout; with
        read_every_ms a busy window that reads that seldom."""
        self.typed_path = os.path.join(self.shared, "typed.txt")
        self.events_path = os.path.join(self.shared, "events.txt")
        self.ready_path = os.path.join(self.shared, "target.ready")
        if os.path.exists(self.ready_path):
            os.unlink(self.ready_path)  # a former target's
        self.target = Program(self, "target", self.as_user([
            self.bins.wayland_target, "--out", self.typed_path, "--events", self.events_path,
            "--ready", self.ready_path, "--seat-keyboard", layout] +
            (["--read-every", str(read_every_ms)] if read_every_ms else [])), group=True)
        wait_for("the target window to take the keyboard focus",
                 lambda: os.path.exists(self.ready_path))
        return self.target

    def focus_target(self):
        if any(w[1] == "zym-wayland-target" and w[2] for w in self.windows()):
            return
        os.unlink(self.ready_path)
        self.swaymsg('[app_id="zym-wayland-target"]', "focus")
        wait_for("the target window to get the keyboard focus back",
                 lambda: os.path.exists(self.ready_path))

    def key_state(self):
        """What the target was last told: the keys down and the modifiers."""
        down = set()
        mods = (0, 0, 0)
        with open(self.events_path) as f:
            for line in f:
                parts = line.split()
                if len(parts) < 2:
                    continue
                if parts[1] == "key":
                    keycode = int(parts[2])
                    if parts[3] == "press":
                        down.add(keycode)
                    else:
                        down.discard(keycode)
                elif parts[1] == "enter":
                    down = {int(k) for k in parts[2:]}
                elif parts[1] == "leave":
                    down = set()
                elif parts[1] == "mods":
                    mods = tuple(int(v) for v in parts[2:5])
        return down, mods

    def keyboard_group(self):
        """The layout group the compositor last told the target of."""
        group = 0
        with open(self.events_path) as f:
            for line in f:
                parts = line.split()
                if len(parts) >= 6 and parts[1] == "mods":
                    group = int(parts[5])
        return group

    def start_sim(self, *options, feed=False):
        slave = super().start_sim(*options, feed=feed)
        os.chmod(slave, 0o666)  # for zym-usb, which runs as the compositor's user
        return slave

    def start_zym(self, *args, env=None):
        environment = dict(self.env)
        environment.update(env or {})
        self.zym = Program(self, "zym-usb", self.as_user(
            [self.bins.zym, "--keyboard", "wayland"] + list(args)), env=environment, group=True)
        return self.zym

    def compositor_pid(self):
        """sway itself, not the runuser it runs under."""
        return harness.descendant(self.sway.process.pid, "sway")

    def lose_compositor(self):
        self.sway.stop()

    def close_zym_window(self):
        """What the window's close button does."""
        self.swaymsg('[title="^ZYM$"]', "kill")

    def close(self):
        for program in reversed(self.programs):
            program.stop()


# Readings as the instrument sends them (one character, the comma, up to two
# decimals), with the signs a line can carry: on fr every digit needs Shift,
# on de + and - sit elsewhere than on us; the first character of the first
# reading counts too. The same for every compositor's cases.
READINGS = ["1,23", "0,00", "4,56", "7,8", "9,", "-,5", "+,12", "3,+%"]
# Readings with characters that de has only at the AltGr level, and us with
# Shift or none: for a layout switch.
ALTGR_READINGS = ["@,{}", "[,]\\", "|,~@", "1,{5"]


def no_keys_held(s):
    """No key and no modifier left down in the Wayland target."""
    def up(state):
        return not state[0] and state[1][0] == 0 and state[1][1] == 0
    # A line is in the target at its Enter's press; the release comes after.
    harness.settled(lambda: up(s.key_state()))
    down, mods = s.key_state()
    check(up((down, mods)),
          "keys left down in the target: %s, modifiers %s" % (sorted(down), mods))


def typeable(bins, layout):
    """Every character a person types on the layout, by keys or by a dead
    key and one more, as the target window reads them (its --typeable)."""
    result = subprocess.run([bins.wayland_target, "--typeable", layout], capture_output=True,
                            env=dict(os.environ, LC_ALL="C.UTF-8"), timeout=20)
    check(result.returncode == 0, "zym-wayland-target --typeable: %s" % result.stderr.decode())
    return set(result.stdout.decode("utf-8").split("\n")) - {""}


class EveryCharacter:
    """The X11 cases' readings of every character, for an output that has
    keys only: each character the layout types at all is to arrive, in order,
    and each of the others to be named once on standard error."""

    def __init__(self, bins, layout):
        self.layout = layout
        self.values = every_character_readings() + ["1,23"]
        self.can = typeable(bins, layout)
        self.expected = ["".join(c for c in v if c in self.can) for v in self.values]

    def data(self):
        return b"".join(v.encode("cp1252") + b"\r\n" for v in self.values)

    def check(self, lines, err):
        wrong = sorted({c for got, want in zip(lines, self.expected) if got != want
                        for c in want if c not in got})
        check(not wrong, "characters that did not arrive on %s: %s" % (self.layout, "".join(wrong)))
        expect_lines(lines, self.expected)
        for c in sorted({c for v in self.values for c in v} - self.can):
            said = err.count('byte 0x%02X "%s" left out' % (c.encode("cp1252")[0], c))
            check(said == 1, "%r named %d times on %s:\n%s" % (c, said, self.layout, err))


def every_character_case(s, bins, layout):
    readings = EveryCharacter(bins, layout)
    s.feed_sim(readings.data())
    readings.check(wait_lines(s, len(readings.values)), s.zym.stderr())
    no_keys_held(s)
