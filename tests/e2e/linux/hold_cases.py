"""End-to-end cases on Linux, each on its own Xvfb: readings that may not go
where the user means them wait. The screen locked (logind's LockedHint,
served by a stand-in on a private system bus) and zym-usb's own window with
the focus: nothing is typed meanwhile, everything in order after."""

import os
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "login1"))
from harness import check, crlf, expect_lines, wait_for, wait_lines  # noqa: E402
from login1_session import Login1  # noqa: E402
from x_session import Session, wait_title  # noqa: E402


def send(s, values):
    s.sim.process.stdin.write(crlf(values))
    s.sim.process.stdin.flush()


def said(s, line, count=1):
    wait_for("zym-usb to say %r" % line,
             lambda: s.zym.stderr().count(line) >= count or not s.zym.running())
    check(s.zym.running(), "zym-usb ended:\n" + s.zym.stderr())


def start(bins, name, login1=False):
    s = Session(bins, name)
    s.login1 = Login1(s) if login1 else None
    s.start_sim("--hold", "--no-pacing", feed=True)
    s.start_zym("--device", s.slave, env=s.login1.env if login1 else None)
    s.zym_window = s.window("ZYM")
    s.start_target()
    return s


def case_locked(bins):
    """Locked while readings arrive: none typed, the title counts them; all
    typed in order after the unlock, then new ones at once."""
    s = start(bins, "locked", login1=True)
    try:
        send(s, ["1,01", "1,02"])
        expect_lines(wait_lines(s, 2), ["1,01", "1,02"])
        s.login1.lock()
        said(s, "readings wait: the screen is locked")
        held = ["2,%02d" % i for i in range(30)]
        send(s, held)
        wait_title(s, " 30 Werte warten - Bildschirm gesperrt")
        s.sync_target()
        expect_lines(s.typed_lines(), ["1,01", "1,02"])
        check(s.typed() == "1,01\n1,02\n", "typed while locked: %r" % s.typed())
        s.login1.unlock()
        expect_lines(wait_lines(s, 32), ["1,01", "1,02"] + held)
        wait_title(s, " 2,29 m/s")
        send(s, ["3,33"])
        expect_lines(wait_lines(s, 33), ["1,01", "1,02"] + held + ["3,33"])
    finally:
        s.close()


def case_started_locked(bins):
    """Started while the screen is locked: the window shows, readings wait."""
    s = Session(bins, "started-locked")
    try:
        s.login1 = Login1(s)
        s.login1.lock()
        s.start_sim("--hold", "--no-pacing", feed=True)
        s.start_zym("--device", s.slave, env=s.login1.env)
        s.zym_window = s.window("ZYM")
        said(s, "readings wait: the screen is locked")
        s.start_target()
        send(s, ["4,56", "7,89"])
        wait_title(s, " 2 Werte warten - Bildschirm gesperrt")
        s.login1.unlock()
        expect_lines(wait_lines(s, 2), ["4,56", "7,89"])
    finally:
        s.close()


def case_own_window(bins):
    """A reading sent while zym-usb's window has the focus arrives in the
    target once the target has the focus, and zym-usb's window receives no
    key; it came up without taking the focus."""
    s = start(bins, "own-window")
    try:
        check(s.prop_text(s.zym_window, "_NET_WM_USER_TIME") == "0",
              "_NET_WM_USER_TIME: " + s.xprop(s.zym_window, "_NET_WM_USER_TIME"))
        # zym-usb asks the X server before each reading: once the focus is
        # there, the readings wait, whether Qt has heard of it yet or not.
        s.x("xdotool", "windowfocus", "--sync", str(s.zym_window))
        send(s, ["5,55", "6,66"])
        wait_title(s, " 2 Werte warten - ZYM-Fenster aktiv")
        said(s, "readings wait: zym-usb's own window has the focus")
        target = s.window("zym-e2e-target")
        s.x("xdotool", "windowfocus", "--sync", str(target))
        expect_lines(wait_lines(s, 2), ["5,55", "6,66"])
        wait_title(s, " 6,66 m/s")
    finally:
        s.close()
