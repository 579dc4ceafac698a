"""gnome-shell itself, headless, for end-to-end cases: the buses of the
mutter cases (mutter_session.py), with a stand-in logind (the user's session,
for the lock screen) and GDM's manager (without which gnome-shell has no lock
screen) on the private system bus, GNOME's settings in a dconf of the
session's own, and the probe extension (probe/) through which a case sees
what a person at the screen sees. gnome-shell starts in its overview; the
session closes it, as a user does, before a case starts its windows."""

import json
import os
import re
import subprocess
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "mutter"))
sys.path.insert(0, os.path.join(HERE, "..", "login1"))
from harness import Failure, Program, check, wait_for  # noqa: E402
from login1_session import Login1  # noqa: E402
from mutter_session import MutterSession  # noqa: E402

PROBE_UUID = "zym-e2e-probe@zym-usb"
# What the probe's body (probe/probe.js) is put into: before GNOME 45 a
# script with imports.gi and init(), since then a module with an Extension.
PROBE_SCRIPT = ("const { Clutter, Gio, GLib, Shell } = imports.gi;\n"
                "const IBusManager = imports.misc.ibusManager;\nconst Main = imports.ui.main;\n",
                "\n/* exported init */\nfunction init() {\n    return new Probe();\n}\n")
PROBE_MODULE = ("import Clutter from 'gi://Clutter';\nimport Gio from 'gi://Gio';\n"
                "import GLib from 'gi://GLib';\nimport Shell from 'gi://Shell';\n"
                "import * as IBusManager from 'resource:///org/gnome/shell/misc/ibusManager.js';\n"
                "import * as Main from 'resource:///org/gnome/shell/ui/main.js';\n"
                "import {Extension} from 'resource:///org/gnome/shell/extensions/extension.js';\n",
                "\nexport default class ProbeExtension extends Extension {\n"
                "    enable() {\n        this._probe = new Probe();\n        this._probe.enable();\n"
                "    }\n\n    disable() {\n        this._probe.disable();\n"
                "        this._probe = null;\n    }\n}\n")
PROBE_PATH = "/org/zym/E2eProbe"
SHELL = "org.gnome.Shell"


def shell_version():
    """gnome-shell's major version: 43 on Debian 12, 48 on Debian 13."""
    out = subprocess.run(["gnome-shell", "--version"], capture_output=True, text=True).stdout
    return int(re.search(r"(\d+)\.", out).group(1))


def install_probe(folder):
    """The probe as an extension of the gnome-shell installed here."""
    version = shell_version()
    head, tail = PROBE_MODULE if version >= 45 else PROBE_SCRIPT
    os.makedirs(folder)
    with open(os.path.join(HERE, "probe", "probe.js")) as f:
        body = f.read()
    with open(os.path.join(folder, "extension.js"), "w") as f:
        f.write(head + "\n" + body + tail)
    with open(os.path.join(HERE, "probe", "metadata.json")) as f:
        metadata = json.load(f)
    metadata["shell-version"] = [str(version)]
    with open(os.path.join(folder, "metadata.json"), "w") as f:
        json.dump(metadata, f)


def variant_value(reply):
    """The value of a Properties.Get reply as dbus-send prints it: a list for
    an array of strings, else a bool, an int or a string."""
    body = reply.split("\n", 1)[1] if "\n" in reply else ""
    if "array [" in body:
        return re.findall(r'string "(.*)"', body)
    match = re.search(r"variant\s+(\w+)\s+(.*)", body)
    check(match, "no value in %r" % reply)
    kind, text = match.group(1), match.group(2).strip()
    if kind == "boolean":
        return text == "true"
    if kind == "string":
        return text[1:-1]
    return int(text)


