#!/usr/bin/env python3
"""Rough figures of the real program under Xvfb (not a test):

  - latency: from the carriage return of a reading leaving the simulated
    instrument to the target window receiving the reading's first key event;
  - typing speed: characters per second into the target, for a burst.

    measure.py --bin-dir DIR --sim ZYM-SIM [--layout us] [--readings 200]
"""

import argparse
import statistics
import sys

from cases import crlf, expect_lines, start_typing, wait_lines
from harness import Binaries, Session


def key_events(s):
    with open(s.events_path) as f:
        return [(int(t), sym) for t, sym in (line.split() for line in f if line.strip())]


def first_keys(events):
    """The time of the first key event of every reading (after each Enter)."""
    firsts, start = [], True
    for t, sym in events:
        if start:
            firsts.append(t)
            start = False
        if sym in ("Return", "KP_Enter"):
            start = True
    return firsts


def latency(bins, layout, count):
    s = Session(bins, "latency", layout)
    try:
        stamps = s.path("stamps")
        s.start_sim("--rate", "20", "--count", str(count), "--wait-open", "--settle-ms", "2000",
                    "--hold", "--stamp", stamps)
        s.start_zym("--device", s.slave)
        s.zym_window = s.window("ZYM")
        s.start_target()
        wait_lines(s, count, timeout=20)
        with open(stamps) as f:
            cr = [int(line) for line in f if line.strip()]
        firsts = first_keys(key_events(s))
        ms = sorted((k - c) / 1e6 for c, k in zip(cr, firsts))
        print("%s latency over %d readings: median %.2f ms, 95th %.2f ms, max %.2f ms" %
              (layout, len(ms), statistics.median(ms), ms[int(len(ms) * 0.95) - 1], ms[-1]))
    finally:
        s.close()


def speed(bins, layout, count):
    values = ["%d,%02d" % (i % 10, (i * 7) % 100) for i in range(count)]
    s = start_typing(bins, "speed", layout=layout, pacing=False)
    try:
        s.feed_sim(crlf(values))
        expect_lines(wait_lines(s, count, timeout=20), values)
        events = key_events(s)
        seconds = (events[-1][0] - events[0][0]) / 1e9
        chars = sum(len(v) + 1 for v in values)
        print("%s typing: %d characters (with Enter) in %.2f s: %.0f characters/s, "
              "%.0f key presses/s" % (layout, chars, seconds, chars / seconds,
                                      len(events) / seconds))
    finally:
        s.close()


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--bin-dir", required=True)
    parser.add_argument("--sim")
    parser.add_argument("--layout", default="us")
    parser.add_argument("--readings", type=int, default=200)
    args = parser.parse_args()
    bins = Binaries(args.bin_dir, sim=args.sim)
    try:
        latency(bins, args.layout, args.readings)
        speed(bins, args.layout, args.readings * 5)
    finally:
        for session in Session.started:
            session.close()
            session.remove_files()
    return 0


if __name__ == "__main__":
    sys.exit(main())
