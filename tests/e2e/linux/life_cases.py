"""End-to-end cases on Linux, each on its own Xvfb: the program's life.
How it starts (the command line, no device), and every way it ends: the
cable pulled, the window closed while typing, a signal, the X server gone."""

import os
import signal
import subprocess
import time

from harness import (CLOSE_BOUND_S, IO_ERROR, NOT_FOUND, check, crlf, expect_lines, reported,
                     wait_for)
from x_session import Session, no_keys_held


def case_cable_pulled(bins):
    """The cable pulled: the box's text on standard error, exit code 1 after OK."""
    s = Session(bins, "cable-pulled")
    try:
        s.start_sim("--pull-after", "3", feed=True)
        s.start_zym("--device", s.slave)
        s.zym_window = s.window("ZYM")
        s.start_target()
        s.feed_sim(crlf(["1,11", "2,22", "3,33", "4,44", "5,55"]))
        wait_for("the error box", lambda: s.windows("Fehler"), 10)
        check(reported(s.zym, IO_ERROR), "stderr: " + s.zym.stderr())
        expect_lines(s.typed_lines(), ["1,11", "2,22", "3,33"])
        check(s.zym.running(), "ended before the box was closed")
        s.press_ok()
        check(s.zym.wait(5) == 1, "exit code %s" % s.zym.process.returncode)
        no_keys_held(s)

        # The window closed while the box is open: still exit code 1.
        s.start_sim("--pull-after", "1", feed=True)
        s.start_zym("--device", s.slave)
        win = s.window("ZYM")
        s.feed_sim(crlf(["6,66", "7,77"]))
        wait_for("the error box", lambda: s.windows("Fehler"), 10)
        s.x(bins.target, "--close", str(win))
        if wait_for_exit(s.zym, 1) is None:
            s.press_ok()
        check(s.zym.wait(5) == 1, "exit code %s" % s.zym.process.returncode)
    finally:
        s.close()

def wait_for_exit(program, seconds):
    try:
        return program.process.wait(seconds)
    except subprocess.TimeoutExpired:
        return None

def case_no_device(bins):
    """No such device: the not-found box without the window, exit code 1; the
    same for a named FTDI library that cannot be loaded."""
    s = Session(bins, "no-device")
    try:
        empty = s.path("sysfs")
        os.mkdir(empty)
        missing_library = s.path("no-libftd2xx.so")
        runs = [(["--device", s.path("no-such-tty")], {}, NOT_FOUND),
                ([], {"ZYM_SYSFS_ROOT": empty, "ZYM_DEV_ROOT": empty}, NOT_FOUND),
                ([], {"ZYM_FTD2XX_LIBRARY": missing_library},
                 "FTDI-Treiber %s nicht ladbar: " % missing_library)]
        for args, env, text in runs:
            s.start_zym(*args, env=env)
            wait_for("the error box", lambda: s.windows("Fehler"), 10)
            check(any(line.startswith(text) for line in s.zym.stderr().splitlines()),
                  "stderr: %r, expected %r" % (s.zym.stderr(), text))
            check(not s.windows("ZYM"), "the main window was shown")
            s.press_ok()
            check(s.zym.wait(5) == 1, "exit code %s" % s.zym.process.returncode)
    finally:
        s.close()

def case_close_while_typing(bins):
    """Closing the window while readings arrive ends the process at once, with
    exit code 0 and no key left down."""
    s = Session(bins, "close")
    try:
        # The readings start at once: the target has the focus before them.
        s.start_target()
        s.start_sim("--rate", "0")
        s.start_zym("--device", s.slave)
        win = s.window("ZYM")
        wait_for("readings to arrive", lambda: len(s.typed_lines()) >= 20, 15)
        start = time.monotonic()
        s.x(bins.target, "--close", str(win))
        rc = s.zym.wait(5)
        elapsed = time.monotonic() - start
        check(rc == 0, "exit code %s: %s" % (rc, s.zym.stderr()))
        # At once: not after the readings still on the line are typed (seconds
        # of them), with room for a machine busy with other builds.
        check(elapsed < CLOSE_BOUND_S, "took %.2f s to end" % elapsed)
        no_keys_held(s)
        s.sync_target()
        check(s.typed().endswith("\n"), "a reading was cut short: %r" % s.typed()[-20:])
        for line in s.typed_lines():
            check(len(line) == 4 and line[1] == ",", "odd reading %r" % line)
    finally:
        s.close()

def case_signals(bins):
    """SIGTERM, SIGINT or SIGHUP while typing (on fr, where every digit needs
    Shift) ends the program as that signal does, with no key left down."""
    s = Session(bins, "signals", "fr")
    try:
        s.start_target()
        for sig in (signal.SIGTERM, signal.SIGINT, signal.SIGHUP) * 2:
            s.start_sim("--rate", "0", "--no-pacing")
            s.start_zym("--device", s.slave)
            seen = len(s.typed_lines())
            wait_for("readings to arrive", lambda: len(s.typed_lines()) >= seen + 50, 15)
            s.zym.process.send_signal(sig)
            rc = s.zym.wait(5)
            check(rc == -sig, "ended with %s after %s" % (rc, sig.name))
            no_keys_held(s)
            s.sim.stop()
    finally:
        s.close()

def case_x_server_gone(bins):
    """The X server going away ends the program with a clear line, exit code 1."""
    s = Session(bins, "x-gone")
    try:
        s.start_target()
        s.start_sim("--rate", "20")
        s.start_zym("--device", s.slave)
        s.window("ZYM")
        wait_for("readings to arrive", lambda: len(s.typed_lines()) >= 3, 15)
        s.xvfb.kill()
        rc = s.zym.wait(5)
        check(rc == 1, "exit code %s" % rc)
        check("connection to the X server" in s.zym.stderr(), "stderr: " + s.zym.stderr())
    finally:
        s.close()

def case_command_line(bins):
    """--help, --version, a wrong argument, and no X display to type into."""
    def run(args, env):
        result = subprocess.run([bins.zym] + args, env=env, capture_output=True, timeout=20)
        return result.returncode, result.stdout.decode(), result.stderr.decode()

    env = {k: v for k, v in os.environ.items() if k != "DISPLAY"}
    rc, out, err = run(["--help"], env)
    check(rc == 0 and "--device PATH" in out and "dialout" in out, "--help: %s %r" % (rc, out))
    check(all(name in out for name in ("--keyboard OUTPUT", "x11", "uinput", "wayland",
                                        "--layout LAYOUT[:VARIANT]")),
          "--help lists the outputs: %r" % out)
    rc, out, err = run(["--version"], env)
    check(rc == 0 and out == "zym-usb 1.0.0\n", "--version: %s %r" % (rc, out))
    # One line and the pointer to --help, not the whole usage; then, without
    # a display, why no box follows.
    for wrong in (["--bogus"], ["--device"], ["--device", "a", "--device", "b"],
                  ["--keyboard", "xtest"], ["--keyboard"], ["--layout", ":nodeadkeys"]):
        rc, out, err = run(wrong, env)
        lines = err.splitlines()
        check(rc == 2 and len(lines) == 3 and lines[0].startswith("zym-usb: ") and
              lines[1] == "zym-usb --help lists the options." and "Usage:" not in err,
              "%s: %s %r" % (wrong, rc, err))
    rc, out, err = run(["--device", "/dev/null"], env)
    check(rc == 1 and "cannot open the X display" in err, "no display: %s %r" % (rc, err))
