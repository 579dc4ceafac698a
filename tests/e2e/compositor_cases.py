"""The cases of every Wayland compositor's output, written once. A case file
adds them to its own with

    CASES.update(compositor_cases.cases(start_typing))

where start_typing(bins, name, layout, sim_options=(), read_every_ms=None)
starts a compositor's session with zym-usb typing into its target, fed by the
simulated instrument (with read_every_ms, a target that reads its events that
seldom). What sets the compositors apart is the session's to say:
compositor_pid(), lose_compositor() and close_zym_window(), and in
releases_gone_keys and resets_gone_modifiers what the compositor lets go of
once a client that had keys down has gone."""

import os
import random
import select
import signal
import sys
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "wayland"))
from harness import (CLOSE_BOUND_S, Failure, check, crlf, descendant,  # noqa: E402
                     expect_lines, wait_for, wait_lines)
from sway_session import no_keys_held  # noqa: E402


def many(start_typing):
    def run(bins, seed):
        """1,000 readings at the line's 4800 baud arrive, each once and in order."""
        rng = random.Random(seed)
        values = ["%d,%02d" % (rng.randrange(10), rng.randrange(100)) for _ in range(1000)]
        s = start_typing(bins, "many", "de")
        s.feed_sim(crlf(values))
        expect_lines(wait_lines(s, len(values)), values)
        no_keys_held(s)
    return run


def burst_into_a_busy_window(start_typing):
    def run(bins):
        """1,000 readings sent back to back, into a window that reads its
        events only once a frame: a compositor drops a window whose buffer
        overflows, so they come no faster than it reads, and every one
        arrives."""
        values = ["%d,%02d" % (i % 10, (i * 7) % 100) for i in range(1000)]
        s = start_typing(bins, "burst", "fr", ("--no-pacing",), read_every_ms=16)
        s.feed_sim(crlf(values))
        expect_lines(wait_lines(s, len(values)), values)
        check(s.target.running(), "the window was dropped:\n" + s.target.stderr())
        no_keys_held(s)
    return run


def compositor_lost(start_typing):
    def run(bins):
        """When the compositor goes away, zym-usb says so and ends with exit
        code 1."""
        s = start_typing(bins, "lost", "us")
        s.feed_sim(crlf(["1,23"]))
        wait_lines(s, 1)
        s.lose_compositor()
        rc = s.zym.wait(5)
        check(rc == 1, "exit code %s: %s" % (rc, s.zym.stderr()))
        # Whichever connection zym-usb found broken first: its window's (to
        # the compositor or to XWayland) or its keys' (Mutter's remote desktop).
        check("the connection to" in s.zym.stderr(), "no word of the lost connection:\n" +
              s.zym.stderr())
    return run


def close_while_typing(start_typing):
    def run(bins):
        """Closing the window while readings arrive ends the process at once,
        with exit code 0 and no key left down in the window typed into."""
        # fr: every digit is typed with Shift, so a key and a modifier are
        # down most of the time.
        s = start_typing(bins, "close", "fr")
        s.feed_sim(crlf(["%d,%02d" % (i % 10, i % 100) for i in range(2000)]))
        wait_for("readings to arrive", lambda: len(s.typed_lines()) >= 20, 15)
        start = time.monotonic()
        s.close_zym_window()
        rc = s.zym.wait(5)
        elapsed = time.monotonic() - start
        check(rc == 0, "exit code %s: %s" % (rc, s.zym.stderr()))
        check(elapsed < CLOSE_BOUND_S, "took %.2f s to end" % elapsed)
        no_keys_held(s)
        for line in s.typed_lines():
            check(len(line) == 4 and line[1] == ",", "odd reading %r" % line)
    return run


def end_with_compositor_frozen(start_typing):
    def run(bins):
        """SIGTERM while the compositor is stopped (SIGSTOP) in the middle of
        typing: zym-usb waits for it no longer than its deadline and ends as
        the signal asks."""
        check_end_with_compositor_frozen(start_typing(bins, "frozen", "fr"))
    return run


def cases(start_typing, closes_windows=True):
    """The cases by name, each typing through start_typing; with
    closes_windows, where the compositor can close zym-usb's window as its
    close button does (the session's close_zym_window()), also that."""
    found = {"many": many(start_typing),
             "burst-into-a-busy-window": burst_into_a_busy_window(start_typing),
             "compositor-lost": compositor_lost(start_typing),
             "end-with-compositor-frozen": end_with_compositor_frozen(start_typing)}
    if closes_windows:
        found["close-while-typing"] = close_while_typing(start_typing)
    return found


def terminate_with_compositor_frozen(zym, compositor_pid, bound_s=10):
    """Stops the compositor (SIGSTOP) while zym-usb types, sends zym-usb
    SIGTERM and waits for its end, at most bound_s (a bound against a hang,
    not a measure); the compositor goes on afterwards. Gives zym-usb's exit
    code and the seconds from the signal to its end."""
    # zym-usb itself, not the runuser it may run under (which would kill it
    # two seconds after passing the signal on).
    pid = descendant(zym.process.pid, "zym-usb")
    exited = os.pidfd_open(pid)
    os.kill(compositor_pid, signal.SIGSTOP)
    try:
        start = time.monotonic()
        os.kill(pid, signal.SIGTERM)
        ended = select.select([exited], [], [], bound_s)[0]
        elapsed = time.monotonic() - start
        if not ended:
            raise Failure("zym-usb did not end within %.0f s of SIGTERM with the compositor "
                          "stopped" % bound_s)
        return zym.wait(bound_s), elapsed
    finally:
        os.close(exited)
        os.kill(compositor_pid, signal.SIGCONT)


def check_end_with_compositor_frozen(s):
    """SIGTERM while the compositor is stopped in the middle of typing ends
    zym-usb as the signal asks, and once the compositor goes on it lets go of
    what it says it does (s: a session with zym-usb typing into its target,
    also for bench/frozen-compositor). The releases zym-usb sent last are
    still unread when it goes, and a Wayland server drops what a client that
    hung up left unread: what is still down is the compositor's to let go of,
    as far as the session's releases_gone_keys and resets_gone_modifiers say
    it does. Gives the seconds from the signal to zym-usb's end."""
    # fr: every digit is typed with Shift, so a key and a modifier are down
    # most of the time.
    s.feed_sim(crlf(["%d,%02d" % (i % 10, i % 100) for i in range(2000)]))
    wait_for("readings to arrive", lambda: len(s.typed_lines()) >= 20, 15)
    rc, elapsed = terminate_with_compositor_frozen(s.zym, s.compositor_pid())
    # runuser tells a death by a signal as 128 + its number.
    check(rc in (-signal.SIGTERM, 128 + signal.SIGTERM), "exit %s: %s" % (rc, s.zym.stderr()))
    if s.releases_gone_keys:
        wait_for("the target to be told every release", lambda: not s.key_state()[0], 10)
    if s.resets_gone_modifiers:
        wait_for("the target to be told no modifier is down",
                 lambda: not any(s.key_state()[1][:2]), 10)
    for line in s.typed_lines():
        check(len(line) == 4 and line[1] == ",", "odd reading %r" % line)
    return elapsed
