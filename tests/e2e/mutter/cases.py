"""End-to-end cases of zym-usb's mutter output, each under its own headless
mutter, typing into a native Wayland window, with no --keyboard and no
--layout: the output and the keymap are chosen by themselves."""

import signal

import compositor_cases
from harness import check, crlf, expect_lines, wait_for, wait_lines
from mutter_session import MutterSession
from sway_session import READINGS, every_character_case, no_keys_held


def start_typing(bins, name, layout, sim_options=(), read_every_ms=None):
    s = MutterSession(bins, name, layout)
    s.start_sim("--hold", *sim_options, feed=True)
    s.start_zym_drawn("--device", s.slave)
    check("typing through mutter" in s.zym.stderr(),
          "not chosen by itself: %s" % s.zym.stderr())
    s.start_target(read_every_ms=read_every_ms)
    return s


def keys_released(s):
    down, mods = s.key_state()
    return not down and mods[0] == 0 and mods[1] == 0


def layout_case(bins, layout, name):
    s = start_typing(bins, "layout-" + layout, layout)
    check('by the keymap "%s"' % name in s.zym.stderr(),
          "not mutter's keymap: %s" % s.zym.stderr())
    s.feed_sim(crlf(READINGS))
    expect_lines(wait_lines(s, len(READINGS)), READINGS)
    no_keys_held(s)


def case_end_while_typing(bins):
    """Ended while readings arrive (here by SIGTERM, as a logout ends it:
    plain mutter has no way to close another client's window), zym-usb lets
    go of every key before it goes."""
    s = start_typing(bins, "end", "fr")
    s.feed_sim(crlf(["%d,%02d" % (i % 10, i % 100) for i in range(2000)]))
    wait_for("readings to arrive", lambda: len(s.typed_lines()) >= 20, 15)
    s.zym.process.send_signal(signal.SIGTERM)
    rc = s.zym.wait(5)
    check(rc == -signal.SIGTERM, "exit %s: %s" % (rc, s.zym.stderr()))
    # The target reads what mutter still had for it: every release, in time.
    wait_for("the target to be told every release", lambda: keys_released(s))
    no_keys_held(s)
    for line in s.typed_lines():
        check(len(line) == 4 and line[1] == ",", "odd reading %r" % line)


def every_character(layout):
    return lambda bins: every_character_case(
        start_typing(bins, "every-character-" + layout, layout), bins, layout)


CASES = {
    "layout-us": lambda bins: layout_case(bins, "us", "English (US)"),
    "layout-de": lambda bins: layout_case(bins, "de", "German"),
    "layout-fr": lambda bins: layout_case(bins, "fr", "French"),
}
CASES.update({"every-character-" + layout: every_character(layout) for layout in ("us", "de", "fr")})
# Plain mutter has no way to close another client's window: end-while-typing
# ends zym-usb by SIGTERM instead.
CASES.update(compositor_cases.cases(start_typing, closes_windows=False))
