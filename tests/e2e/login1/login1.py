"""The stand-in logind (zym-login1) of a session with a private system bus:
started on it, and asked what a user's tools and a desktop ask of logind."""

import os
import time

from harness import Program, bus_call, check, wait_for

SESSION_ID = "zym"
MANAGER = "/org/freedesktop/login1"
SESSION_INTERFACE = "org.freedesktop.login1.Session"


class Login1:
    """The user's one session, on the system bus at address."""

    def __init__(self, address, program, path):
        self.address = address
        self.program = program
        self.path = path
        self.id = SESSION_ID

    def _call(self, method, *args):
        return bus_call(self.address, "org.freedesktop.login1", self.path,
                        SESSION_INTERFACE + "." + method, *args)

    def _flag(self, name):
        reply = bus_call(self.address, "org.freedesktop.login1", self.path,
                         "org.freedesktop.DBus.Properties.Get", "string:" + SESSION_INTERFACE,
                         "string:" + name)
        return "boolean true" in reply

    def locked_hint(self):
        return self._flag("LockedHint")

    def set_locked_hint(self, locked):
        """What a screen locker tells logind when it locks or unlocks."""
        self._call("SetLockedHint", "boolean:" + ("true" if locked else "false"))

    def lock(self):
        """loginctl lock-session: asks the desktop to lock."""
        self._call("Lock")

    def unlock(self):
        """loginctl unlock-session: asks the desktop to unlock; returns the
        moment it asked, on the monotonic clock in nanoseconds."""
        when = time.monotonic_ns()
        self._call("Unlock")
        return when


def start(session, user=None):
    """Serves logind on the session's system bus (DBUS_SYSTEM_BUS_ADDRESS of
    its env; harness.start_bus makes one), with one session for user
    (default: the caller's)."""
    program = Program(session, "login1", [os.path.join(session.bins.bin_dir, "zym-login1"),
                                          "--session", SESSION_ID] +
                      (["--user", user] if user else []))
    ready = wait_for("logind to take its name",
                     lambda: program.stdout().startswith("ready ") and program.stdout())
    check(program.running(), "zym-login1 ended: " + program.stderr())
    return Login1(session.env["DBUS_SYSTEM_BUS_ADDRESS"], program, ready.split()[1])
