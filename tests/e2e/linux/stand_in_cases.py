"""End-to-end cases on Linux, each on its own Xvfb: zym-usb on FTDI's
library, stood in for by the stand-in libftd2xx.so: readings through it, and
every failing status of every driver call as its box, exit code 1."""

import os

from harness import (DRIVER_CALLS, IO_ERROR, check, crlf, driver_error_text, expect_lines, reported,
                     wait_for, wait_lines)
from x_session import Session


START_UP_LOG = ['FT_OpenEx "ZYM / USB" 2', "FT_SetBaudRate 4800", "FT_SetDataCharacteristics 8 0 0",
                "FT_SetFlowControl 0 17 19", "FT_Purge 1", "FT_SetLatencyTimer 2",
                "FT_SetChars 13 1 0 0"]

def standin_env(s, name, **settings):
    env = {"ZYM_FTD2XX_LIBRARY": s.bins.standin, "ZYM_STANDIN_LOG": s.path(name + ".log")}
    env.update({"ZYM_STANDIN_" + k.upper(): v for k, v in settings.items()})
    return env

def read_log(s, name):
    with open(s.path(name + ".log")) as f:
        return [line.rstrip("\n") for line in f]

def failing_call_case(bins, index):
    call, prefix = DRIVER_CALLS[index]
    s = Session(bins, "ftd2xx-" + call)
    try:
        readings = s.path("readings")
        with open(readings, "wb") as f:
            f.write(b"1,23\r\n")
        for status in range(1, 8):
            name = "%s-%d" % (call, status)
            text = driver_error_text(prefix, status)
            s.start_zym(env=standin_env(s, name, fail="%s:%d" % (call, status), input=readings))
            wait_for("the error box", lambda: s.windows("Fehler"), 10)
            # A status without a box text: the box is empty, its line names the call.
            line = text or "%s: status %d" % (call, status)
            check(reported(s.zym, line), "status %d of %s: stderr %r, expected %r" %
                  (status, call, s.zym.stderr(), line))
            if index >= 5:
                s.window("ZYM")  # the reader thread failed while the window is up
            else:
                check(not s.windows("ZYM"), "the main window was shown")
            s.press_ok()
            check(s.zym.wait(5) == 1, "exit code %s" % s.zym.process.returncode)
            log = read_log(s, name)
            if index < 5:
                expect_lines(log, START_UP_LOG[:index + 1])
            else:
                expect_lines(log[:7], START_UP_LOG)
                # Queries, and the receive event armed at the first wait.
                check(all(l in ("FT_GetQueueStatus", "FT_SetEventNotification 1")
                          for l in log[7:-1]), "log: %s" % log)
                last = "FT_Read 6" if call == "FT_Read" else "FT_GetQueueStatus"
                check(log[-1] == last, "the last call was %r, expected %r" % (log[-1], last))
    finally:
        s.close()

def case_ftd2xx_library(bins):
    """Readings through FTDI's library: typed while the keyboard layout changes
    under the running program; then the end of the input as a pulled cable."""
    s = Session(bins, "ftd2xx-library")
    try:
        readings = s.path("readings")
        open(readings, "wb").close()
        s.start_zym(env=standin_env(s, "follow", input=readings))
        s.zym_window = s.window("ZYM")
        s.start_target()
        with open(readings, "ab") as f:
            f.write(crlf(["1,23", "4,56"]))
        expect_lines(wait_lines(s, 2, timeout=10), ["1,23", "4,56"])
        s.setxkbmap("fr")  # the digits need Shift from now on
        with open(readings, "ab") as f:
            f.write(crlf(["7,89", "0,12"]))
        expect_lines(wait_lines(s, 4, timeout=10), ["1,23", "4,56", "7,89", "0,12"])
        s.x(bins.target, "--close", str(s.zym_window))
        check(s.zym.wait(5) == 0, "exit code %s" % s.zym.process.returncode)
        log = read_log(s, "follow")
        expect_lines(log[:7], START_UP_LOG)

        s.setxkbmap("us")
        # Found by the loader, as an installed libftd2xx.so is.
        env = standin_env(s, "eof", input=readings, eof="io")
        del env["ZYM_FTD2XX_LIBRARY"]
        env["LD_LIBRARY_PATH"] = os.path.dirname(bins.standin)
        s.start_zym(env=env)
        s.zym_window = s.window("ZYM")
        wait_for("the error box", lambda: s.windows("Fehler"), 10)
        check(reported(s.zym, IO_ERROR), "stderr: " + s.zym.stderr())
        s.press_ok()
        check(s.zym.wait(5) == 1, "exit code %s" % s.zym.process.returncode)
        expect_lines(s.typed_lines()[4:], ["1,23", "4,56", "7,89", "0,12"])
    finally:
        s.close()


CASES = {"ftd2xx-fails-" + call: (lambda index: lambda bins: failing_call_case(bins, index))(i)
         for i, (call, _) in enumerate(DRIVER_CALLS)}
