"""End-to-end cases of zym-usb's mutter output, each under its own headless
mutter, typing into a native Wayland window, with no --keyboard and no
--layout: the output and the keymap are chosen by themselves."""

import random
import signal

from harness import (check, check_end_with_compositor_frozen, crlf, expect_lines, wait_for,
                     wait_lines)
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


def case_many(bins, seed):
    """1,000 readings at the line's 4800 baud arrive, each once and in order."""
    rng = random.Random(seed)
    values = ["%d,%02d" % (rng.randrange(10), rng.randrange(100)) for _ in range(1000)]
    s = start_typing(bins, "many", "de")
    s.feed_sim(crlf(values))
    expect_lines(wait_lines(s, len(values)), values)
    no_keys_held(s)


def case_burst_into_a_busy_window(bins):
    """1,000 readings sent back to back, into a window that reads its events
    once a frame: mutter passes on no more than the window takes, and does
    not drop it."""
    values = ["%d,%02d" % (i % 10, i % 100) for i in range(1000)]
    s = start_typing(bins, "burst", "us", ("--no-pacing",), read_every_ms=16)
    s.feed_sim(crlf(values))
    expect_lines(wait_lines(s, len(values)), values)
    check(s.target.running(), "the window was dropped: %s" % s.target.stderr())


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



def frozen_typing(bins, name):
    """zym-usb typing into the target and the compositor's process (also for
    bench/frozen-compositor)."""
    s = start_typing(bins, name, "fr")
    return s, s.mutter.process.pid


def case_end_with_compositor_frozen(bins):
    """SIGTERM while mutter is stopped (SIGSTOP) in the middle of typing: zym-usb
    waits for it no longer than its deadline and ends as the signal asks."""
    check_end_with_compositor_frozen(*frozen_typing(bins, "frozen"))


def case_compositor_lost(bins):
    """When mutter goes away, zym-usb ends with exit code 1."""
    s = start_typing(bins, "lost", "us")
    s.feed_sim(crlf(["1,23"]))
    wait_lines(s, 1)
    s.target.stop()
    s.stop_mutter(signal.SIGKILL)
    rc = s.zym.wait(5)
    check(rc == 1, "exit code %s: %s" % (rc, s.zym.stderr()))


def every_character(layout):
    return lambda bins: every_character_case(
        start_typing(bins, "every-character-" + layout, layout), bins, layout)


CASES = {
    "layout-us": lambda bins: layout_case(bins, "us", "English (US)"),
    "layout-de": lambda bins: layout_case(bins, "de", "German"),
    "layout-fr": lambda bins: layout_case(bins, "fr", "French"),
}
CASES.update({"every-character-" + layout: every_character(layout) for layout in ("us", "de", "fr")})
