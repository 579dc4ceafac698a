"""An X session for end-to-end cases: a private Xvfb with a keyboard layout,
the target window that records what it is typed, the simulated instrument and
the real zym-usb; and the steps and checks that the X cases share."""

import os
import select
import shutil
import subprocess
import tempfile
import time

import harness
from harness import Failure, Program, check, wait_for


class Session:
    """One X server with everything a case starts on it."""

    def __init__(self, binaries, name, layout="us"):
        self.bins = binaries
        self.name = name
        self.dir = tempfile.mkdtemp(prefix="zym-e2e-%s-" % name)
        self.programs = []
        self.xvfb = None
        harness.SESSIONS.append(self)
        self._start_xvfb()
        self.setxkbmap(layout)

    # -- files ---------------------------------------------------------
    def path(self, name):
        return os.path.join(self.dir, name)

    # -- the X server --------------------------------------------------
    def _start_xvfb(self):
        read_end, write_end = os.pipe()
        # -noreset: without it Xvfb forgets the layout when its last client leaves.
        self.xvfb = subprocess.Popen(
            ["Xvfb", "-displayfd", str(write_end), "-noreset", "-nolisten", "tcp",
             "-screen", "0", "1024x768x24"],
            pass_fds=(write_end,), stdout=subprocess.DEVNULL,
            stderr=open(self.path("xvfb.err"), "wb"))
        os.close(write_end)
        number = b""
        deadline = time.monotonic() + 15
        while not number.endswith(b"\n"):
            left = deadline - time.monotonic()
            if left <= 0 or self.xvfb.poll() is not None:
                raise Failure("Xvfb did not start")
            ready, _, _ = select.select([read_end], [], [], left)
            if ready:
                chunk = os.read(read_end, 16)
                if not chunk:
                    raise Failure("Xvfb did not say which display it took")
                number += chunk
        os.close(read_end)
        self.display = ":" + number.decode().strip()
        runtime = self.path("runtime")
        os.mkdir(runtime, 0o700)
        self.env = {k: v for k, v in os.environ.items()
                    if not k.startswith(("QT_", "XAUTHORITY", "ZYM_", "XMODIFIERS"))}
        # The saved settings and the autostart entry: the session's own, never the user's.
        self.config_home = self.path("config")
        self.env.update(DISPLAY=self.display, XDG_RUNTIME_DIR=runtime, LC_ALL="C.UTF-8",
                        XDG_CONFIG_HOME=self.config_home)

    def x(self, *args, check_rc=True):
        """Runs an X client of the session and returns its standard output."""
        result = subprocess.run(list(args), env=self.env, capture_output=True, timeout=20)
        if check_rc and result.returncode != 0:
            raise Failure("%s failed: %s" % (" ".join(args), result.stderr.decode(errors="replace")))
        return result.stdout.decode("utf-8", "replace")

    def setxkbmap(self, layout):
        self.x("setxkbmap", "-layout", layout)

    def stop_xvfb(self):
        if self.xvfb is not None and self.xvfb.poll() is None:
            self.xvfb.terminate()
            self.xvfb.wait(5)

    # -- windows -------------------------------------------------------
    def windows(self, name):
        out = self.x("xdotool", "search", "--onlyvisible", "--name", "^%s$" % name,
                     check_rc=False)
        return [int(w) for w in out.split()]

    def window(self, name, timeout=None):
        return wait_for("a window named %r" % name, lambda: self.windows(name), timeout)[0]

    def xprop(self, window, prop):
        return self.x("xprop", "-id", str(window), prop).strip()

    def prop_text(self, window, prop):
        """The text of a string property, or None when the window has none."""
        out = self.xprop(window, prop)
        if " = " not in out:
            return None
        value = out.split(" = ", 1)[1]
        return value[1:-1] if value.startswith('"') else value

    def geometry(self, window):
        out = self.x("xwininfo", "-id", str(window))
        values = {}
        for line in out.splitlines():
            line = line.strip()
            for key in ("Absolute upper-left X", "Absolute upper-left Y", "Width", "Height"):
                if line.startswith(key + ":"):
                    values[key] = int(line.split(":")[1])
        return (values["Absolute upper-left X"], values["Absolute upper-left Y"],
                values["Width"], values["Height"])

    def screenshot(self, path=None, region=None):
        """The screen, or the region (x, y, width, height) of it, as
        (width, height, rows of (r, g, b)); also saved to path if given."""
        if path:
            self.x("import", "-window", "root", path)
        args = ["import", "-window", "root"]
        if region:
            args += ["-crop", "%dx%d+%d+%d" % (region[2], region[3], region[0], region[1]),
                     "+repage"]
        ppm = subprocess.run(args + ["-depth", "8", "ppm:-"], env=self.env, capture_output=True,
                             timeout=20).stdout
        return parse_ppm(ppm)

    def press_ok(self, name="Fehler", timeout=None):
        """Gives the box the focus and presses Enter on it, as a user would."""
        box = self.window(name, timeout)
        self.x("xdotool", "windowfocus", "--sync", str(box))
        self.x("xdotool", "key", "Return")
        return box

    def held_keys(self):
        out = self.x(self.bins.target, "--held-keys")
        lines = dict(line.split(":", 1) for line in out.strip().splitlines())
        return (lines["held"].split(), int(lines["mods"], 16), int(lines["locked"], 16))

    # -- the programs --------------------------------------------------
    def start_target(self, plain=False):
        """The target window; plain: one that reads its keys with XLookupString
        alone, without an input method."""
        self.typed_path = self.path("typed.txt")
        self.events_path = self.path("events.txt")
        ready = self.path("target.ready")
        self.target = Program(self, "target", [self.bins.target, "--out", self.typed_path,
                                               "--events", self.events_path, "--ready", ready]
                              + (["--plain"] if plain else []))
        wait_for("the target window to take the focus", lambda: os.path.exists(ready))
        return self.target

    def sync_target(self):
        """Returns once the target has read every key event the X server had
        for it so far: a program that has ended has nothing more on its way."""
        self.sync_token = getattr(self, "sync_token", 0) + 1
        token = str(self.sync_token)
        window = self.window("zym-e2e-target")
        self.x(self.bins.target, "--sync", str(window), token)
        path = self.typed_path + ".sync"

        def synced():
            try:
                with open(path) as f:
                    return f.read().strip() == token
            except FileNotFoundError:
                return False
        wait_for("the target to read the key events sent before", synced)

    def typed(self):
        with open(self.typed_path, "rb") as f:
            return f.read().decode("utf-8", "replace")

    def typed_lines(self):
        text = self.typed()
        return text.split("\n")[:-1]  # only lines that Enter has ended

    def start_sim(self, *options, feed=False):
        """Starts zym-sim; with feed, it plays what feed_sim later writes."""
        args = [self.bins.sim] + list(options)
        if feed:
            args += ["--file", "-"]
        self.sim = Program(self, "sim", args, stdin=subprocess.PIPE if feed else subprocess.DEVNULL)
        first_line = wait_for("zym-sim to print its terminal",
                              lambda: self.sim.stdout().endswith("\n") and self.sim.stdout())
        self.slave = first_line.splitlines()[0].strip()
        return self.slave

    def feed_sim(self, data):
        self.sim.process.stdin.write(data)
        self.sim.process.stdin.close()

    def feed_sim_more(self, data):
        """Plays data and keeps the stream open for more."""
        self.sim.process.stdin.write(data)
        self.sim.process.stdin.flush()

    def start_zym(self, *args, env=None):
        environment = dict(self.env)
        environment.update(env or {})
        self.zym = Program(self, "zym-usb", [self.bins.zym] + list(args), env=environment)
        return self.zym

    def close(self):
        for program in reversed(self.programs):
            program.stop()
        self.stop_xvfb()

    def remove_files(self):
        shutil.rmtree(self.dir, ignore_errors=True)

    def logs(self):
        parts = ["=== files of %s in %s" % (self.name, self.dir)]
        for program in self.programs:
            parts.append("--- %s (rc %s)\n%s%s" % (program.name, program.process.poll(),
                                                     program.stdout(), program.stderr()))
        return "\n".join(parts)




