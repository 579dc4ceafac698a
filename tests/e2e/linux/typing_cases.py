"""End-to-end cases on Linux, each on its own Xvfb: typing and keyboard
layouts. Readings from the simulated instrument arrive in the target window,
each once, exactly, with Enter; the keyboard output alone types every
character a layout has, and every other one through its Unicode input."""

import subprocess

from harness import (NO_CHARACTER, Failure, check, crlf, every_character_readings, expect_lines,
                     wait_for, wait_lines)
from x_session import Session, no_keys_held, start_typing, wait_title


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
                      if b != 0x7F and b not in NO_CHARACTER)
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
