#!/usr/bin/env python3
"""End-to-end cases of zym-usb's mutter output, each under its own headless
mutter, typing into a native Wayland window, with no --keyboard and no
--layout: the output and the keymap are chosen by themselves.

    cases.py CASE --bin-dir DIR --sim ZYM_SIM    (cases.py --list)
"""

import argparse
import os
import random
import signal
import sys
import time

from mutter_harness import Binaries, MutterSession, check, wait_for
from harness import expect_lines, wait_lines
import harness


def crlf(values):
    return b"".join(v.encode("latin-1") + b"\r\n" for v in values)


def start_typing(bins, name, layout):
    s = MutterSession(bins, name, layout)
    s.start_sim("--hold", feed=True)
    s.start_zym("--device", s.slave)
    check("typing through mutter" in s.zym.stderr(),
          "not chosen by itself: %s" % s.zym.stderr())
    # zym-usb's window comes up after its start line; the target must be newer.
    time.sleep(1.0)
    s.start_target()
    return s


def no_keys_held(s):
    down, mods = s.key_state()
    check(not down and mods[0] == 0 and mods[1] == 0,
          "keys left down in the target: %s, modifiers %s" % (sorted(down), mods))


# As in the Wayland cases: on fr every digit needs Shift, on de + and - sit
# elsewhere than on us; the first character of the first reading counts too.
READINGS = ["1,23", "0,00", "4,56", "7,8", "9,", "-,5", "+,12", "3,+%"]


def layout_case(layout, name):
    def run(bins):
        s = start_typing(bins, "layout-" + layout, layout)
        check('by the keymap "%s"' % name in s.zym.stderr(),
              "not mutter's keymap: %s" % s.zym.stderr())
        s.feed_sim(crlf(READINGS))
        expect_lines(wait_lines(s, len(READINGS)), READINGS)
        no_keys_held(s)
    return run


def case_many(bins):
    """1,000 readings at the line's 4800 baud arrive, each once and in order."""
    seed = int(os.environ.get("ZYM_TEST_SEED", random.randrange(1 << 32)))
    print("seed %d" % seed)
    rng = random.Random(seed)
    values = ["%d,%02d" % (rng.randrange(10), rng.randrange(100)) for _ in range(1000)]
    s = start_typing(bins, "many", "de")
    s.feed_sim(crlf(values))
    expect_lines(wait_lines(s, len(values)), values)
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
    time.sleep(0.5)  # the target reads what mutter still had for it
    no_keys_held(s)
    for line in s.typed_lines():
        check(len(line) == 4 and line[1] == ",", "odd reading %r" % line)


def case_compositor_lost(bins):
    """When mutter goes away, zym-usb ends with exit code 1."""
    s = start_typing(bins, "lost", "us")
    s.feed_sim(crlf(["1,23"]))
    wait_lines(s, 1)
    s.target.stop()
    s.stop_mutter(signal.SIGKILL)
    rc = s.zym.wait(5)
    check(rc == 1, "exit code %s: %s" % (rc, s.zym.stderr()))


CASES = {
    "layout_us": layout_case("us", "English (US)"),
    "layout_de": layout_case("de", "German"),
    "layout_fr": layout_case("fr", "French"),
    "many": case_many,
    "end_while_typing": case_end_while_typing,
    "compositor_lost": case_compositor_lost,
}


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("case", nargs="?")
    parser.add_argument("--list", action="store_true")
    parser.add_argument("--bin-dir")
    parser.add_argument("--sim")
    parser.add_argument("--keep", action="store_true", help="keep the files of a passed case")
    args = parser.parse_args()
    if args.list:
        print("\n".join(CASES))
        return 0
    if args.case not in CASES:
        parser.error("unknown case %r" % args.case)
    bins = Binaries(args.bin_dir, sim=args.sim)
    return harness.run_case(lambda: CASES[args.case](bins), keep=args.keep)


if __name__ == "__main__":
    sys.exit(main())
