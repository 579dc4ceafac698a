"""End-to-end cases on the Wayland desktops beyond sway, GNOME and KDE:
zym-usb started as the desktop starts it, with no option but the cable's.
labwc and cage offer the virtual keyboard: every character of the readings
arrives in foot, on us, de and fr. Weston offers no way into its own
windows: zym-usb says so in its box, and goes on typing into X11 windows
where XWayland runs, or ends where nothing would receive a reading."""

import re

from harness import (check, crlf, every_character_readings, expect_lines, settled, wait_for,
                     wait_lines)
from desktop_session import Cage, Labwc, Weston
from sway_session import READINGS

LAYOUT_NAMES = {"us": "English (US)", "de": "German", "fr": "French"}

TRIED = re.compile(r"no keyboard output for native Wayland windows is available "
                   r"\(tried (wayland(, [a-z]+)*)\)")
POINTER = ("To type into every window, give the logged-in user /dev/uinput with the udev rule "
           "installed with zym-usb (README, \"Wayland and the permissions\") and log in again.")
UINPUT_MEND = ("Abhilfe: dem angemeldeten Benutzer /dev/uinput geben, wie es die udev-Regel aus "
               "dem Paket zym-usb tut (README, Abschnitt „Wayland and the permissions“), und neu "
               "anmelden")


def every_character(desktop, layout, seat_keyboard=False):
    """Every character of Windows-1252 that a reading can hold arrives in
    foot exactly, by the layout that the desktop's environment names (with
    seat_keyboard: the seat has a keyboard on the layout, and the desktop's
    environment names none), and no key is left down."""
    def run(bins):
        name = "%s-%s%s" % (desktop.__name__.lower(), "keyboard-" if seat_keyboard else "", layout)
        s = desktop(bins, name, None if seat_keyboard else layout)
        if seat_keyboard:
            s.start_seat_keyboard(layout)
        s.start_sim("--hold", feed=True)
        zym = s.start_zym("--device", s.slave)
        # Started first, as in the desktop's autostart: each desktop gives
        # the newest window the focus, and the readings go where it is.
        wait_for("zym-usb's window to have the focus", lambda: (
            check(zym.running(), "zym-usb ended:\n" + zym.stderr())
            or s.focused_x_window() == "ZYM"))
        s.start_foot()
        values = every_character_readings() + ["1,23"]
        s.feed_sim(b"".join(v.encode("cp1252") + b"\r\n" for v in values))
        lines = wait_lines(s, len(values))
        wrong = sorted({c for got, want in zip(lines, values) if got != want
                        for c in want if c not in got})
        check(not wrong, "characters that did not arrive on %s: %s" % (layout, "".join(wrong)))
        expect_lines(lines, values)
        check('typing through wayland (the compositor\'s virtual keyboard) by the keymap "%s" (%s'
              % (LAYOUT_NAMES[layout], "the compositor's" if seat_keyboard else "zym-usb's own")
              in zym.stderr(), "not the output or keymap meant:\n" + zym.stderr())
        # A line is in foot at its Enter's press; the release comes after.
        up = lambda state: not state[0] and state[1][:2] == (0, 0)
        settled(lambda: up(s.key_state()))
        check(up(s.key_state()), "keys left down in foot: %s" % (s.key_state(),))
    return run


def told(zym, lines):
    """Waits for the lines on zym-usb's standard error, one after another,
    while it runs (its box open)."""
    def there():
        check(zym.running(), "zym-usb ended before its box was closed:\n" + zym.stderr())
        err = zym.stderr().splitlines()
        return any(err[i:i + len(lines)] == lines for i in range(len(err)))
    wait_for("zym-usb to say:\n" + "\n".join(lines), there)


def tried_of(zym):
    found = wait_for("the outputs tried on standard error",
                     lambda: TRIED.search(zym.stderr()) or (
                         check(zym.running(), "zym-usb ended:\n" + zym.stderr())))
    tried = found.group(1)
    check(tried.startswith("wayland, ") and tried.endswith(", uinput"),
          "not every output for native windows was tried: %s" % tried)
    return tried


def case_weston_with_xwayland(bins):
    """XWayland beside Weston: the box says that only X11 windows will
    receive the readings and how to reach every window; after OK zym-usb's
    window comes up and the readings arrive in an X11 window."""
    s = Weston(bins, "weston-xwayland", xwayland=True)
    s.start_sim("--hold", feed=True)
    zym = s.start_zym("--device", s.slave)
    tried = tried_of(zym)
    line = ("no keyboard output for native Wayland windows is available (tried %s): readings "
            "are typed through x11 (XTest), and only X11 (XWayland) windows will receive them"
            % tried)
    told(zym, ["zym-usb: warning: " + line, POINTER])
    wait_for("the box to have the focus", lambda: s.focused_x_window() == "Fehler")
    # Its text, copied as a user copies it (Ctrl+C) on Weston's keyboard;
    # pressed again while nothing came, as a user would: XWayland's focus may
    # come a moment before Weston's.
    text = wait_for("the box's text on the clipboard", lambda: s.press("ctrl+c") or s.x(
        bins.target, "--clipboard"), interval=0.5)
    check(text.split("\n") == [
        "zym-usb tippt nur in X11-Fenster: dieser Wayland-Desktop lässt es nicht in seine "
        "eigenen Fenster tippen.", line,
        UINPUT_MEND + ". Mit OK tippt zym-usb in X11-Fenster weiter."], "the box says %r" % text)
    check(s.focused_x_window() == "Fehler" and zym.running(), "the box went before OK")
    s.press("Return")
    wait_for("zym-usb's window", lambda: (
        check(zym.running(), "zym-usb ended:\n" + zym.stderr()) or
        s.x("xdotool", "search", "--onlyvisible", "--name", "^ZYM$", check_rc=False).strip()))
    s.start_x_target()
    s.feed_sim(crlf(READINGS))
    expect_lines(wait_lines(s, len(READINGS)), READINGS)


def case_weston_without_xwayland(bins):
    """Nothing beside Weston: the box says what was tried and what would
    work (uinput, by the package's udev rule); after OK zym-usb ends with
    exit code 1, its window never shown."""
    s = Weston(bins, "weston", xwayland=False)
    s.start_sim("--hold", feed=True)
    # Its Wayland traffic shows the windows it opens.
    zym = s.start_zym("--device", s.slave, env={"WAYLAND_DEBUG": "client"})
    tried = tried_of(zym)
    told(zym, ["zym-usb: no keyboard output for native Wayland windows is available (tried %s), "
               "and x11 (XTest) for XWayland fails: cannot open the X display \"\"" % tried,
               POINTER])
    titles = lambda: re.findall(r'xdg_toplevel[@#]\d+\.set_title\("([^"]*)"\)', zym.stderr())
    # The box is the only window: Weston's keyboard focus on it is its.
    wait_for("the box with the keyboard focus", lambda: "Fehler" in titles() and re.search(
        r"wl_keyboard[@#]\d+\.enter\(", zym.stderr()) or not zym.running())
    check(zym.running(), "ended before OK:\n" + zym.stderr())
    s.press("Return")
    rc = zym.wait(10)
    check(rc == 1, "exit code %s:\n%s" % (rc, zym.stderr()))
    check(titles() == ["Fehler"], "windows shown: %s" % titles())


CASES = {"%s-%s" % (desktop.__name__.lower(), layout): every_character(desktop, layout)
         for desktop in (Labwc, Cage) for layout in ("us", "de", "fr")}
# A keyboard in the seat: its keymap is the one zym-usb types by.
CASES["labwc-keyboard-fr"] = every_character(Labwc, "fr", seat_keyboard=True)
