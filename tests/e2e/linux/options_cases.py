"""End-to-end cases on Linux, each on its own Xvfb: the options. The keys
typed after each value, the decimal point, the log of readings (its lines,
a program killed in the middle of a run, a file that cannot be opened), and
--reconnect with the pty instrument hanging up and coming back under the same
--device path and with the stand-in libftd2xx.so losing the cable."""

import os
import re
import signal
import time

from harness import CLOSE_BOUND_S, check, crlf, expect_lines, reported, wait_for, wait_lines
from x_session import Session, wait_title

# The local time of the log's lines, in the zone zym-usb is started with.
LOG_LINE = re.compile(r"^\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d\.\d{3}\+01:00;(\d,\d{0,2})$")
ZONE = {"TZ": "CET-1"}


def key_events(s):
    """The key symbols the target received, in order."""
    with open(s.events_path) as f:
        return [line.split()[1] for line in f if line.strip()]


def log_values(path):
    """The values of the log's lines; every line must be whole."""
    with open(path, "rb") as f:
        data = f.read().decode("ascii")
    check(data == "" or data.endswith("\n"), "the log ends inside a line: %r" % data[-60:])
    values = []
    for line in data.splitlines():
        match = LOG_LINE.match(line)
        check(match is not None, "not a whole log line: %r" % line)
        values.append(match.group(1))
    return values


def cpu_seconds(pid):
    """User and system time the process has used so far."""
    with open("/proc/%d/stat" % pid) as f:
        fields = f.read().rsplit(")", 1)[1].split()
    return (int(fields[11]) + int(fields[12])) / os.sysconf("SC_CLK_TCK")


def case_after_tab_and_decimal_point(bins):
    """--after "{TAB}" --decimal-point: each value with a point, then Tab, no
    Enter; the window shows the value as the instrument sent it."""
    s = Session(bins, "after-tab")
    try:
        s.start_sim("--hold", feed=True)
        s.start_zym("--device", s.slave, "--after", "{TAB}", "--decimal-point")
        s.zym_window = s.window("ZYM")
        s.start_target()
        s.feed_sim(crlf(["1,23", "4,5"]))
        wait_title(s, " 4,5 m/s")
        s.sync_target()
        check(s.typed() == "1.234.5", "typed %r" % s.typed())
        symbols = key_events(s)
        check(symbols == ["1", "period", "2", "3", "Tab", "4", "period", "5", "Tab"],
              "key events: %s" % symbols)
    finally:
        s.close()


def case_bad_key_string(bins):
    """A key string SendKeys would refuse: one line naming it, its box
    (startup_box_cases.py reads the boxes' texts), exit code 2 after OK, no
    main window."""
    s = Session(bins, "bad-key-string")
    try:
        for keys, problem in [("{TAB", 'a "{" without its "}"'),
                              ("{TABB}", "unknown key name {TABB}"),
                              ("{TAB x}", 'the repeat count "X" is not an integer')]:
            s.start_zym("--device", s.path("no-such-tty"), "--after", keys)
            s.press_ok()
            check(s.zym.wait(10) == 2, "exit code %s" % s.zym.process.returncode)
            line = 'zym-usb: --after "%s": %s' % (keys, problem)
            check(line in s.zym.stderr().splitlines(), "stderr: %r" % s.zym.stderr())
            check(not s.windows("ZYM"), "the main window was shown")
    finally:
        s.close()