def parse_ppm(data):
    """Width, height and rows of (r, g, b) of a binary PPM (P6, maxval 255)."""
    fields = []
    pos = 0
    while len(fields) < 4:
        while data[pos:pos + 1].isspace():
            pos += 1
        if data[pos:pos + 1] == b"#":
            pos = data.index(b"\n", pos) + 1
            continue
        end = pos
        while not data[end:end + 1].isspace():
            end += 1
        fields.append(data[pos:end])
        pos = end
    pos += 1
    check(fields[0] == b"P6" and fields[3] == b"255", "unexpected screenshot format")
    width, height = int(fields[1]), int(fields[2])
    rows = []
    for y in range(height):
        start = pos + y * width * 3
        row = data[start:start + width * 3]
        rows.append([tuple(row[i:i + 3]) for i in range(0, width * 3, 3)])
    return width, height, rows


def start_typing(bins, name, layout="us", pacing=True, locks=()):
    """zym-usb reading the simulated instrument, typing into the target; the
    readings follow once both windows are up (feed_sim)."""
    s = Session(bins, name, layout)
    s.start_sim("--hold", *(() if pacing else ("--no-pacing",)), feed=True)
    s.start_zym("--device", s.slave)
    s.zym_window = s.window("ZYM")
    for lock in locks:
        s.x("xdotool", "key", lock)
    s.start_target()
    return s


def wait_title(s, title, timeout=None):
    wait_for("the application title %r" % title,
             lambda: s.prop_text(s.zym_window, "WM_ICON_NAME") == title, timeout)


def no_keys_held(s, locked=0):
    # A line is in the target at its Enter's press; the release comes after.
    harness.settled(lambda: (lambda h, m, _: not h and m == locked)(*s.held_keys()))
    held, mods, locked_now = s.held_keys()
    check(not held and mods == locked,
          "keys left down on the X server: %s, modifiers 0x%02x" % (held, mods))
    check(locked_now == locked, "locks are 0x%02x, expected 0x%02x" % (locked_now, locked))
