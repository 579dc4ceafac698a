"""The portal output under KWin 6.3 with xdg-desktop-portal and KDE's
backend, the permission given ahead in the permission store as a lab's
administrator gives it: a copy of zym-usb that KWin refuses its fake input
(the build tree's, named by no menu entry's Exec) takes the portal by
itself, types every character, and follows KWin's layout switches, which
the desktop tells through libei."""

import os
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "kwin"))
from harness import check, crlf, expect_lines, wait_for, wait_lines  # noqa: E402
from kwin_session import KwinSession  # noqa: E402
from portal_session import APP_ID, start_portal  # noqa: E402
from sway_session import ALTGR_READINGS, EveryCharacter, no_keys_held  # noqa: E402


def grant_remote_desktop(s):
    """KDE's permission for zym-usb's application id, in the permission store
    (which the bus starts), before the portal is asked."""
    s.dbus("org.freedesktop.impl.portal.PermissionStore",
           "/org/freedesktop/impl/portal/PermissionStore",
           "org.freedesktop.impl.portal.PermissionStore.SetPermission",
           "string:kde-authorized", "boolean:true", "string:remote-desktop", "string:" + APP_ID,
           "array:string:yes")


def case_refused_fake_input_takes_the_portal(bins):
    s = KwinSession(bins, "portal", ["us", "de", "fr"])
    s.env.update(XDG_CURRENT_DESKTOP="KDE", XDG_SESSION_TYPE="wayland",
                 QT_QPA_PLATFORM="wayland")
    grant_remote_desktop(s)
    s.has_name = lambda name: "true" in (s.dbus(
        "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus.NameHasOwner",
        "string:" + name, check_rc=False) or "")
    start_portal(s, "kde")
    s.start_target()
    s.start_sim("--hold", "--wait-open", feed=True)
    s.start_zym("--device", s.slave, program=bins.zym)
    wait_for("zym-usb to say what it types through",
             lambda: check(s.zym.running(), "zym-usb ended:\n" + s.zym.stderr()) or
             "typing through" in s.zym.stderr(), 30)
    check("typing through portal" in s.zym.stderr(), "not through the portal:\n" + s.zym.stderr())
    typed = []
    for index, layout in enumerate(("us", "de", "fr")):
        if index > 0:
            check(s.layouts("setLayout", "uint32:%d" % index).split()[-2:] == ["boolean", "true"],
                  "KWin refused layout %d" % index)
            wait_for("the target to be told of layout %d" % index,
                     lambda: s.layout_group() == index)
        readings = EveryCharacter(bins, layout)
        s.feed_sim_more(readings.data() + crlf(ALTGR_READINGS if layout == "de" else []))
        values = readings.values + (ALTGR_READINGS if layout == "de" else [])
        lines = wait_lines(s, len(typed) + len(values))[len(typed):]
        # Each typeable character arrives; what the layout lacks is left out
        # (said on standard error once a run, not once a layout).
        expect_lines(lines[:len(readings.values)], readings.expected)
        expect_lines(lines[len(readings.values):], values[len(readings.values):])
        typed.extend(lines)
    no_keys_held(s)
