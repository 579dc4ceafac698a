"""Stress of the real zym-usb under Xvfb: a long stream of line noise mixed
with readings, cable pulls at random moments, and window closes while readings
are typed. The counts are options (--count), so the same cases run short in
CTest and long in scripts/stress-long; each prints its random seed first.
"""

import random
import threading
import time

from harness import (CLOSE_BOUND_S, IO_ERROR, NO_CHARACTER, Failure, check, reported,
                     wait_for)
from x_session import Session, no_keys_held

LINE_CAPACITY = 128


# -- what the program must make of a byte stream ------------------------------

def expected_typing(stream):
    """The values the target must receive, each followed by Enter, from the
    line rules: lines end at a carriage return, line feeds are dropped, a line
    keeps its first 128 characters; a reading has a comma as its second
    character, its value is its first four characters, and a value with a
    control character is no reading. A value's bytes are typed as their
    Windows-1252 characters; the five bytes without one are left out."""
    values = []
    line = bytearray()
    for byte in stream:
        if byte == 13:
            if len(line) >= 2 and line[1] == ord(","):
                value = line[:4]
                if all(32 <= c != 127 for c in value):
                    values.append("".join(bytes([c]).decode("cp1252") for c in value
                                          if c not in NO_CHARACTER))
            line = bytearray()
        elif byte != 10 and len(line) < LINE_CAPACITY:
            line.append(byte)
    return values


def plain_key_characters(s):
    """The characters of the bytes 0x20 to 0xFF that the session's layout
    types by a key with at most Shift, as the keyboard backend itself answers
    (VkKeyScanA): these must arrive. The others go through the output's
    Unicode input, and where it cannot type one it is left out with a line on
    standard error."""
    out = s.x(s.bins.typist, "--scan").split()
    return {bytes([int(byte, 16)]).decode("cp1252") for byte, scan in zip(out[0::2], out[1::2])
            if scan != "ffff" and int(scan, 16) >> 8 <= 1 and int(byte, 16) not in NO_CHARACTER}


def left_out(got, wanted, plain):
    """The characters of wanted missing from got, when got is wanted with only
    characters outside plain left out; None when got is anything else."""
    missing = []
    i = 0
    for c in wanted:
        if i < len(got) and got[i] == c:
            i += 1
        elif c in plain:
            return None
        else:
            missing.append(c)
    return missing if i == len(got) else None


def noisy_stream(rng, count):
    """count lines, about half of them readings in the instrument's shapes and
    half random bytes of any value (carriage returns and line feeds among
    them, which cut and join lines of their own)."""
    out = bytearray()
    for _ in range(count):
        if rng.random() < 0.5:
            value = "%d,%s" % (rng.randrange(10), "".join(
                str(rng.randrange(10)) for _ in range(rng.choice((0, 1, 2, 2, 2, 4)))))
            raw = value.encode()
            if rng.random() < 0.1:
                cut = rng.randrange(len(raw) + 1)
                raw = raw[:cut] + b"\n" + raw[cut:]
            out += raw + rng.choice((b"\r\n", b"\r\n", b"\r", b"\n\r"))
        else:
            out += bytes(rng.randrange(256) for _ in range(rng.randrange(161))) + b"\r\n"
    return bytes(out)


# -- the cases ---------------------------------------------------------------

def case_noise(bins, seed, count=10000):
    """count lines of noise and readings: the target receives exactly the
    accepted readings, each followed by Enter, in order, and nothing else."""
    rng = random.Random(seed)
    stream = noisy_stream(rng, count)
    s = Session(bins, "noise")
    try:
        wanted = expected_typing(stream)
        plain = plain_key_characters(s)
        print("noise: %d lines, %d bytes, %d readings to type" %
              (count, len(stream), len(wanted)))
        s.start_sim("--hold", "--no-pacing", feed=True)
        s.start_zym("--device", s.slave)
        s.window("ZYM")
        s.start_target()
        # The line takes the bytes only as fast as the program reads them.
        feeder = threading.Thread(target=s.feed_sim, args=(stream,), daemon=True)
        feeder.start()

        last = [0, time.monotonic()]

        def done():
            check(s.zym.running(), "zym-usb ended early:\n" + s.zym.stderr())
            check(not s.windows("SendKeys"), "a SendKeys box is shown")
            n = len(s.typed_lines())
            if n != last[0]:
                last[:] = [n, time.monotonic()]
            elif time.monotonic() - last[1] > 20:
                raise Failure("typing stalled after %d of %d readings" % (n, len(wanted)))
            return n >= len(wanted)

        wait_for("all readings typed", done, timeout=3600, interval=0.05)
        time.sleep(0.5)  # nothing more may come
        got = s.typed_lines()
        check(len(got) == len(wanted), "typed %d readings, expected %d" % (len(got), len(wanted)))
        missing = 0
        for i, (g, w) in enumerate(zip(got, wanted)):
            lost = left_out(g, w, plain)
            check(lost is not None, "reading %d: typed %r, expected %r" % (i + 1, g, w))
            missing += len(lost)
        named = sum(1 for line in s.zym.stderr().splitlines()
                    if "left out" in line and "no character" not in line)
        check(named == missing, "%d characters left out, %d named on stderr" % (missing, named))
        no_keys_held(s)
        print("noise: %d readings typed, %d characters left out and named" % (len(got), missing))
    finally:
        s.close()


