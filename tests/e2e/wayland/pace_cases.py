"""End-to-end case of the virtual keyboard's pace under a headless sway: a
burst of readings into a window that reads seldom, which the compositor drops
when its buffer of events overflows."""

from harness import check, crlf, expect_lines, wait_lines
from cases import start_typing


def case_burst_into_a_busy_window(bins):
    """1,000 readings sent back to back, into a window that reads its events
    once a frame: every one arrives, and sway does not drop the window."""
    values = ["%d,%02d" % (i % 10, i % 100) for i in range(1000)]
    s = start_typing(bins, "burst", "us", "--no-pacing")
    s.target.stop()
    s.start_target("us", read_every_ms=16)
    s.feed_sim(crlf(values))
    expect_lines(wait_lines(s, len(values)), values)
    check(s.target.running(), "the window was dropped: %s" % s.target.stderr())
