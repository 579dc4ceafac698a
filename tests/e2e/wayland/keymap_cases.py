"""End-to-end cases of the keymap zym-usb types by under a headless sway,
started the way a user starts it (no --layout): a seat with no keyboard, a
second start after the first zym-usb's virtual keyboard was the last one
used, and a layout switched while it runs."""

import os

from harness import Program, check, crlf, expect_lines, wait_for, wait_lines
from cases import READINGS, no_keys_held, start_typing
import sway_session
from sway_session import SwaySession


def case_no_seat_keyboard(bins):
    """A touch-screen lab PC: no keyboard in the seat, none used before.
    zym-usb types by the system's default layout of its own choice, names it,
    and every reading arrives exactly."""
    s = SwaySession(bins, "no-keyboard")
    # The target can be told of the focus only once the seat has a keyboard:
    # zym-usb's brings it. Its window's focus is sway's to say until then.
    s.typed_path = os.path.join(s.shared, "typed.txt")
    s.events_path = os.path.join(s.shared, "events.txt")
    s.target = Program(s, "target", s.as_user([
        bins.wayland_target, "--out", s.typed_path, "--events", s.events_path]), group=True)
    s.wait_window("zym-wayland-target", focused=True)
    s.start_sim("--hold", feed=True)
    s.start_zym("--device", s.slave, env={"XKB_DEFAULT_LAYOUT": "de"})
    s.wait_window("ZYM")
    s.wait_window("zym-wayland-target", focused=True)
    s.feed_sim(crlf(READINGS))
    expect_lines(wait_lines(s, len(READINGS)), READINGS)
    err = s.zym.stderr()
    check('by the keymap "German" (zym-usb\'s own' in err and "XKB_DEFAULT_LAYOUT" in err,
          "the keymap is not named: %s" % err)
    no_keys_held(s)


def case_second_start(bins):
    """zym-usb closed and started again with the mouse: the last keyboard the
    seat used is the first one's virtual keyboard, gone, and sway sends no
    keymap; the second types every reading exactly all the same."""
    s = start_typing(bins, "second-start", "fr")
    s.feed_sim(crlf(READINGS[:1]))
    expect_lines(wait_lines(s, 1), READINGS[:1])
    s.swaymsg('[title="^ZYM$"]', "kill")
    check(s.zym.wait(5) == 0, "the first did not end: %s" % s.zym.stderr())
    s.sim.stop()
    s.start_sim("--hold", feed=True)
    s.start_zym("--device", s.slave)
    s.wait_window("ZYM")
    s.focus_target()
    s.feed_sim(crlf(READINGS))
    expect_lines(wait_lines(s, 1 + len(READINGS)), READINGS[:1] + READINGS)
    no_keys_held(s)


def group(s):
    """The layout the target was last told of."""
    with open(s.events_path) as f:
        mods = [line.split() for line in f if line.split()[1:2] == ["mods"]]
    return int(mods[-1][5]) if mods else 0


def case_layout_switched(bins):
    """Two layouts configured, the second switched to while zym-usb runs and
    the line still plays (as Super+Space would), and later back: the
    readings after each switch arrive exactly, AltGr ones included."""
    saved = sway_session.SWAY_CONFIG
    sway_session.SWAY_CONFIG = saved + 'input type:keyboard xkb_layout "us,de"\n'
    try:
        s = start_typing(bins, "layout-switched", "us,de", sim_options=("--rate", "2"))
    finally:
        sway_session.SWAY_CONFIG = saved
    # Two readings a second: each switch comes while the line still plays.
    readings = (READINGS + sway_session.ALTGR_READINGS) * 3
    s.feed_sim(crlf(readings))
    wait_lines(s, 2)
    s.swaymsg("input", "type:keyboard", "xkb_switch_layout", "1")
    wait_for("the target to be told the second layout", lambda: group(s) == 1)
    switched_at = len(s.typed_lines())
    wait_lines(s, switched_at + len(sway_session.ALTGR_READINGS) + 2)
    s.swaymsg("input", "type:keyboard", "xkb_switch_layout", "0")
    wait_for("the target to be told the first layout", lambda: group(s) == 0)
    back_at = len(s.typed_lines())
    check(back_at < len(readings) - 4, "the switches came too late: %d, %d"
          % (switched_at, back_at))
    expect_lines(wait_lines(s, len(readings)), readings)
    no_keys_held(s)