def focus(s, window):
    s.x("xdotool", "windowfocus", "--sync", str(window))


def readings(rng, count):
    return "".join("%d,%02d\r\n" % (rng.randrange(10), rng.randrange(100))
                   for _ in range(count)).encode()


def start_line(s, target, *options):
    """Starts the simulated instrument and zym-usb on it, with nothing on the
    line until zym-usb's window is up and the target has the focus back: the
    first key then goes to the target however long the start took. The line
    stays open after the readings until it is pulled or zym-usb closes it."""
    s.start_sim("--hold", *options, feed=True)
    s.start_zym("--device", s.slave)
    s.window("ZYM")
    focus(s, target)


def play(s, data):
    """Writes data to the line from a thread of its own (the pipe takes it
    only as fast as the instrument plays it); a line closed meanwhile by the
    program ends the writing quietly."""
    def feed():
        try:
            s.feed_sim(data)
        except (BrokenPipeError, ValueError):
            pass
    threading.Thread(target=feed, daemon=True).start()


def well_formed(s, since):
    s.sync_target()
    text = s.typed()[since:]
    check(text == "" or text.endswith("\n"), "a reading was cut short: %r" % text[-20:])
    for line in text.split("\n")[:-1]:
        check(len(line) == 4 and line[1] == ",", "odd reading %r" % line)
    return text.count("\n")


def case_pulls(bins, seed, count=10):
    """count cable pulls at random moments, in the middle of a line too: each
    time the I/O box's text on standard error, and exit code 1 once the box is
    closed, without a hang."""
    rng = random.Random(seed)
    s = Session(bins, "pulls")
    try:
        s.start_target()
        target = s.window("zym-e2e-target")
        typed = 0
        for round_ in range(count):
            since = len(s.typed())
            # Paced at 4800 baud: a reading takes 12.5 ms on the line, so a
            # pull lands inside a line more often than not. More readings
            # than the longest wait before the pull plays.
            start_line(s, target)
            play(s, readings(rng, 400))
            time.sleep(rng.uniform(0.02, 1.5))  # the random moment of the pull
            s.sim.process.terminate()
            s.sim.wait(5)
            wait_for("the error box (pull %d)" % (round_ + 1), lambda: s.windows("Fehler"), 10)
            check(reported(s.zym, IO_ERROR), "pull %d: stderr %r" % (round_ + 1, s.zym.stderr()))
            check(s.zym.running(), "pull %d: ended before the box was closed" % (round_ + 1))
            s.press_ok()
            rc = s.zym.wait(5)
            check(rc == 1, "pull %d: exit code %s" % (round_ + 1, rc))
            typed += well_formed(s, since)
            no_keys_held(s)
        print("pulls: %d, each reported and ended with 1; %d readings typed" % (count, typed))
    finally:
        s.close()


def case_closes(bins, seed, count=10):
    """count window closes while readings are typed: each time exit code 0
    at once, and no modifier left down on the X server."""
    rng = random.Random(seed)
    s = Session(bins, "closes")
    try:
        s.start_target()
        target = s.window("zym-e2e-target")
        slowest = 0.0
        for round_ in range(count):
            since = len(s.typed())
            start_line(s, target, "--no-pacing")
            win = s.window("ZYM")
            # Far more than are typed before the close, played at once.
            play(s, readings(rng, 2000))
            lines = rng.randint(1, 40)
            wait_for("readings to arrive", lambda: s.typed()[since:].count("\n") >= lines, 15)
            time.sleep(rng.uniform(0, 0.05))
            start = time.monotonic()
            s.x(bins.target, "--close", str(win))
            rc = s.zym.wait(5)
            elapsed = time.monotonic() - start
            slowest = max(slowest, elapsed)
            check(rc == 0, "close %d: exit code %s: %s" % (round_ + 1, rc, s.zym.stderr()))
            check(elapsed < CLOSE_BOUND_S,
                  "close %d: took %.2f s to end" % (round_ + 1, elapsed))
            held, mods, _ = s.held_keys()
            check(not held and mods == 0,
                  "close %d: keys left down: %s, modifiers 0x%02x" % (round_ + 1, held, mods))
            well_formed(s, since)
            s.sim.stop()
        print("closes: %d, each exit 0; slowest end %.3f s" % (count, slowest))
    finally:
        s.close()

