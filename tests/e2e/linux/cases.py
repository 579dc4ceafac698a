#!/usr/bin/env python3
"""End-to-end cases of zym-usb on Linux, each on its own Xvfb.

    cases.py CASE --bin-dir DIR --standin LIBFTD2XX    (cases.py --list)
"""

import argparse
import os
import signal
import subprocess
import sys
import time

from harness import (Binaries, Failure, Session, check, expect_lines, run_case, wait_for,
                     wait_lines)

IO_ERROR = " - IO Fehler - USB-Kabel entfernt? -"
NOT_FOUND = "ZYM --> USB Kabel nicht angeschlossen - Device Not Found...."


def reported(program, text):
    """The error box's text stood on standard error, alone or with the cause
    that the driver adds in parentheses."""
    return any(line == text or line.startswith(text + " (")
               for line in program.stderr().splitlines())


def crlf(values):
    return b"".join(v.encode("latin-1") + b"\r\n" for v in values)


def start_typing(bins, name, layout="us", pacing=True, locks=()):
    """zym-usb reading the simulated instrument, typing into the target; the
    readings follow once both windows are up (feed_sim)."""
    s = Session(bins, name, layout)
    s.start_sim("--hold", *(() if pacing else ("--no-pacing",)), feed=True)
    s.start_zym("--device", s.slave)
    s.zym_window = s.window("ZYM")
    for lock in locks:
        s.x("xdotool", "key", lock)
    s.start_target()
    return s


def wait_title(s, title, timeout=10):
    wait_for("the application title %r" % title,
             lambda: s.prop_text(s.zym_window, "WM_ICON_NAME") == title, timeout)


def no_keys_held(s, locked=0):
    held, mods, locked_now = s.held_keys()
    check(not held and mods == locked,
          "keys left down on the X server: %s, modifiers 0x%02x" % (held, mods))
    check(locked_now == locked, "locks are 0x%02x, expected 0x%02x" % (locked_now, locked))


def typing_speed(s):
    with open(s.events_path) as f:
        times = [int(line.split()[0]) for line in f if line.strip()]
    if len(times) > 1:
        seconds = (times[-1] - times[0]) / 1e9
        print("typing speed: %d key presses in %.2f s, %.0f keys/s" %
              (len(times), seconds, len(times) / seconds))


# -- cases -----------------------------------------------------------------

def case_readings(bins):
    """1,000 readings in bursts: each typed once, in order, with Enter."""
    values = []
    for i in range(1000):
        d, dd = i % 10, (i * 37) % 100
        shape = i % 7
        if shape == 0:
            values.append("%d,%d" % (d, dd % 10))  # 1,2
        elif shape == 1:
            values.append("%d," % d)  # 5,
        elif shape == 2:
            values.append("%d,%02d99" % (d, dd))  # 1,2345 -> 1,23
        else:
            values.append("%d,%02d" % (d, dd))
    data = b""
    for i, v in enumerate(values):
        raw = v.encode()
        if i % 11 == 0:
            data += raw[:2] + b"\n" + raw[2:] + b"\r"  # a line feed inside the line
        elif i % 5 == 0:
            data += raw + b"\r"  # carriage return alone
        else:
            data += raw + b"\r\n"
    expected = [v[:4] for v in values]
    s = start_typing(bins, "readings", pacing=False)
    try:
        s.feed_sim(data)
        expect_lines(wait_lines(s, len(expected), timeout=20), expected)
        wait_title(s, " %s m/s" % expected[-1])
        expect_lines(s.typed_lines(), expected)
        typing_speed(s)
        no_keys_held(s)
    finally:
        s.close()


def case_ignored(bins):
    """Lines that are not readings type nothing and change nothing."""
    lines = [b"1,23", b"12,3", b"-1,23", b"0.50", b"", b"5", b"1,\x012", b"2,\x003",
             b"\xff\xfe,", b"4,56", b",5", b"3;45", b"9,99"]
    s = start_typing(bins, "ignored")
    try:
        s.feed_sim(b"\r\n".join(lines) + b"\r\n")
        # Whatever an ignored line had typed would stand before the last reading.
        expect_lines(wait_lines(s, 3, timeout=10), ["1,23", "4,56", "9,99"])
        wait_title(s, " 9,99 m/s")
        check(s.typed() == "1,23\n4,56\n9,99\n", "typed more than the readings: %r" % s.typed())
    finally:
        s.close()


