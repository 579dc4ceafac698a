"""End-to-end cases of zym-usb under KDE's compositor: the installed zym-usb,
started with no flag, types through KWin's fake input into a native Wayland
window, each case under its own headless KWin (tests/e2e/harness.py runs them).
"""

import os
import subprocess

import compositor_cases
from harness import check, crlf, expect_lines, wait_for, wait_lines
from kwin_session import KwinSession
from sway_session import ALTGR_READINGS, READINGS, every_character_case, no_keys_held

KEY_CAPSLOCK = 58  # evdev
LOCK_MASK = 1 << 1  # Caps Lock's real modifier


def start_typing(bins, name, layout, sim_options=(), read_every_ms=None, keys=(), login1=False,
                 log=False, zym_env=None):
    """zym-usb on the simulated instrument, typing into the target, which
    keeps the focus while zym-usb's window comes up; layout is KWin's list
    of layouts ("us,de"); keys (evdev codes) are pressed on KWin's keyboard
    first, as the user would."""
    key_program = os.path.join(bins.bin_dir, "zym-kwin-key")
    s = KwinSession(bins, name, layout.split(","), granted=[key_program] if keys else [],
                    login1=login1)
    s.start_target(read_every_ms)
    if keys:
        key = subprocess.run([key_program] + [str(k) for k in keys], env=s.env,
                             capture_output=True, text=True, timeout=20)
        check(key.returncode == 0, "zym-kwin-key failed: " + key.stderr)
    # Played once zym-usb has opened the line and purged it, which throws away
    # what came before (a loaded machine may hold zym-usb up between the two).
    s.start_sim("--hold", "--wait-open", *sim_options, feed=True)
    s.start_zym("--device", s.slave, *(["--log", s.path("log.csv")] if log else []), env=zym_env)
    wait_for("zym-usb to open KWin's fake input",
             lambda: check(s.zym.running(), "zym-usb ended:\n" + s.zym.stderr()) or
             "typing through" in s.zym.stderr(), 15)
    check("typing through kwin" in s.zym.stderr(),
          "not typing through KWin's fake input:\n" + s.zym.stderr())
    return s


def feed(s, values):
    s.feed_sim_more(crlf(values))


def key_events(s):
    """The key presses and releases the target has been sent."""
    with open(s.events_path) as f:
        return sum(1 for line in f if line.split()[1:2] == ["key"])


def case_locked(bins):
    """KWin's own screen locker locks the session while the target has the
    focus and readings arrive: they wait, and zym-usb sends KWin no key at
    all meanwhile (the locker's greeter would take each as a password key);
    unlocked through logind (as `loginctl unlock-session`), they are typed
    in order, then new ones at once. zym-usb learns of both from the
    LockedHint that KWin's locker itself sets."""
    # WAYLAND_DEBUG: every request zym-usb sends KWin, in order with its
    # own lines on standard error.
    s = start_typing(bins, "locked", "de", login1=True, log=True,
                     zym_env={"WAYLAND_DEBUG": "client"})
    log = s.path("log.csv")
    before = ["1,01", "1,02"]
    feed(s, before)
    expect_lines(wait_lines(s, len(before)), before)
    s.lock_screen()
    s.login1.announcement("locked")
    wait_for("zym-usb to hear of the lock", lambda: "readings wait: the screen is locked" in
             s.zym.stderr())
    keys_before = key_events(s)
    held = ["2,%02d" % i for i in range(20)]
    feed(s, held)
    wait_for("zym-usb to log the readings that wait",
             lambda: os.path.exists(log) and len(open(log).readlines()) == 22)
    check(key_events(s) == keys_before, "the target was sent keys while locked")
    check(s.target.running(), "the target ended:\n" + s.target.stderr())
    s.unlock_session()
    expect_lines(wait_lines(s, 22), before + held)
    check([word for word, _ in s.login1.announcements()] == ["locked", "unlocked"],
          "LockedHint changed again after the unlock: %s" % s.login1.announcements())
    after = ["3,33"]
    feed(s, after)
    expect_lines(wait_lines(s, 23), before + held + after)
    no_keys_held(s)
    told = s.zym.stderr()
    locked = told[told.index("readings wait: the screen is locked"):
                  told.index("readings are typed again")]
    check("keyboard_key(" not in locked,
          "zym-usb sent KWin keys while locked:\n" + locked[-2000:])
    check("keyboard_key(" in told[told.index("readings are typed again"):],
          "no keys seen after the unlock: is WAYLAND_DEBUG on?")


