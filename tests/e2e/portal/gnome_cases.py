"""The portal output under gnome-shell 48 with xdg-desktop-portal and
GNOME's backend: the first start's dialog answered as a person answers it,
the next start with the kept token and no dialog, every character after
layout changes (each a new libei device), the user's stop."""

import os
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "gnome-shell"))
from gnome_shell_session import GnomeShellSession  # noqa: E402
from harness import Program, check, crlf, expect_lines, wait_for, wait_lines  # noqa: E402
from portal_session import install_entry, kept_token, start_portal  # noqa: E402
from sway_session import READINGS, EveryCharacter, no_keys_held  # noqa: E402

TARGET = "zym-wayland-target"
# A person's answer to GNOME's dialog, by its mnemonics (evdev codes): Alt+I
# turns "Allow Remote Interaction" on, which makes "Share" sensitive, and
# Alt+S presses it ("Remember This Selection" is on already).
ALLOW = ("56+23", "56+31")


def portal_session(bins, name, layouts=("us",)):
    s = GnomeShellSession(bins, name, layouts)
    install_entry(s, bins.zym)
    start_portal(s, "gnome")
    s.log_path = s.path("readings.csv")
    return s


def start_zym(s):
    """zym-usb on a line of its own, which plays once zym-usb has opened it:
    the first start waits for the dialog's answer before it opens the line."""
    s.start_sim("--hold", "--wait-open", feed=True)
    s.zym = Program(s, "zym-usb", [s.bins.zym, "--keyboard", "portal", "--device", s.slave,
                                   "--log", s.log_path], env=s.env)
    return s.zym


def typing(s):
    """Waits for zym-usb's start-up line, and for its window and then the
    target's to take the focus."""
    wait_for("zym-usb to say what it types through",
             lambda: "typing through" in s.zym.stderr() or not s.zym.running())
    check(s.zym.running(), "zym-usb ended:\n" + s.zym.stderr())
    check("typing through portal" in s.zym.stderr(), s.zym.stderr())
    s.wait_window("ZYM", focused=True)
    s.start_target()
    s.wait_window(TARGET, focused=True)


def new_windows(s, before):
    return [w for w in s.probe("Windows") if w not in before]


def answer_dialog(s, before):
    """The desktop's dialog, as a person sees it take the focus, answered
    as a person answers it."""
    dialog = wait_for("the desktop's dialog", lambda: new_windows(s, before), 30)
    s.wait_window(dialog[0], focused=True)
    s.press(*ALLOW)
    return dialog[0]


def restart_without_dialog(s):
    """zym-usb ended and started again: the kept token, no dialog."""
    s.zym.stop()
    s.sim.stop()
    s.target.stop()
    before = s.probe("Windows")
    start_zym(s)
    wait_for("zym-usb to say what it types through",
             lambda: "typing through" in s.zym.stderr() or not s.zym.running()
             or new_windows(s, before))
    check(not new_windows(s, before) or "typing through" in s.zym.stderr(),
          "a dialog at the start with the token: %r" % new_windows(s, before))
    typing(s)
    check(not [w for w in new_windows(s, before) if w not in ("ZYM", TARGET)],
          "a dialog at the start with the token: %r" % new_windows(s, before))


def every_character(s, layout, switch=True):
    """GNOME's only input source switched to layout: the desktop gives a new
    device with the new keymap, which the next readings are typed by."""
    told = s.zym.stderr().count("a new keyboard device")
    if switch:
        s.set_input_sources([layout])
        wait_for("zym-usb to be given the desktop's new device",
                 lambda: s.zym.stderr().count("a new keyboard device") > told)
    readings = EveryCharacter(s.bins, layout)
    done = len(s.typed_lines())
    s.feed_sim_more(readings.data())
    lines = wait_lines(s, done + len(readings.values))[done:]
    # Each typeable character arrives; what the layout lacks is left out
    # (said on standard error once a run, not once a layout).
    expect_lines(lines, readings.expected)


def send(s, values):
    s.feed_sim_more(crlf(values))


def case_asked_once(bins):
    """The first start shows the desktop's dialog, answered as a person
    answers it, and keeps the token (its owner's alone, never on standard
    error); the second start takes it without a dialog and types every
    character on us, de and fr, each layout a new device of the desktop's;
    the desktop's stop ends zym-usb with one line, exit 0. (The lock is
    lock_cases.py's.)"""
    s = portal_session(bins, "asked-once")
    before = s.probe("Windows")
    start_zym(s)
    answer_dialog(s, before)
    typing(s)
    s.feed_sim_more(crlf(READINGS))
    expect_lines(wait_lines(s, len(READINGS)), READINGS)
    token = kept_token(s)
    check(token not in s.zym.stderr(), "the restore token on standard error")

    restart_without_dialog(s)
    kept_token(s)  # the desktop may give the same one again
    every_character(s, "us", switch=False)
    for layout in ("de", "fr"):
        every_character(s, layout)
    no_keys_held(s)

    wait_for("the indicator to show zym-usb's session", lambda: s.probe("Sharing") >= 1)
    s.bus_call("org.gnome.Shell", "/org/zym/E2eProbe", "org.zym.E2eProbe.StopSharing")
    rc = s.zym.wait(10)
    check(rc == 0, "exit code %s: %s" % (rc, s.zym.stderr()))
    said = [line for line in s.zym.stderr().splitlines() if "stopped on the desktop" in line]
    check(len(said) == 1, "no one line saying why: %r" % s.zym.stderr())
    no_keys_held(s)
