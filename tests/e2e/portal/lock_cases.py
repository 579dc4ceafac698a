"""The portal output under gnome-shell 48 and the lock screen: the lock holds
the readings and the unlock brings a new session with the kept token, no
dialog, and the held readings. Its own label (portal-lock): the new session
after the unlock has not come in some runs of the Debian 13 root, a fault of
the output that is still open."""

from gnome_cases import (TARGET, answer_dialog, new_windows, portal_session, send, start_zym,
                         typing)
from harness import check, crlf, expect_lines, wait_for, wait_lines
from sway_session import READINGS


def case_lock_and_unlock(bins):
    s = portal_session(bins, "lock-and-unlock")
    before = s.probe("Windows")
    start_zym(s)
    answer_dialog(s, before)
    typing(s)
    s.feed_sim_more(crlf(READINGS))
    expect_lines(wait_lines(s, len(READINGS)), READINGS)

    values = ["%d,%02d" % (i % 10, (7 * i) % 100) for i in range(20)]
    done = len(s.typed_lines())
    s.lock()
    wait_for("the lock screen to close zym-usb's session", lambda: s.probe("Sharing") == 0)
    send(s, values[:10])
    wait_for("zym-usb to hold the readings", lambda: "readings wait" in s.zym.stderr())
    check(s.zym.running(), "zym-usb ended on the lock screen:\n" + s.zym.stderr())
    before = s.probe("Windows")
    s.unlock()
    if s.probe("FocusWindow") != TARGET:
        s.bus_call("org.gnome.Shell", "/org/zym/E2eProbe", "org.zym.E2eProbe.Activate",
                   "string:" + TARGET)
    send(s, values[10:])
    # The held readings come once zym-usb has its new session, which a busy
    # gnome-shell may take its time to give after the unlock: that is waited
    # for first, and only then does the typing have to keep its pace.
    wait_for("zym-usb's new session after the unlock", lambda: s.probe("Sharing") >= 1, 90)
    expect_lines(wait_lines(s, done + len(values))[done:], values)
    check(s.probe("LockScreenKeys") == 0, "keys reached the lock screen")
    check(not [w for w in new_windows(s, before) if w != TARGET],
          "a dialog after the unlock: %r" % new_windows(s, before))

