"""End-to-end cases on Linux, each on its own Xvfb: characters that the layout
has no key for, typed on spare key codes that zym-usb binds for them, arrive
as themselves in every kind of X client: one that reads its keys with Xlib's
XLookupString alone and fetches a changed keymap lazily, and a GTK 3 text
view. The readings bind fresh key codes one right after the other, and more
characters come than there are spare key codes, so bindings are changed again
while the target may still be reading earlier keys."""

import os

from harness import (NO_CHARACTER, Program, check, cycling_readings, expect_lines, wait_for,
                     wait_lines)
from x_session import Session, no_keys_held

GTK_TARGET = os.path.join(os.path.dirname(os.path.abspath(__file__)), "gtk_target",
                          "zym_gtk_target.py")
# PyGObject comes with Debian's own Python, whichever one runs the cases.
SYSTEM_PYTHON = "/usr/bin/python3"

# Two characters that no key of the US layout gives, bound one right after the
# other: the second went missing in a target that reads its keys with
# XLookupString.
TWO_FRESH = ["1,23", "1,\u00e4\u00b0", "4,56"]


def off_layout_characters(s):
    """The characters of Windows-1252 above ASCII that the session's layout
    gives by no plain key (with at most Shift), as the keyboard backend
    answers: each goes through a spare key code."""
    words = s.x(s.bins.typist, "--scan").split()
    chars = []
    for byte, scan in zip(words[0::2], words[1::2]):
        b = int(byte, 16)
        if b >= 0x80 and b not in NO_CHARACTER and (scan == "ffff" or int(scan, 16) >> 8 > 1):
            chars.append(bytes([b]).decode("cp1252"))
    return chars


def start_gtk_target(s):
    s.typed_path = s.path("typed.txt")
    ready = s.path("target.ready")
    s.target = Program(s, "gtk-target", [SYSTEM_PYTHON, GTK_TARGET, "--out", s.typed_path,
                                         "--ready", ready])
    window = s.window("zym-gtk-target")
    s.x(s.bins.target, "--focus", str(window))
    wait_for("the GTK target to take the focus", lambda: os.path.exists(ready))
    with open(s.typed_path, "w"):
        pass


def spare_key_case(bins, layout, target, rounds):
    s = Session(bins, "spare-keys-%s-%s" % (target, layout), layout)
    try:
        s.start_sim("--hold", feed=True)
        s.start_zym("--device", s.slave)
        s.zym_window = s.window("ZYM")
        if target == "gtk":
            start_gtk_target(s)
        else:
            s.start_target(plain=True)
        values = TWO_FRESH + cycling_readings(off_layout_characters(s), rounds) + ["9,99"]
        s.feed_sim(b"".join(v.encode("cp1252") + b"\r\n" for v in values))
        lines = wait_lines(s, len(values), timeout=30)
        wrong = [(got, want) for got, want in zip(lines, values) if got != want]
        check(not wrong, "%d of %d readings arrived wrong on %s, the first: %s"
              % (len(wrong), len(values), layout, wrong[:5]))
        expect_lines(lines, values)
        no_keys_held(s)
        print("%s, %s: %d readings, every character exact" % (target, layout, len(values)))
    finally:
        s.close()


def case_spare_keys_xlib_us(bins):
    spare_key_case(bins, "us", "xlib", 3)


def case_spare_keys_xlib_de(bins):
    spare_key_case(bins, "de", "xlib", 3)


def case_spare_keys_gtk_us(bins):
    spare_key_case(bins, "us", "gtk", 2)


def case_spare_keys_gtk_de(bins):
    spare_key_case(bins, "de", "gtk", 2)