def case_syntax(bins):
    """Characters of the key-string syntax in a value are typed as themselves."""
    values = ["+,12", "^,34", "%,56", "{,78", "},90", "~,11", "(,22", "),33", "1,+^", "2,%{"]
    s = start_typing(bins, "syntax")
    try:
        s.feed_sim(crlf(values))
        expect_lines(wait_lines(s, len(values), timeout=10), values)
        no_keys_held(s)
    finally:
        s.close()


def case_untypeable(bins):
    """A character that the layout has no key for opens no box: it is typed
    through the Unicode input or, where the output cannot produce it, named on
    standard error; the rest of the reading and the next one arrive."""
    s = start_typing(bins, "untypeable")
    try:
        s.feed_sim(b"1,\xe92\r\n3,45\r\n")  # e-acute: not on a US keyboard
        lines = wait_lines(s, 2, timeout=10)
        check(lines[1] == "3,45", "the next reading: %r" % lines)
        check(lines[0] == "1,\u00e92" or
              (lines[0] == "1,2" and "0xE9" in s.zym.stderr()),
              "typed %r, stderr %r" % (lines[0], s.zym.stderr()))
        check(not s.windows("SendKeys"), "a SendKeys box is shown")
        no_keys_held(s)
    finally:
        s.close()


NO_CHARACTER = (0x81, 0x8D, 0x8F, 0x90, 0x9D)


def every_character_readings():
    """Readings that hold every printable ASCII character and every character
    of Windows-1252 above them, three to a reading, as bytes and as text."""
    chars = [chr(c) for c in range(0x20, 0x7F)]
    chars += [bytes([b]).decode("cp1252") for b in range(0x80, 0x100) if b not in NO_CHARACTER]
    while len(chars) % 3:
        chars.append("0")
    return [chars[i] + "," + chars[i + 1] + chars[i + 2] for i in range(0, len(chars), 3)]


def every_character_case(bins, layout):
    values = every_character_readings() + ["1,23"]
    s = start_typing(bins, "every-character-" + layout, layout=layout)
    try:
        s.feed_sim(b"".join(v.encode("cp1252") + b"\r\n" for v in values))
        lines = wait_lines(s, len(values), timeout=10)
        check(not s.windows("SendKeys"), "a SendKeys box is shown")
        wrong = sorted({c for got, want in zip(lines, values) if got != want
                        for c in want if c not in got})
        check(not wrong, "characters that did not arrive on %s: %s" % (layout, "".join(wrong)))
        expect_lines(lines, values)
        no_keys_held(s)
    finally:
        s.close()


def case_every_character_us(bins):
    every_character_case(bins, "us")


def case_every_character_de(bins):
    every_character_case(bins, "de")


def case_every_character_fr(bins):
    every_character_case(bins, "fr")


def layout_case(bins, layout, values, locks, locked):
    s = start_typing(bins, "layout-" + layout, layout=layout, locks=locks)
    try:
        s.feed_sim(crlf(values))
        expect_lines(wait_lines(s, len(values), timeout=10), values)
        no_keys_held(s, locked)
    finally:
        s.close()


DIGITS = ["0,12", "3,45", "6,78", "9,01", "5,5", "8,"]


def case_layout_us(bins):
    layout_case(bins, "us", DIGITS + ["1,+%"], (), 0)


def case_layout_de(bins):
    """de, with Caps Lock and Num Lock on: they change nothing and stay on."""
    layout_case(bins, "de", DIGITS + ["1,+%"], ("Caps_Lock", "Num_Lock"), 0x12)


def case_layout_fr(bins):
    """fr: the digits need Shift, ^ needs AltGr; Caps Lock on changes nothing."""
    layout_case(bins, "fr", DIGITS + ["1,+%", "2,^"], ("Caps_Lock",), 0x02)


