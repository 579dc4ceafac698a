"""End-to-end cases under gnome-shell itself, headless: zym-usb choosing the
mutter output by itself, typing into a native Wayland window, with GNOME's
lock screen and input sources."""


from gnome_shell_session import GnomeShellSession
from harness import check, crlf, expect_lines, wait_for, wait_lines
from sway_session import ALTGR_READINGS, READINGS, no_keys_held

TARGET = "zym-wayland-target"


def start_typing(bins, name, layouts=("us",), locked=False):
    """zym-usb reading the simulated instrument (fed later by feed_sim) and
    the target with the focus; with locked, zym-usb starts on the lock
    screen, the target before it."""
    s = GnomeShellSession(bins, name, layouts)
    s.start_sim("--hold", feed=True)
    s.log_path = s.path("readings.csv")
    if locked:
        s.start_target(wait=False)
        s.wait_window(TARGET, focused=True)
        s.lock()
    s.start_zym("--device", s.slave, "--log", s.log_path)
    check("typing through mutter" in s.zym.stderr(), "not chosen by itself: %s" % s.zym.stderr())
    s.wait_window("ZYM")
    if not locked:
        # Mutter gives a new window the focus once it is shown: zym-usb's
        # first, then the target's.
        s.wait_window("ZYM", focused=True)
        s.start_target()
        s.wait_window(TARGET, focused=True)
    return s


def logged(s):
    """The readings zym-usb has taken from the cable so far."""
    try:
        with open(s.log_path, encoding="cp1252") as f:
            return [line.rstrip("\n").split(";", 1)[1] for line in f if ";" in line]
    except FileNotFoundError:
        return []


def case_readings(bins):
    """With the overview closed the target has the keys: every reading exact."""
    s = start_typing(bins, "readings")
    s.feed_sim(crlf(READINGS))
    expect_lines(wait_lines(s, len(READINGS)), READINGS)
    no_keys_held(s)


def send(s, values):
    """Readings onto the line now; the instrument keeps the line open."""
    s.sim.process.stdin.write(crlf(values))
    s.sim.process.stdin.flush()


def wait_logged(s, values):
    wait_for("zym-usb to take %d readings from the cable" % len(values),
             lambda: logged(s) == values, 20)


def nothing_reached_the_lock_screen(s):
    keys = s.probe("LockScreenKeys")
    check(keys == 0, "%d key presses reached the lock screen" % keys)


def wait_session_closed(s):
    """The lock screen closes every remote-desktop session: zym-usb's too,
    which the screen-sharing indicator forgets."""
    wait_for("the lock screen to close zym-usb's session", lambda: s.probe("Sharing") == 0)
    check(s.zym.running(), "zym-usb ended on the lock screen:\n" + s.zym.stderr())


VALUES = ["%d,%02d" % (i % 10, (7 * i) % 100) for i in range(30)]


def case_locked_while_idle(bins):
    """Locked while the line is quiet, zym-usb stays; after the unlock it
    starts a new session and types the next readings."""
    s = start_typing(bins, "locked-idle")
    send(s, VALUES[:10])
    wait_lines(s, 10)
    s.lock()
    wait_session_closed(s)
    s.unlock()
    send(s, VALUES[10:])
    expect_lines(wait_lines(s, len(VALUES)), VALUES)
    nothing_reached_the_lock_screen(s)
    no_keys_held(s)


def case_locked_while_readings_arrive(bins):
    """Readings that arrive while the screen is locked are held: none is
    typed into the lock screen, and after the unlock all of them are typed,
    in order, before the next."""
    s = start_typing(bins, "locked-readings")
    send(s, VALUES[:10])
    wait_lines(s, 10)
    s.lock()
    send(s, VALUES[10:20])
    wait_logged(s, VALUES[:20])
    wait_session_closed(s)
    expect_lines(s.typed_lines(), VALUES[:10])
    nothing_reached_the_lock_screen(s)
    s.unlock()
    send(s, VALUES[20:])
    expect_lines(wait_lines(s, len(VALUES)), VALUES)
    nothing_reached_the_lock_screen(s)
    no_keys_held(s)


def case_started_while_locked(bins):
    """Started on the lock screen, zym-usb shows its window and waits; what
    arrives meanwhile is typed after the unlock."""
    s = start_typing(bins, "started-locked", locked=True)
    send(s, VALUES[:10])
    wait_logged(s, VALUES[:10])
    check(s.zym.running(), "zym-usb ended:\n" + s.zym.stderr())
    check(s.typed_lines() == [], "typed while locked: %r" % s.typed_lines())
    s.unlock()
    if s.probe("FocusWindow") != TARGET:
        s.bus_call("org.gnome.Shell", "/org/zym/E2eProbe", "org.zym.E2eProbe.Activate",
                   "string:" + TARGET)
    send(s, VALUES[10:])
    expect_lines(wait_lines(s, len(VALUES)), VALUES)
    nothing_reached_the_lock_screen(s)
    no_keys_held(s)


def case_user_stop(bins):
    """The stop of GNOME's screen-sharing indicator closes zym-usb's session
    while nothing inhibits it: the user closing zym-usb. It says why in one
    line and ends with exit code 0."""
    s = start_typing(bins, "user-stop")
    send(s, READINGS)
    wait_lines(s, len(READINGS))
    wait_for("the indicator to show zym-usb's session", lambda: s.probe("Sharing") >= 1)
    s.bus_call("org.gnome.Shell", "/org/zym/E2eProbe", "org.zym.E2eProbe.StopSharing")
    rc = s.zym.wait(10)
    check(rc == 0, "exit code %s: %s" % (rc, s.zym.stderr()))
    said = [line for line in s.zym.stderr().splitlines() if "screen-sharing" in line]
    check(len(said) == 1, "no one line saying why: %r" % s.zym.stderr())
    no_keys_held(s)


def switched(s, layout, group):
    """Waits until GNOME has switched to layout as a user sees it: the input
    source in its settings and the keyboard of the focused window on its
    group. GNOME writes the setting a moment before its compositor locks the
    group; a reading in between is typed by the new layout's keys into the
    old one."""
    wait_for("GNOME to switch to %s" % layout, lambda: s.current_input_source() == layout)
    wait_for("the target's keyboard on group %d" % group, lambda: s.keyboard_group() == group)


def case_input_sources(bins):
    """Two input sources, us and de: readings before, Super+Space pressed as
    a user presses it, readings after; each typed by the source in use (on de
    "+" and "-" sit on other keys than on us, and "@", "{" and the like need
    AltGr, the right Alt key of de's layout only)."""
    readings = READINGS + ALTGR_READINGS
    s = start_typing(bins, "input-sources", ("us", "de"))
    send(s, readings)
    expect_lines(wait_lines(s, len(readings)), readings)
    s.press("125+57")  # Super_L+space
    switched(s, "de", 1)
    send(s, readings)
    expect_lines(wait_lines(s, 2 * len(readings)), readings * 2)
    s.press("125+57")
    switched(s, "us", 0)
    send(s, readings)
    expect_lines(wait_lines(s, 3 * len(readings)), readings * 3)
    no_keys_held(s)