def case_log(bins):
    """--log: one whole line per reading, the local time and the value as the
    panel shows it; appended, never truncated; whole lines only after a kill
    in the middle of a run; a full disk costs no reading; a file that cannot
    be opened is a box, exit 1."""
    s = Session(bins, "log")
    try:
        log = s.path("readings.csv")
        with open(log, "w") as f:
            f.write("2026-01-01T00:00:00.000+01:00;9,99\n")  # kept
        s.start_sim("--hold", feed=True)
        s.start_zym("--device", s.slave, "--log", log, "--decimal-point", env=ZONE)
        s.zym_window = s.window("ZYM")
        s.start_target()
        s.feed_sim(crlf(["1,2345", "12,3", "4,5", "6,78"]))
        wait_title(s, " 6,78 m/s")
        # The title comes before the keys: the lines are waited for.
        expect_lines(wait_lines(s, 3), ["1.23", "4.5", "6.78"])
        s.sync_target()
        expect_lines(s.typed_lines(), ["1.23", "4.5", "6.78"])
        expect_lines(log_values(log), ["9,99", "1,23", "4,5", "6,78"])
        s.zym.stop()

        # Killed while readings pour in: whatever is in the file is whole lines.
        killed = s.path("killed.csv")
        s.start_sim("--rate", "0", "--no-pacing", "--hold")
        s.start_zym("--device", s.slave, "--log", killed, env=ZONE)
        wait_for("readings in the log", lambda: os.path.exists(killed) and
                 os.path.getsize(killed) > 2000, 20)
        os.kill(s.zym.process.pid, signal.SIGKILL)
        s.zym.wait(5)
        check(len(log_values(killed)) > 50, "too few lines to tell")

        # A full disk: each reading is still typed, its line on standard error.
        s.start_sim("--hold", feed=True)
        s.start_zym("--device", s.slave, "--log", "/dev/full")
        s.zym_window = s.window("ZYM")
        s.x("xdotool", "windowfocus", "--sync", str(s.window("zym-e2e-target")))
        s.sync_target()  # after whatever the killed program typed of its last reading
        typed_before = len(s.typed())
        s.feed_sim(crlf(["7,77", "8,88"]))
        wait_title(s, " 8,88 m/s")
        s.sync_target()
        check(s.typed()[typed_before:] == "7,77\n8,88\n", "typed %r" % s.typed()[typed_before:])
        for value in ("7,77", "8,88"):
            line = ("zym-usb: --log /dev/full: the reading %s was not written: No space left on "
                    "device" % value)
            check(line in s.zym.stderr().splitlines(), "stderr: %r" % s.zym.stderr())
        s.zym.stop()

        # A folder that does not exist: the box names the file and why.
        missing = s.path("no-such-folder/readings.csv")
        s.start_zym("--device", s.slave, "--log", missing)
        wait_for("the error box", lambda: s.windows("Fehler"), 10)
        text = "Die Protokolldatei %s lässt sich nicht öffnen: No such file or directory" % missing
        check(reported(s.zym, text), "stderr: %r" % s.zym.stderr())
        check(not s.windows("ZYM"), "the main window was shown")
        s.press_ok()
        check(s.zym.wait(5) == 1, "exit code %s" % s.zym.process.returncode)
    finally:
        s.close()


def case_reconnect_pty(bins):
    """--reconnect on the tty: the instrument hangs up in the middle of a line
    and comes back as another pty under the same --device path; the cut line
    is dropped, every reading after the return arrives."""
    s = Session(bins, "reconnect-pty")
    try:
        link = s.path("ttyZYM")
        s.start_sim(feed=True)  # ends, and hangs up, once its input is played
        os.symlink(s.slave, link)
        s.start_zym("--device", link, "--reconnect")
        s.zym_window = s.window("ZYM")
        s.start_target()
        s.feed_sim(crlf(["1,23"]) + b"4,5")
        wait_title(s, " Kabel fehlt")
        check(s.zym.running(), "ended at the hang-up: " + s.zym.stderr())
        check(s.prop_text(s.zym_window, "WM_NAME") == "ZYM", "the caption changed")
        gone = [l for l in s.zym.stderr().splitlines() if "cable" in l]
        check(len(gone) == 1 and gone[0].startswith("zym-usb: the cable is gone (%s: " % link)
              and gone[0].endswith("; waiting for it (--reconnect)"), "stderr: %r" % gone)

        os.unlink(link)
        s.start_sim("--wait-open", "--hold", feed=True)
        os.symlink(s.slave, link)
        wait_title(s, "ZYM --> USB", timeout=5)
        # One line when it went, one when it is back; the looking in between says nothing.
        lines = [l for l in s.zym.stderr().splitlines() if "cable" in l]
        check(lines == gone + ["zym-usb: the cable is back; reading again"], "stderr: %r" % lines)
        s.feed_sim(crlf(["6,78", "9,01"]))
        wait_title(s, " 9,01 m/s")
        s.sync_target()
        expect_lines(s.typed_lines(), ["1,23", "6,78", "9,01"])
        s.x(bins.target, "--close", str(s.zym_window))
        check(s.zym.wait(CLOSE_BOUND_S) == 0, "exit code %s" % s.zym.process.returncode)
    finally:
        s.close()


