"""logind for a case: a private system bus of the session's own and the
stand-in zym-login1 on it, with one session whose LockedHint the case sets
as a desktop's lock screen makes logind do."""

import os
import subprocess

from harness import Program, wait_for


class Login1:
    def __init__(self, session, session_type="x11"):
        address = "unix:path=" + session.path("system.bus")
        # The session bus's configuration: it lets the stand-in take logind's name.
        Program(session, "dbus-system", ["dbus-daemon", "--nofork", "--session",
                                         "--address=" + address])
        wait_for("the system bus", lambda: os.path.exists(session.path("system.bus")))
        # What a program of the session needs to find this logind.
        self.env = {"DBUS_SYSTEM_BUS_ADDRESS": address}
        self.program = Program(session, "login1",
                               [os.path.join(session.bins.bin_dir, "zym-login1"),
                                "--type", session_type],
                               env=dict(session.env, **self.env), stdin=subprocess.PIPE)
        wait_for("logind to take its name", lambda: "ready" in self.program.stdout())
        self.announced = {"locked": 0, "unlocked": 0}

    def lock(self):
        return self._set("lock", "locked")

    def unlock(self):
        return self._set("unlock", "unlocked")

    def _set(self, command, announcement):
        """Returns, once the change is announced on the bus, the
        CLOCK_MONOTONIC time in ns just before the announcement."""
        self.announced[announcement] += 1
        self.program.process.stdin.write(command.encode() + b"\n")
        self.program.process.stdin.flush()

        def times():
            return [int(line.split()[1]) for line in self.program.stdout().splitlines()
                    if line.startswith(announcement + " ")]
        return wait_for("logind to announce " + announcement,
                        lambda: len(times()) >= self.announced[announcement] and
                        times()[self.announced[announcement] - 1])
