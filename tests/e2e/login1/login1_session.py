"""logind for a case: the stand-in zym-login1 on the session's private
system bus (one of its own unless the session has one), with one session of
the user's. The case sets its LockedHint as a desktop's lock screen makes
logind do, or asks the desktop to lock and unlock as loginctl does."""

import os
import subprocess
import time

import harness
from harness import Program, bus_call, check, wait_for

SESSION_INTERFACE = "org.freedesktop.login1.Session"


class Login1:
    def __init__(self, session, session_type="x11", address=None):
        if address is None:
            address = harness.start_bus(session, "system")
        self.address = address
        # What a program of the session needs to find this logind.
        self.env = {"DBUS_SYSTEM_BUS_ADDRESS": address}
        self.program = Program(session, "login1",
                               [os.path.join(session.bins.bin_dir, "zym-login1"),
                                "--type", session_type],
                               env=dict(session.env, **self.env), stdin=subprocess.PIPE)
        ready = wait_for("logind to take its name",
                         lambda: self.program.stdout().startswith("ready ") and
                         self.program.stdout().endswith("\n") and self.program.stdout())
        check(self.program.running(), "zym-login1 ended: " + self.program.stderr())
        self.path = ready.split()[1]
        self.id = self.path.rsplit("/", 1)[1]
        self.waited = {"locked": 0, "unlocked": 0}  # announcements waited for by announcement()

    # -- the lock screen's side: LockedHint ----------------------------------
    def lock(self):
        return self._set("lock", True)

    def unlock(self):
        return self._set("unlock", False)

    def _set(self, command, locked):
        """Returns, once the change is announced on the bus, the
        CLOCK_MONOTONIC time in ns just before the announcement."""
        before = len(self.announcements())
        self.program.process.stdin.write(command.encode() + b"\n")
        self.program.process.stdin.flush()
        return self.wait_hint(locked, before)

    def wait_hint(self, locked, before=0):
        """Waits for LockedHint's change to locked to be announced after the
        first before announcements; returns its time (as _set)."""
        word = "locked" if locked else "unlocked"

        def announced():
            return [t for w, t in self.announcements()[before:] if w == word]
        return wait_for("logind to announce " + word, lambda: announced() and announced()[0])

    def announcement(self, word, timeout=10):
        """Waits for the next change of LockedHint to word ("locked" or
        "unlocked") that no earlier call waited for, whoever set it (a
        desktop's locker); returns its time (as _set)."""
        self.waited[word] += 1
        n = self.waited[word]

        def announced():
            times = [t for w, t in self.announcements() if w == word]
            return len(times) >= n and times[n - 1]
        return wait_for("logind to announce " + word, announced, timeout)

    def announcements(self):
        """Each change of LockedHint announced so far: (word, time)."""
        return [(line.split()[0], int(line.split()[1]))
                for line in self.program.stdout().splitlines()[1:] if len(line.split()) == 2]

    def locked_hint(self):
        reply = bus_call(self.address, "org.freedesktop.login1", self.path,
                         "org.freedesktop.DBus.Properties.Get", "string:" + SESSION_INTERFACE,
                         "string:LockedHint")
        return "boolean true" in reply

    # -- the user's side: loginctl lock-session, unlock-session ---------------
    def request_lock(self):
        """Asks the desktop to lock (the session's Lock signal)."""
        self._call("Lock")

    def request_unlock(self):
        """Asks the desktop to unlock (the session's Unlock signal), the way
        in without a password; returns the moment it asked, on the monotonic
        clock in nanoseconds."""
        when = time.monotonic_ns()
        self._call("Unlock")
        return when

    def unlock_session(self):
        """What `loginctl unlock-session` does: the manager's UnlockSession,
        which tells the session's locker to unlock. Returns, once the locker
        has cleared LockedHint, the time of that announcement."""
        bus_call(self.address, "org.freedesktop.login1", "/org/freedesktop/login1",
                 "org.freedesktop.login1.Manager.UnlockSession", "string:" + self.id)
        return self.announcement("unlocked")

    def _call(self, method, *args):
        return bus_call(self.address, "org.freedesktop.login1", self.path,
                        SESSION_INTERFACE + "." + method, *args)