def case_reconnect_library(bins):
    """--reconnect on FTDI's library (the stand-in): started without the cable
    the window shows "Kabel fehlt" and waits without spinning; the cable
    plugged in is found within a second and set up as at start; a line cut
    off by a pull is dropped; pulled again and the window closed while
    waiting: exit code 0 at once."""
    s = Session(bins, "reconnect-library")
    try:
        readings = s.path("readings")
        open(readings, "wb").close()
        unplugged = s.path("unplugged")
        open(unplugged, "w").close()
        standin_log = s.path("standin.log")
        env = {"ZYM_FTD2XX_LIBRARY": bins.standin, "ZYM_STANDIN_LOG": standin_log,
               "ZYM_STANDIN_INPUT": readings, "ZYM_STANDIN_UNPLUGGED": unplugged}
        s.start_zym("--reconnect", env=env)
        s.zym_window = s.window("ZYM")
        wait_title(s, " Kabel fehlt")
        s.start_target()

        # Ten seconds of waiting: the line's own idle, no spin.
        before = cpu_seconds(s.zym.process.pid)
        time.sleep(10)
        used = cpu_seconds(s.zym.process.pid) - before
        with open(standin_log) as f:
            opens = sum(1 for line in f if line.startswith("FT_OpenEx"))
        check(used < 0.2, "%.2f s of CPU time in 10 s of waiting" % used)
        check(opens >= 10, "the cable was looked for %d times in 10 s" % opens)

        os.unlink(unplugged)
        returned = time.monotonic()
        wait_title(s, "ZYM --> USB", timeout=5)
        check(time.monotonic() - returned < 1.5, "found %.1f s after its return" %
              (time.monotonic() - returned))
        with open(standin_log) as f:
            log = [line.rstrip("\n") for line in f]
        last_open = max(i for i, line in enumerate(log) if line.startswith("FT_OpenEx"))
        expect_lines(log[last_open:last_open + 5],
                     ['FT_OpenEx "ZYM / USB" 2', "FT_SetBaudRate 4800",
                      "FT_SetDataCharacteristics 8 0 0", "FT_SetFlowControl 0 17 19",
                      "FT_Purge 1"])
        with open(readings, "ab") as f:
            f.write(crlf(["1,23", "4,56"]))
        wait_title(s, " 4,56 m/s")

        with open(readings, "ab") as f:
            f.write(b"7,8")  # cut off by the pull
        wait_for("the cut line to be read", lambda: open(standin_log).read().endswith(
            "FT_Read 3\n") or "FT_Read 3\nFT_GetQueueStatus" in open(standin_log).read())
        open(unplugged, "w").close()
        wait_title(s, " Kabel fehlt")
        with open(readings, "ab") as f:
            f.write(b"9\r\n")  # its end, sent while the cable is out
        os.unlink(unplugged)
        wait_title(s, "ZYM --> USB", timeout=5)
        with open(readings, "ab") as f:
            f.write(crlf(["2,34"]))
        wait_title(s, " 2,34 m/s")
        open(unplugged, "w").close()
        wait_title(s, " Kabel fehlt")
        s.sync_target()
        expect_lines(s.typed_lines(), ["1,23", "4,56", "2,34"])
        s.x(bins.target, "--close", str(s.zym_window))
        check(s.zym.wait(CLOSE_BOUND_S) == 0, "exit code %s" % s.zym.process.returncode)
        check(not reported(s.zym, " - IO Fehler - USB-Kabel entfernt? -"), s.zym.stderr())
    finally:
        s.close()


def plug_fake_tty(s, sysfs, dev, slave):
    """The kernel's view of a plugged-in cable: sysfs's ttyUSB0 below a USB
    device whose product string is "ZYM / USB", and its device node (here the
    instrument's pty)."""
    device = os.path.join(sysfs, "devices", "usb1", "1-1")
    interface = os.path.join(device, "1-1:1.0")
    os.makedirs(interface, exist_ok=True)
    for name, text in (("idVendor", "0403\n"), ("product", "ZYM / USB\n")):
        with open(os.path.join(device, name), "w") as f:
            f.write(text)
    tty = os.path.join(sysfs, "class", "tty", "ttyUSB0")
    os.makedirs(tty)
    os.symlink(interface, os.path.join(tty, "device"))
    os.symlink(slave, os.path.join(dev, "ttyUSB0"))


def unplug_fake_tty(sysfs, dev):
    tty = os.path.join(sysfs, "class", "tty", "ttyUSB0")
    os.unlink(os.path.join(tty, "device"))
    os.rmdir(tty)
    os.unlink(os.path.join(dev, "ttyUSB0"))


def case_reconnect_tty_by_description(bins):
    """--reconnect on the tty found by its product string: unplugged (its
    sysfs entry gone, the line hung up), then another tty of that name
    appears; it is found by the look-up and read from the first reading."""
    s = Session(bins, "reconnect-tty-search")
    try:
        sysfs, dev = s.path("sys"), s.path("dev")
        os.makedirs(os.path.join(sysfs, "class", "tty"))
        os.makedirs(dev)
        roots = {"ZYM_SYSFS_ROOT": sysfs, "ZYM_DEV_ROOT": dev}
        s.start_sim(feed=True)
        plug_fake_tty(s, sysfs, dev, s.slave)
        s.start_zym("--reconnect", env=roots)
        s.zym_window = s.window("ZYM")
        s.start_target()
        s.feed_sim(crlf(["1,23"]))
        wait_title(s, " Kabel fehlt")
        unplug_fake_tty(sysfs, dev)

        s.start_sim("--wait-open", "--hold", feed=True)
        plug_fake_tty(s, sysfs, dev, s.slave)
        wait_title(s, "ZYM --> USB", timeout=5)
        s.feed_sim(crlf(["4,56"]))
        wait_title(s, " 4,56 m/s")
        s.sync_target()
        expect_lines(s.typed_lines(), ["1,23", "4,56"])
    finally:
        s.close()