class GnomeShellSession(MutterSession):
    """One gnome-shell, its buses and services, and everything a case starts
    on it. layouts are the input sources, in order ("us", "de:nodeadkeys")."""

    kind = "gnome-shell"

    def __init__(self, binaries, name, layouts=("us",)):
        self.layouts = list(layouts)
        super().__init__(binaries, name, self.layouts[0])
        # A loaded machine may keep gnome-shell's start-up from its bus for
        # many seconds: a question that goes unanswered is asked again.
        # Asked twice a second, not every 20 ms: gnome-shell ends its start-up
        # from an idle callback of low priority, which a question on the bus
        # at every turn of its loop keeps from running on a loaded machine.
        try:
            wait_for("the probe inside gnome-shell", self.probe_running, 60, interval=0.5)
            wait_for("gnome-shell to start up", lambda: self.probe("StartedUp", check_rc=False),
                     60, interval=0.5)
        except Failure as failure:
            raise Failure("%s\n%s" % (failure, self.mutter.stderr()[-2000:])) from None
        self.close_overview()

    def _start_services(self, layout):
        self.login1 = Login1(self, "wayland", self.env["DBUS_SYSTEM_BUS_ADDRESS"])
        self.display_manager = Program(
            self, "display-manager", [os.path.join(self.bins.bin_dir, "zym-display-manager")])
        wait_for("GDM's manager to take its name",
                 lambda: "ready" in self.display_manager.stdout())
        # Settings go to the dconf of the session's own configuration folder,
        # written by dconf's service on the session bus, as on a desktop.
        self.env.update(XDG_SESSION_ID=self.login1.id, XDG_SESSION_TYPE="wayland",
                        XDG_CURRENT_DESKTOP="GNOME", XDG_DATA_HOME=self.path("data"))
        install_probe(os.path.join(self.path("data"), "gnome-shell", "extensions", PROBE_UUID))
        # gnome-shell offers its lock screen only where logind keeps its
        # seats; a root of its own (Debian 13's) starts with an empty /run.
        os.makedirs("/run/systemd/seats", exist_ok=True)
        self.gsettings("set", "org.gnome.shell", "enabled-extensions", "['%s']" % PROBE_UUID)
        self.gsettings("set", "org.gnome.shell", "welcome-dialog-last-shown-version", "'999'")
        # No animations: every frame of them is drawn on the CPU the cases
        # share, and gnome-shell's start-up ends only with its own animation.
        self.gsettings("set", "org.gnome.desktop.interface", "enable-animations", "false")
        self.set_input_sources(self.layouts)

    def _start_compositor(self):
        return Program(self, "gnome-shell", [
            "gnome-shell", "--headless", "--wayland", "--no-x11", "--virtual-monitor", "1024x768",
            "--wayland-display", "wayland-zym"])

    # -- settings --------------------------------------------------------
    def gsettings(self, *args):
        result = subprocess.run(["gsettings"] + list(args), env=self.env, capture_output=True,
                                timeout=20)
        check(result.returncode == 0, "gsettings %s failed: %s"
              % (" ".join(args), result.stderr.decode(errors="replace")))
        return result.stdout.decode().strip()

    def set_input_sources(self, layouts):
        sources = ", ".join("('xkb', '%s')" % layout.replace(":", "+") for layout in layouts)
        self.gsettings("set", "org.gnome.desktop.input-sources", "sources", "[%s]" % sources)

    def current_input_source(self):
        """The layout GNOME has switched to (the first of the most recently
        used), as it names it."""
        mru = self.gsettings("get", "org.gnome.desktop.input-sources", "mru-sources")
        found = re.findall(r"\('xkb', '([^']*)'\)", mru)
        return found[0] if found else None

    # -- what the probe sees ---------------------------------------------
    def probe(self, name, check_rc=True):
        reply = self.bus_call(SHELL, PROBE_PATH, "org.freedesktop.DBus.Properties.Get",
                              "string:org.zym.E2eProbe", "string:" + name, check_rc=check_rc)
        return variant_value(reply) if reply is not None else None

    def probe_running(self):
        check(self.mutter.running(), "gnome-shell ended:\n" + self.mutter.stderr())
        reply = self.bus_call(SHELL, PROBE_PATH, "org.freedesktop.DBus.Introspectable.Introspect",
                              check_rc=False)
        return reply is not None and "org.zym.E2eProbe" in reply

    def shell_property(self, name):
        return variant_value(self.bus_call(SHELL, "/org/gnome/Shell",
                                           "org.freedesktop.DBus.Properties.Get",
                                           "string:org.gnome.Shell", "string:" + name))

    def close_overview(self):
        """Keys go to the overview's search while it is open (gnome-shell
        opens it as its start-up ends): closed as the Escape key closes it."""
        self.bus_call(SHELL, "/org/gnome/Shell", "org.freedesktop.DBus.Properties.Set",
                      "string:org.gnome.Shell", "string:OverviewActive", "variant:boolean:false")
        wait_for("the overview to close", lambda: not self.shell_property("OverviewActive"))

    def wait_window(self, title, focused=False, timeout=10):
        wait_for("a window %r%s" % (title, " with the focus" if focused else ""),
                 lambda: (self.probe("FocusWindow") == title if focused
                          else title in self.probe("Windows")), timeout)

    # -- the lock screen ---------------------------------------------------
    def lock(self):
        """Locks as the user does (Super+L, the menu): through GNOME's own
        org.gnome.ScreenSaver, which answers once the lock screen is shown."""
        self.bus_call("org.gnome.ScreenSaver", "/org/gnome/ScreenSaver",
                      "org.gnome.ScreenSaver.Lock")
        wait_for("the lock screen to inhibit remote access",
                 lambda: self.probe("RemoteAccessInhibited"))
        wait_for("gnome-shell to tell logind", self.login1.locked_hint)

    def unlock(self):
        """Unlocks as logind asks the desktop to (loginctl unlock-session),
        the way in without typing a password; returns the moment it asked, on
        the monotonic clock in nanoseconds."""
        when = self.login1.request_unlock()
        wait_for("the lock screen to go", lambda: not self.probe("Locked"))
        return when

    # -- a person's keys ---------------------------------------------------
    def press(self, *combos):
        """Presses each combination ("Super+space") as a user's keyboard does,
        through a remote-desktop session of its own."""
        result = subprocess.run([os.path.join(self.bins.bin_dir, "zym-mutter-key")] +
                                list(combos), env=self.env, capture_output=True, timeout=30)
        check(result.returncode == 0, "zym-mutter-key failed: " + result.stderr.decode())