def layout_case(layout):
    def run(bins):
        s = start_typing(bins, "layout-" + layout, layout)
        s.feed_sim(crlf(READINGS))
        expect_lines(wait_lines(s, len(READINGS)), READINGS)
        no_keys_held(s)
    return run


def case_caps_lock_on(bins):
    """With Caps Lock on in KWin, letters arrive as sent, and Caps Lock is
    still on afterwards: zym-usb reads KWin's key states and turns the lock
    off around a letter with KWin's own Caps Lock key."""
    readings = ["a,bc", "Q,rs", "1,23", "x,Yz"]
    s = start_typing(bins, "caps", "us", keys=[KEY_CAPSLOCK])
    wait_for("KWin to lock Caps Lock", lambda: s.key_state()[1][2] & LOCK_MASK)
    s.feed_sim(crlf(readings))
    expect_lines(wait_lines(s, len(readings)), readings)
    no_keys_held(s)
    check(s.key_state()[1][2] & LOCK_MASK, "Caps Lock is off after the readings")


def case_layout_change(bins):
    """The user switches KWin from us to de and back while zym-usb runs: the
    readings after each switch are exact on the layout in use, AltGr ones
    included (typed by us, - would come out as \u00df, and + as a dead key;
    in us,de the right Alt key is AltGr only in de)."""
    s = start_typing(bins, "layout-change", "us,de")
    typed = []

    def typed_on(layout, values):
        feed(s, values)
        typed.extend(values)
        expect_lines(wait_lines(s, len(typed)), typed)

    def switch_to(index):
        check(s.layouts("setLayout", "uint32:%d" % index).split()[-2:] == ["boolean", "true"],
              "KWin refused layout %d" % index)
        wait_for("the target to be told of layout %d" % index, lambda: s.layout_group() == index)

    typed_on("us", ["+,12", "-,5", "3,+%"] + ALTGR_READINGS)
    switch_to(1)
    typed_on("de", ["-,5", "+,12", "3,+%", "-,07"] + ALTGR_READINGS)
    switch_to(0)
    typed_on("us", ALTGR_READINGS + ["-,5", "+,12"])
    no_keys_held(s)


def case_keymap_change(bins):
    """The user replaces the one layout us by the list de, us: KWin sends a new
    keymap, and the readings after it are exact on de."""
    s = start_typing(bins, "keymap-change", "us")
    before = ["+,12", "-,5"]
    feed(s, before)
    expect_lines(wait_lines(s, len(before)), before)
    keymaps = s.keymaps_sent()
    s.set_layouts(["de", "us"])
    wait_for("KWin to send its new keymap", lambda: s.keymaps_sent() > keymaps)
    after = ["-,5", "+,12", "3,+%"]
    s.feed_sim(crlf(after))
    expect_lines(wait_lines(s, len(before) + len(after)), before + after)
    no_keys_held(s)


def case_not_in_menu(bins):
    """A zym-usb that no installed menu entry names (the build tree's) gets no
    fake input from KWin: asked for it, it says why and how, in its box too,
    and ends."""
    s = KwinSession(bins, "not-in-menu", ["us"])
    zym = s.start_zym("--keyboard", "kwin", program=bins.zym)
    wait_for("the reason on standard error",
             lambda: "KWin does not offer its fake input" in zym.stderr() or not zym.running(), 15)
    check("KWin does not offer its fake input" in zym.stderr() and
          "menu entry" in zym.stderr(), "no reason given:\n" + zym.stderr())
    # The same in its box, as every fault of the start: closed as its close
    # button does once KWin has it, it ends the program.
    closes = [0]

    def box_closed():
        closes[0] += 1
        s.run_script("close-box-%d" % closes[0],
                     '(workspace.windowList ? workspace.windowList() :\n'
                     ' workspace.clientList()).forEach(function (w) {\n'
                     '  if (String(w.caption) === "Fehler") w.closeWindow();\n'
                     '});\n')
        return not zym.running()

    wait_for("the box to be there and closed", box_closed, 15, interval=0.5)
    rc = zym.wait(5)
    check(rc == 1, "exit code %s: %s" % (rc, zym.stderr()))


def every_character(layout):
    return lambda bins: every_character_case(
        start_typing(bins, "every-character-" + layout, layout), bins, layout)


CASES = {"layout-" + layout: layout_case(layout) for layout in ("us", "de", "fr")}
CASES.update({"every-character-" + layout: every_character(layout) for layout in ("us", "de", "fr")})
CASES.update(compositor_cases.cases(start_typing))
