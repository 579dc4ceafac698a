"""logind for a case: a private system bus of the session's own and the
stand-in zym-login1 on it, with one session whose LockedHint the case sets
as a desktop's lock screen makes logind do."""

import os
import subprocess

from harness import Program, check, wait_for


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

    def unlock_session(self):
        """What `loginctl unlock-session` does: logind tells the session's
        screen locker to unlock. Returns, once the locker has cleared
        LockedHint, the time of that announcement (as announcement())."""
        self._manager("UnlockSession")
        return self.announcement("unlocked")

    def _manager(self, method):
        result = subprocess.run(["dbus-send", "--system", "--print-reply",
                                 "--dest=org.freedesktop.login1", "/org/freedesktop/login1",
                                 "org.freedesktop.login1.Manager." + method, "string:c1"],
                                env=dict(os.environ, **self.env), capture_output=True,
                                text=True, timeout=20)
        check(result.returncode == 0, "%s failed: %s" % (method, result.stderr))

    def _set(self, command, announcement):
        self.program.process.stdin.write(command.encode() + b"\n")
        self.program.process.stdin.flush()
        return self.announcement(announcement)

    def announcement(self, announcement, timeout=10):
        """Waits for the next change of LockedHint to locked or unlocked,
        whoever set it, and returns the CLOCK_MONOTONIC time in ns just
        before it was announced on the bus."""
        self.announced[announcement] += 1

        def times():
            return [int(line.split()[1]) for line in self.program.stdout().splitlines()
                    if line.startswith(announcement + " ")]
        return wait_for("logind to announce " + announcement,
                        lambda: len(times()) >= self.announced[announcement] and
                        times()[self.announced[announcement] - 1], timeout)
