"""End-to-end cases on Linux, each on its own Xvfb: the window's menu and the
settings dialog, driven as a person would (a right-click into the window,
keys), the saved file they write, the pause, and the autostart entry."""

import os

from harness import check, crlf, expect_lines, wait_for, wait_lines
from x_session import Session, wait_title

DIALOG = "Einstellungen - zym-usb"


def conf(s):
    return os.path.join(s.config_home, "zym-usb", "zym-usb.conf")


def own_windows(s):
    out = s.x("xdotool", "search", "--onlyvisible", "--classname", "zym-usb", check_rc=False)
    return set(out.split())


def choose(s, key):
    """Right-clicks into zym-usb's window and, once its menu is up, chooses
    the entry by its underlined letter."""
    shown = own_windows(s)
    s.x("xdotool", "mousemove", "--window", str(s.zym_window), "30", "15", "click", "3")
    wait_for("the window's menu", lambda: own_windows(s) - shown)
    s.x("xdotool", "key", key)


def open_dialog(s):
    choose(s, "e")
    dialog = s.window(DIALOG)
    s.x("xdotool", "windowfocus", "--sync", str(dialog))
    return dialog


def keys(s, *names):
    s.x("xdotool", "key", "--delay", "20", *names)


def toggle(s, dialog, key):
    """Presses a check box's shortcut and waits until the dialog shows the
    change: a shortcut clicks as a person would see it, a moment later."""
    shot = lambda: s.screenshot(region=s.geometry(dialog))
    before = wait_for("the dialog drawn", lambda: (lambda a, b: a == b and a)(shot(), shot()))
    keys(s, key)
    wait_for("the dialog to show %s" % key,
             lambda: shot() != before)


def closed(s, count=1):
    """Waits until the dialog is gone, for the count-th time."""
    wait_for("the dialog to close", lambda: not s.windows(DIALOG))


def said(s, line, count=1):
    wait_for("zym-usb to say %r" % line,
             lambda: s.zym.stderr().count(line) >= count or not s.zym.running())
    check(s.zym.running(), "zym-usb ended:\n" + s.zym.stderr())


def focus_target(s):
    s.x("xdotool", "windowfocus", "--sync", str(s.window("zym-e2e-target")))


def start(s, *args):
    s.start_sim("--hold", "--no-pacing", feed=True)
    s.start_zym("--device", s.slave, *args)
    s.zym_window = s.window("ZYM")
    if not getattr(s, "target", None) or not s.target.running():
        s.start_target()
    else:
        focus_target(s)


def key_events(s):
    """The key symbols the target received, in order."""
    with open(s.events_path) as f:
        return [line.split()[1] for line in f if line.strip()]


def ends(s, symbols):
    """Waits until the target's last key events are these."""
    wait_for("the target to receive %s" % " ".join(symbols),
             lambda: key_events(s)[-len(symbols):] == symbols)


def send(s, values):
    s.sim.process.stdin.write(crlf(values))
    s.sim.process.stdin.flush()


def restart(s, *args):
    s.zym.stop()
    s.sim.stop()
    start(s, *args)


def case_after_tab_by_the_dialog(bins):
    """Tab chosen in the dialog: the next reading ends with Tab, without a
    restart; a restart keeps it; --after outranks it for one run only."""
    s = Session(bins, "after-tab-dialog")
    try:
        start(s)
        send(s, ["1,11"])
        expect_lines(wait_lines(s, 1), ["1,11"])
        open_dialog(s)
        keys(s, "Down", "Return")  # "Nach jedem Messwert": Enter, then Tab
        said(s, "settings saved to " + conf(s))
        closed(s)
        with open(conf(s)) as f:
            check("\nafter = {TAB}\n" in f.read(), "the file: %r" % open(conf(s)).read())
        focus_target(s)
        send(s, ["2,22"])
        ends(s, ["Return", "2", "comma", "2", "2", "Tab"])

        restart(s)
        send(s, ["3,33"])
        ends(s, ["Tab", "3", "comma", "3", "3", "Tab"])

        restart(s, "--after", "~~")
        send(s, ["4,44"])
        ends(s, ["Tab", "4", "comma", "4", "4", "Return", "Return"])
        # OK without a change: the command line still holds for this run,
        # and the saved Tab for the next.
        open_dialog(s)
        keys(s, "Return")
        said(s, "settings saved to")
        closed(s)
        focus_target(s)
        send(s, ["5,55"])
        ends(s, ["Return", "5", "comma", "5", "5", "Return", "Return"])
        with open(conf(s)) as f:
            check("\nafter = {TAB}\n" in f.read(), "the file: %r" % open(conf(s)).read())
    finally:
        s.close()


def case_refused_key_string(bins):
    """A key string SendKeys would refuse is named, OK does nothing, and
    Cancel leaves the file as it was."""
    s = Session(bins, "refused-keys")
    try:
        os.makedirs(os.path.dirname(conf(s)))
        with open(conf(s), "w") as f:
            f.write("after = {DOWN}\n")
        before = os.stat(conf(s))
        start(s)
        open_dialog(s)
        # "Tastenfolge:", its field, a misspelt key name, leave the field.
        keys(s, "End", "Tab", "ctrl+a")
        s.x("xdotool", "type", "--delay", "20", "{TABB}")
        keys(s, "Tab")
        said(s, 'the settings dialog refuses after "{TABB}": unknown key name {TABB}')
        keys(s, "Return", "Escape")
        closed(s)
        check("settings saved" not in s.zym.stderr(), "saved:\n" + s.zym.stderr())
        after = os.stat(conf(s))
        check((after.st_mtime_ns, after.st_ino) == (before.st_mtime_ns, before.st_ino),
              "the file was written")
        focus_target(s)
        send(s, ["1,23"])
        wait_title(s, " 1,23 m/s")
        s.sync_target()
        check(s.typed() == "1,23", "typed %r" % s.typed())  # {DOWN} types no text
    finally:
        s.close()