def case_window(bins):
    """Caption, icon name, icon, size, place and panel of the window."""
    s = Session(bins, "window")
    try:
        s.start_sim("--hold", feed=True)
        s.start_zym("--device", s.slave)
        win = s.zym_window = s.window("ZYM")
        check(s.prop_text(win, "WM_NAME") == "ZYM", "WM_NAME: " + s.xprop(win, "WM_NAME"))
        check(s.prop_text(win, "_NET_WM_NAME") == "ZYM", s.xprop(win, "_NET_WM_NAME"))
        wait_title(s, "ZYM --> USB")
        check(s.prop_text(win, "_NET_WM_ICON_NAME") == "ZYM --> USB",
              s.xprop(win, "_NET_WM_ICON_NAME"))
        check("(16 x 16)" in s.xprop(win, "_NET_WM_ICON"), "no 16x16 icon")
        check('"zym-usb"' in s.xprop(win, "WM_CLASS"), s.xprop(win, "WM_CLASS"))
        # Xvfb has 96 dpi: the 152 x 48 client area of 120 dpi becomes 122 x 38.
        hints = s.xprop(win, "WM_NORMAL_HINTS")
        check("program specified maximum size: 122 by 38" in hints, hints)
        x, y, w, h = s.geometry(win)
        check((w, h) == (122, 38), "size %dx%d" % (w, h))
        check(abs(x + w / 2 - 512) <= 2 and abs(y + h / 2 - 384) <= 2,
              "not centred: %d,%d %dx%d" % (x, y, w, h))
        before = panel_state(s, (x, y, w, h), "before")
        # The hint shows on the panel although the window is not active.
        s.x("xdotool", "mousemove", str(x + w // 2), str(y + h // 2))
        pid = str(s.zym.process.pid)
        tip = wait_for("the hint", lambda: [t for t in s.x("xdotool", "search", "--onlyvisible",
                                                            "--pid", pid, check_rc=False).split()
                                            if int(t) != win], 5)
        check(s.geometry(int(tip[0]))[2] > 20, "the hint is empty")
        s.x("xdotool", "mousemove", "0", "0")
        wait_for("the hint to go", lambda: s.windows("ZYM") and len(s.x(
            "xdotool", "search", "--onlyvisible", "--pid", pid, check_rc=False).split()) == 1, 5)
        s.start_target()
        s.feed_sim(crlf(["1,23"]))
        expect_lines(wait_lines(s, 1, timeout=10), ["1,23"])
        wait_title(s, " 1,23 m/s")
        check(s.prop_text(win, "_NET_WM_ICON_NAME") == " 1,23 m/s",
              s.xprop(win, "_NET_WM_ICON_NAME"))
        check(s.prop_text(win, "WM_NAME") == "ZYM", "the caption changed")
        after = wait_for("the panel to show the reading",
                         lambda: (lambda p: p if p != before else None)(
                             panel_state(s, (x, y, w, h), "after")))
        check(after[1] > before[1], "the reading is not wider than \"USB o.k.\": %s %s" %
              (before, after))
    finally:
        s.close()


def panel_state(s, region, name):
    """Checks the panel's frame and returns where its text is drawn."""
    width, height, px = s.screenshot(s.path(name + ".png") if name else None, region)

    def dark(p):
        return sum(p) < 3 * 160

    def light(p):
        return sum(p) > 3 * 230

    w, h = width, height
    # Single border, then a raised bevel (light top-left, dark bottom-right),
    # then a lowered one (dark top-left, light bottom-right).
    check(dark(px[0][w // 2]) and dark(px[h // 2][0]), "no border")
    check(light(px[1][w // 2]) and light(px[h // 2][1]), "outer bevel not raised")
    check(dark(px[h - 2][w // 2]) and dark(px[h // 2][w - 2]), "outer bevel not raised")
    check(dark(px[2][w // 2]) and dark(px[h // 2][2]), "inner bevel not lowered")
    check(light(px[h - 3][w // 2]) and light(px[h // 2][w - 3]), "inner bevel not lowered")
    check(light(px[h // 2][4]), "panel ground is not the highlight colour")
    inks = [(xx, yy) for yy in range(4, h - 4) for xx in range(4, w - 4) if dark(px[yy][xx])]
    check(inks, "the panel shows no text")
    left, right = min(i[0] for i in inks), max(i[0] for i in inks)
    top, bottom = min(i[1] for i in inks), max(i[1] for i in inks)
    check(abs((left + right) / 2 - w / 2) <= 3, "text not centred: %d..%d of %d" % (left, right, w))
    check(abs((top + bottom) / 2 - h / 2) <= 4, "text not centred: %d..%d of %d" % (top, bottom, h))
    return (left, right - left, top, bottom - top, len(inks))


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
                 "cannot load the FTDI driver " + missing_library)]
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


# How soon a closed window ends the process: far below the time the readings
# still arriving take to type, far above what a busy machine needs.
CLOSE_BOUND_S = 3.0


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
    for wrong in (["--bogus"], ["--device"], ["--device", "a", "--device", "b"],
                  ["--keyboard", "xtest"], ["--keyboard"], ["--layout", ":nodeadkeys"]):
        rc, out, err = run(wrong, env)
        check(rc == 2 and err.startswith("zym-usb: ") and "Usage:" in err,
              "%s: %s %r" % (wrong, rc, err))
    rc, out, err = run(["--device", "/dev/null"], env)
    check(rc == 1 and "cannot open the X display" in err, "no display: %s %r" % (rc, err))


# -- the keyboard alone ------------------------------------------------------

# Written in their brace form; a bare "}" types itself through the layout.
SYNTAX = set("+^%~(){")


def keyboard_case(bins, layout, locks, locked):
    """Every character the layout can type arrives as itself, at whatever
    shift level and AltGr it needs; the named keys of the navigation block are
    not the keypad's; Caps Lock and Num Lock change nothing and stay as set."""
    s = Session(bins, "keyboard-" + layout, layout)
    try:
        for lock in locks:
            s.x("xdotool", "key", lock)
        s.start_target()
        scan = {}
        words = s.x(bins.typist, "--scan").split()
        for byte, result in zip(words[0::2], words[1::2]):
            scan[int(byte, 16)] = int(result, 16)
        typeable = [b for b, r in scan.items() if r != 0xFFFF and b != 0x7F]
        check(all(scan[ord(c)] != 0xFFFF for c in "0123456789,abcxyzABCXYZ"),
              "%s cannot type digits or letters: %s" % (layout, scan))
        # "{" goes as the fixed key 0xDB with Shift, which types it only on a US layout.
        chars = [b for b in typeable if not (b == ord("{") and layout != "us")]
        keys = b"".join(b"{%c}" % b if chr(b) in SYNTAX else bytes([b]) for b in chars) + b"~"
        expected = bytes(chars).decode("cp1252")
        nav = b"{HOME}{END}{LEFT}{RIGHT}{UP}{DOWN}{PGUP}{PGDN}{INS}"
        result = subprocess.run([bins.typist, keys, nav], env=s.env, capture_output=True,
                                timeout=60)
        check(result.returncode == 0, "typist: %s" % result.stderr.decode(errors="replace"))
        lines = wait_for("the typed line", lambda: s.typed_lines(), 10)
        got = lines[0]
        if got != expected:
            missing = [c for c in expected if c not in got]
            raise Failure("%s typed %r\nexpected %r\nmissing %r" % (layout, got, expected, missing))
        wanted = ["Home", "End", "Left", "Right", "Up", "Down", "Prior", "Next", "Insert"]
        wait_for("the navigation keys", lambda: event_keysyms(s)[-len(wanted):] == wanted, 5)
        no_keys_held(s, locked)
        print("%s: %d characters typed" % (layout, len(expected)))
    finally:
        s.close()


def unicode_case(bins, layout):
    """Every printable character of Windows-1252 typed through the keyboard's
    Unicode input: by the layout's own key where it has a plain one, else by a
    spare keycode bound to the character; all arrive, in order, and a plain
    reading after them too; nothing is left held or bound."""
    s = Session(bins, "unicode-" + layout, layout)
    try:
        s.start_target()
        chars = bytes(b for b in range(0x20, 0x100)
                      if b != 0x7F and b not in (0x81, 0x8D, 0x8F, 0x90, 0x9D))
        expected = chars.decode("cp1252")
        before = s.x("xkbcomp", "-xkb", s.env["DISPLAY"], "-")
        result = subprocess.run([bins.typist, "--unicode", chars], env=s.env,
                                capture_output=True, timeout=60)
        check(result.returncode == 0, "typist: %s" % result.stderr.decode(errors="replace"))
        result = subprocess.run([bins.typist, "1,23~"], env=s.env, capture_output=True,
                                timeout=60)
        check(result.returncode == 0, "typist: %s" % result.stderr.decode(errors="replace"))
        lines = wait_for("both lines", lambda: len(s.typed_lines()) >= 2 and s.typed_lines(), 10)
        if lines[0] != expected:
            missing = [c for c in expected if c not in lines[0]]
            raise Failure("%s typed %r\nexpected %r\nmissing %r"
                          % (layout, lines[0], expected, missing))
        check(lines[1] == "1,23", "the plain reading after them: %r" % lines[1])
        check(s.x("xkbcomp", "-xkb", s.env["DISPLAY"], "-") == before, "spare keycodes not given back")
        no_keys_held(s, 0)
    finally:
        s.close()


def case_keyboard_protocol_error(bins):
    """A request the X server refuses on the keyboard's own connection is one
    line on standard error, and the keys are typed after it."""
    s = Session(bins, "keyboard-protocol-error", "us")
    try:
        s.start_target()
        result = subprocess.run([bins.typist, "--protocol-error", "1,23~"], env=s.env,
                                capture_output=True, timeout=60)
        err = result.stderr.decode(errors="replace")
        check(result.returncode == 0, "typist: %s" % err)
        lines = [line for line in err.splitlines() if "refused a request" in line]
        check(len(lines) == 1 and "request 100.0, error 2" in lines[0], "stderr: %r" % err)
        check(wait_for("the line", lambda: s.typed_lines(), 10) == ["1,23"], "typed")
        no_keys_held(s, 0)
    finally:
        s.close()


def case_unicode_us(bins):
    unicode_case(bins, "us")


def case_unicode_de(bins):
    unicode_case(bins, "de")


def case_unicode_fr(bins):
    unicode_case(bins, "fr")


def event_keysyms(s):
    with open(s.events_path) as f:
        return [line.split()[1] for line in f if line.strip()]


def case_keyboard_us(bins):
    keyboard_case(bins, "us", ("Num_Lock",), 0x10)


def case_keyboard_de(bins):
    keyboard_case(bins, "de", ("Caps_Lock", "Num_Lock"), 0x12)


def case_keyboard_fr(bins):
    keyboard_case(bins, "fr", ("Caps_Lock",), 0x02)


# -- FTDI's library, stood in for --------------------------------------------

CALLS = [
    ("FT_OpenEx", "ZYM --> USB Kabel nicht angeschlossen"),
    ("FT_SetBaudRate", "FT_SetBaudRate"),
    ("FT_SetDataCharacteristics", "FT_SetDataCharacteristics"),
    ("FT_SetFlowControl", "FT_SetFlowControl"),
    ("FT_Purge", "FT_Purge RX"),
    ("FT_GetQueueStatus", "FT_GetQueueStatus"),
    ("FT_Read", "FT_Read"),
]
MESSAGES = {1: " - Invalid Handle...", 2: " - Device Not Found....", 3: " - Device Not Opened...",
            5: " - Insufficient Resources...", 6: " - Invalid Parameter ..."}
START_UP_LOG = ['FT_OpenEx "ZYM / USB" 2', "FT_SetBaudRate 4800", "FT_SetDataCharacteristics 8 0 0",
                "FT_SetFlowControl 0 17 19", "FT_Purge 1"]


def standin_env(s, name, **settings):
    env = {"ZYM_FTD2XX_LIBRARY": s.bins.standin, "ZYM_STANDIN_LOG": s.path(name + ".log")}
    env.update({"ZYM_STANDIN_" + k.upper(): v for k, v in settings.items()})
    return env


def read_log(s, name):
    with open(s.path(name + ".log")) as f:
        return [line.rstrip("\n") for line in f]


def failing_call_case(bins, index):
    call, prefix = CALLS[index]
    s = Session(bins, "ftd2xx-" + call)
    try:
        readings = s.path("readings")
        with open(readings, "wb") as f:
            f.write(b"1,23\r\n")
        for status in range(1, 8):
            name = "%s-%d" % (call, status)
            text = IO_ERROR if status == 4 else prefix + MESSAGES[status] if status in MESSAGES else ""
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
                expect_lines(log[:5], START_UP_LOG)
                # Queries, and the receive event armed at the first wait.
                check(all(l in ("FT_GetQueueStatus", "FT_SetEventNotification 1")
                          for l in log[5:-1]), "log: %s" % log)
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
        expect_lines(log[:5], START_UP_LOG)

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


CASES = {name[5:].replace("_", "-"): fn for name, fn in globals().items()
         if name.startswith("case_")}
for i, (call, _) in enumerate(CALLS):
    CASES["ftd2xx-fails-" + call] = (lambda index: lambda bins: failing_call_case(bins, index))(i)


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("case", nargs="?")
    parser.add_argument("--list", action="store_true")
    parser.add_argument("--bin-dir")
    parser.add_argument("--standin")
    parser.add_argument("--sim")
    args = parser.parse_args()
    if args.list or not args.case:
        print("\n".join(sorted(CASES)))
        return 0
    bins = Binaries(args.bin_dir, args.standin, args.sim)
    if run_case(lambda: CASES[args.case](bins)) != 0:
        return 1
    print("passed")
    return 0


if __name__ == "__main__":
    sys.exit(main())
