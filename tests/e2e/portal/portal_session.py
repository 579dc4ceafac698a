"""The desktop portal on a case's session bus: xdg-desktop-portal with its
desktop's backend (GNOME's beside gnome-shell, KDE's beside KWin) started
as a desktop session starts them, once the compositor is up, and zym-usb's
menu entry installed under its application id, which the portal's registry
checks. The permission store is started by the bus when the portal asks."""

import glob
import os
import shutil
import stat
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, ".."))
from harness import Program, bus_call, check, wait_for  # noqa: E402

APP_ID = "io.github.zym_usb.ZymUsb"
PORTAL = "org.freedesktop.portal.Desktop"
DESKTOP_ENTRY = os.path.join(HERE, "..", "..", "..", "resources", "zym-usb.desktop.in")


def libexec(name):
    """A desktop service's program where Debian puts it."""
    for path in ["/usr/libexec/" + name] + glob.glob("/usr/lib/*/libexec/" + name):
        if os.path.exists(path):
            return path
    raise AssertionError("%s is not installed (scripts/install-deps debian13)" % name)


def install_entry(s, program):
    """zym-usb's menu entry in the session's own data folder, naming program."""
    folder = os.path.join(s.env.get("XDG_DATA_HOME", s.path("data")), "applications")
    os.makedirs(folder, exist_ok=True)
    with open(DESKTOP_ENTRY) as f:
        text = f.read().replace("@ZYM_EXEC@", program)
    with open(os.path.join(folder, APP_ID + ".desktop"), "w") as f:
        f.write(text)


def owner_pid(s, name):
    """The process that owns name on s's session bus; None for none."""
    reply = bus_call(s.env["DBUS_SESSION_BUS_ADDRESS"], "org.freedesktop.DBus",
                     "/org/freedesktop/DBus", "org.freedesktop.DBus.GetConnectionUnixProcessID",
                     "string:" + name, check_rc=False)
    return int(reply.split()[-1]) if reply and "uint32" in reply else None


def start_portal(s, backend):
    """xdg-desktop-portal and the backend (gnome, kde) on s's buses and
    compositor, each replacing one the bus may have started for the desktop
    meanwhile without the session's environment; returns once both own their
    names."""
    env = dict(s.env, GSK_RENDERER="cairo", GDK_BACKEND="wayland", NO_AT_BRIDGE="1",
               GTK_A11Y="none")
    for name, program in (("org.freedesktop.impl.portal.desktop." + backend,
                           "xdg-desktop-portal-" + backend),
                          (PORTAL, "xdg-desktop-portal")):
        # KDE's backend has no --replace: nothing starts it before.
        replace = ["--replace"] if program != "xdg-desktop-portal-kde" else []
        started = Program(s, program, [libexec(program)] + replace, env=env)
        wait_for("%s to own %s" % (program, name),
                 lambda: not started.running() or owner_pid(s, name) == started.process.pid, 30)
        check(started.running(), "%s ended:\n%s" % (program, started.stderr()))
        setattr(s, "portal" if name == PORTAL else "portal_backend", started)


def token_file(s):
    return os.path.join(s.dir, ".local", "state", "zym-usb", "portal-restore-token")


def kept_token(s):
    """The restore token zym-usb keeps, checked to be its owner's alone."""
    path = token_file(s)
    check(os.path.exists(path), "no restore token kept at %s" % path)
    mode = stat.S_IMODE(os.stat(path).st_mode)
    check(mode == 0o600, "the restore token's file has mode %o" % mode)
    with open(path) as f:
        return f.read().strip()


def forget_token(s):
    shutil.rmtree(os.path.dirname(token_file(s)), ignore_errors=True)