def case_damaged_file(bins):
    """Binary junk, a half line, an unknown option and a wrong value: one line
    on standard error naming the file and each line, the defaults for those,
    the rest read, and the file left alone."""
    s = Session(bins, "damaged-file")
    try:
        os.makedirs(os.path.dirname(conf(s)))
        junk = (b"\x7fELF\x02\x01\x01\x00\n" b"colour = red\n" b"decimal-point = perhaps\n"
                b"reconnect = yes\n" b"after = {TA")
        with open(conf(s), "wb") as f:
            f.write(junk)
        start(s)
        said(s, "zym-usb: %s: line 1: the control character 0x7F is no text; line 2: unknown "
                "option \"colour\"; line 3: decimal-point \"perhaps\" is neither yes nor no; "
                "line 5: after \"{TA\": a \"{\" without its \"}\"; the defaults hold for these"
                % conf(s))
        send(s, ["1,23"])
        expect_lines(wait_lines(s, 1), ["1,23"])
        with open(conf(s), "rb") as f:
            check(f.read() == junk, "the file was changed")
    finally:
        s.close()


def case_pause(bins):
    """Anhalten: readings shown, logged and counted in the title, not typed,
    not even after Fortsetzen, which types the next one."""
    s = Session(bins, "pause")
    try:
        log = s.path("readings.csv")
        start(s, "--log", log)
        send(s, ["1,11"])
        expect_lines(wait_lines(s, 1), ["1,11"])
        choose(s, "a")
        said(s, "typing paused: readings are shown and logged, not typed")
        wait_title(s, " angehalten")
        focus_target(s)
        send(s, ["2,22", "3,33"])
        wait_title(s, " angehalten - 2 Werte nicht getippt")
        choose(s, "f")
        said(s, "typing goes on (2 readings were not typed while paused)")
        wait_title(s, " 3,33 m/s")
        focus_target(s)
        send(s, ["4,44"])
        expect_lines(wait_lines(s, 2), ["1,11", "4,44"])
        with open(log) as f:
            values = [line.strip().split(";")[1] for line in f]
        expect_lines(values, ["1,11", "2,22", "3,33", "4,44"])
    finally:
        s.close()


def case_start_at_login(bins):
    """Bei der Anmeldung starten: the autostart entry made, starting this
    program without options; off again, exactly that entry gone."""
    s = Session(bins, "autostart")
    try:
        autostart = os.path.join(s.config_home, "autostart")
        os.makedirs(autostart)
        with open(os.path.join(autostart, "other.desktop"), "w") as f:
            f.write("[Desktop Entry]\nType=Application\nExec=true\n")
        start(s)
        toggle(s, open_dialog(s), "alt+a")
        keys(s, "Return")
        said(s, "settings saved to")
        closed(s)
        entry = os.path.join(autostart, "zym-usb.desktop")
        with open(entry) as f:
            text = f.read()
        check("\nExec=%s\n" % os.path.realpath(bins.zym) in text, "the entry: %r" % text)
        check(sorted(os.listdir(autostart)) == ["other.desktop", "zym-usb.desktop"],
              "autostart: %s" % os.listdir(autostart))
        toggle(s, open_dialog(s), "alt+a")
        keys(s, "Return")
        said(s, "settings saved to", 2)
        closed(s)
        check(os.listdir(autostart) == ["other.desktop"], "autostart: %s" % os.listdir(autostart))
    finally:
        s.close()


def log_values(path):
    with open(path) as f:
        return [line.rstrip("\n").split(";")[1] for line in f]


def case_log_switched_while_readings_arrive(bins):
    """The log moved to another file in the dialog while readings come:
    each reading in exactly one of the two files, in order, the old file's
    ending where the new one's begins."""
    s = Session(bins, "log-switched")
    try:
        old, new = s.path("old.csv"), s.path("new.csv")
        os.makedirs(os.path.dirname(conf(s)))
        with open(conf(s), "w") as f:
            f.write("log = %s\n" % old)
        start(s)
        values = ["%d,%02d" % (i // 100, i % 100) for i in range(60)]
        send(s, values[:20])
        wait_title(s, " 0,19 m/s")
        open_dialog(s)
        send(s, values[20:40])  # while the dialog is open: held, and logged
        # From "Nach jedem Messwert" to the log's path, past the fields
        # that are off; the new path, OK.
        keys(s, "Tab", "Tab", "Tab", "Tab", "ctrl+a")
        s.x("xdotool", "type", "--delay", "10", new)
        send(s, values[40:50])
        keys(s, "Return")
        said(s, "settings saved to")
        closed(s)
        # What waited is typed where the focus went with the dialog (here, on
        # an X server without a window manager, nowhere): this case is the log's.
        send(s, values[50:])
        wait_title(s, " 0,59 m/s")
        logged_old, logged_new = log_values(old), log_values(new)
        expect_lines(logged_old + logged_new, values)
        check(logged_old and logged_new, "old %d, new %d lines" % (len(logged_old),
                                                                  len(logged_new)))
        with open(conf(s)) as f:
            check("\nlog = %s\n" % new in f.read(), "the file: %r" % open(conf(s)).read())
    finally:
        s.close()
