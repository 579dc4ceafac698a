"""End-to-end cases of zym-usb.exe's options under Wine, against the stand-in
ftd2xx.dll: /?, --help, --version; every fault of the command line as its
box; Tab after each value with the decimal point and the log of
readings; --reconnect with the cable missing at start, found, pulled and
found again. Each check prints a line when it holds."""

import os
import re
import time

from harness import Program, wait_for
from wine_session import WineSession, expect, value, winpath

LOG_LINE = re.compile(r"^\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d\.\d{3}[+-]\d\d:\d\d;(\d,\d{0,2})$")


def start_zym(s, exe, args, env):
    """zym-usb.exe with a command line, as a shortcut's target line gives it."""
    environment = dict(s.env)
    environment.update(env)
    s.zym = Program(s, "zym-usb", ["wine", exe] + list(args), env=environment)
    return s.zym


def received_text(path):
    try:
        with open(path, "rb") as f:
            return f.read().decode("utf-8", "replace").replace("\r\n", "\n").replace("\r", "\n")
    except FileNotFoundError:
        return ""


def wait_title(s, title, timeout=10):
    wait_for("the application title %r" % title,
             lambda: value("app_title", s.probe("windows")) == title, timeout)


def case_command_line(bins):
    """/? and --help print the usage, --version the version, both with exit
    code 0 and no box."""
    s = WineSession(bins, "command-line")
    exe = s.install("full", s.build.standin)
    for help_name in ("/?", "--help"):
        out, rc = s.wine(exe, help_name)
        expect(help_name + ": exit code", 0, rc)
        expect(help_name + ": the usage", True, out.startswith("Usage: zym-usb.exe "))
    out, rc = s.wine(exe, "--version")
    expect("--version", ("zym-usb 1.0.0\n", 0), (out, rc))


USAGE_WHAT = "zym-usb kann nicht starten: die Befehlszeile enthält einen Fehler."
USAGE_MEND = ("Den Menüeintrag oder die Verknüpfung berichtigen; zym-usb.exe --help nennt alle "
              "Optionen.")
POINTER = "zym-usb.exe --help lists the options."
KEYS_WHAT = "zym-usb kann nicht starten: diese Tasten kann es nicht tippen."
KEYS_MEND = ("Die Tasten im Menüeintrag oder in der Verknüpfung berichtigen (zym-usb.exe --help "
             "zeigt ihre Schreibweise); ein Zeichen braucht eine Taste im Tastaturlayout.")
LOG_MEND = "Den Ordner anlegen oder mit --log eine andere Datei wählen."

# name: (arguments, exit code, the box's lines, the lines on standard error).
# A shortcut's target line gives these; no main form is shown for any.
START_FAULTS = {
    "unknown argument": (["--reconnect", "--bogus"], 2,
                         [USAGE_WHAT, "unknown argument: --bogus", USAGE_MEND],
                         ["zym-usb: unknown argument: --bogus", POINTER]),
    "flag with a value": (["--reconnect=x"], 2,
                          [USAGE_WHAT, '--reconnect takes no value, but was given "x"', USAGE_MEND],
                          ['zym-usb: --reconnect takes no value, but was given "x"', POINTER]),
    "value after a flag": (["--decimal-point", ",."], 2,
                           [USAGE_WHAT, '--decimal-point takes no value, but is followed by ",."',
                            USAGE_MEND],
                           ['zym-usb: --decimal-point takes no value, but is followed by ",."',
                            POINTER]),
    "unclosed brace": (["--after", "{TAB"], 2,
                       [KEYS_WHAT, '--after "{TAB": a "{" without its "}"', KEYS_MEND],
                       ['zym-usb: --after "{TAB": a "{" without its "}"']),
    "unknown key name": (["--before", "{TABB}"], 2,
                         [KEYS_WHAT, '--before "{TABB}": unknown key name {TABB}', KEYS_MEND],
                         ['zym-usb: --before "{TABB}": unknown key name {TABB}']),
}


def case_start_up_boxes(bins):
    """Every mistake on the command line and every key string SendKeys would
    refuse: its box (what is wrong, the line, how to mend it) with one OK
    button and the error icon, its line on standard error (a usage error's
    with the pointer to --help), the exit code after OK, no main form; a log
    file that cannot be opened likewise, in German with its mend."""
    s = WineSession(bins, "start-up-boxes")
    exe = s.install("full", s.build.standin)
    missing = "C:\\no-such-folder\\readings.csv"
    cases = s.path("cases.txt")
    with open(cases, "w") as f:
        for name, (args, _, _, _) in START_FAULTS.items():
            f.write("\t".join([name, winpath(exe)] + ["arg:" + a for a in args]) + "\n")
        f.write("\t".join(["log", winpath(exe), "arg:--log", "arg:" + missing]) + "\n")
    results = s.probe("boxes", winpath(cases)).splitlines()
    errors = s.wine_stderr().splitlines()
    expected_errors = []
    for name, (_, exit_code, box, err) in START_FAULTS.items():
        line = "%s\texit=%d\tform=0\tbuttons=1\ticon=1\ttext=%s" % (name, exit_code,
                                                                    "\\n".join(box))
        expect("box: " + name, line, next((r for r in results if r.startswith(name + "\t")), ""))
        expected_errors += err
    log = next((r for r in results if r.startswith("log\t")), "")
    head = "log\texit=1\tform=0\tbuttons=1\ticon=1\ttext=Die Protokolldatei %s lässt sich " \
           "nicht öffnen: " % missing
    expect("box: the log, with what to do", (True, True),
           (log.startswith(head), log.endswith("\\n" + LOG_MEND)))
    log_lines = [l for l in errors if l.startswith("Die Protokolldatei ")]
    expect("... and its line", True,
           len(log_lines) == 1 and log_lines[0].endswith(" (%s)" % LOG_MEND))
    expect("each fault's lines on standard error", sorted(expected_errors),
           sorted(l for l in errors if l not in log_lines))


def case_after_tab_and_log(bins):
    """--after "{TAB}"
    --decimal-point --log FILE: each value with a point and Tab into the
    focused window; each on record in the log, as the window
    shows it, in whole CR LF lines appended to what the file held."""
    s = WineSession(bins, "after-tab-and-log")
    exe = s.install("full", s.build.standin)
    readings = s.path("readings.txt")
    received = s.path("received.txt")
    log = s.path("readings.csv")
    open(readings, "wb").close()
    with open(log, "wb") as f:
        f.write(b"2026-01-01T00:00:00.000+01:00;9,99\r\n")
    start_zym(s, exe, ["--after", "{TAB}", "--decimal-point", "--log", winpath(log)],
              {"ZYM_STANDIN_INPUT": winpath(readings)})
    expect("main form shown", True, s.wait_form())
    s.start_target(received)
    with open(readings, "ab") as f:
        f.write(b"1,23\r\n12,3\r\n4,5\r\n")
    wait_for("both readings", lambda: received_text(received) == "1.23\t4.5\t", 30)
    expect("typed with a point, Tab after each, no Enter", "1.23\t4.5\t", received_text(received))
    expect("panel shows the value as it came", "4,5 m/s", value("panel_text", s.probe("windows")))
    with open(log, "rb") as f:
        data = f.read().decode("ascii")
    expect("log in whole CR LF lines", True, data.endswith("\r\n") and "\n" not in
           data.replace("\r\n", ""))
    lines = data.split("\r\n")[:-1]
    values = [m.group(1) if m else line for line, m in ((l, LOG_LINE.match(l)) for l in lines)]
    expect("log lines: the old one kept, then each reading", ["9,99", "1,23", "4,5"],
           [lines[0][-4:]] + values[1:])
    expect("closed: exit code", 0, s.close_zym())


def case_event_after_reconnect(bins):
    """A driver that refuses the receive event for a dying handle: the reader
    polls that handle, and arms the event again for the handle of the cable's
    return instead of polling for the rest of the run."""
    s = WineSession(bins, "event-after-reconnect")
    exe = s.install("notify", s.build.notify)
    readings = s.path("readings.txt")
    received = s.path("received.txt")
    unplugged = s.path("unplugged")
    log = s.path("notify.log")
    open(readings, "wb").close()
    start_zym(s, exe, ["--reconnect"], {
        "ZYM_NOTIFY_INPUT": winpath(readings), "ZYM_NOTIFY_LOG": winpath(log),
        "ZYM_NOTIFY_UNPLUGGED": winpath(unplugged), "ZYM_NOTIFY_REFUSE_FIRST": "1"})
    s.wait_form()
    s.start_target(received)
    with open(readings, "ab") as f:
        f.write(b"1,23\r")
    wait_for("the first reading", lambda: received_text(received) == "1,23\n", 30)
    open(unplugged, "w").close()
    wait_title(s, " Kabel fehlt")
    os.unlink(unplugged)
    wait_title(s, "ZYM --> USB")
    with open(readings, "ab") as f:
        f.write(b"4,56\r")
    wait_for("the reading after the return", lambda: received_text(received) == "1,23\n4,56\n",
             30)
    expect("the event refused, then armed for the new handle",
           ["FT_SetEventNotification 1 refused", "FT_SetEventNotification 1 event"],
           [line.rstrip("\n") for line in open(log)])
    expect("closed: exit code", 0, s.close_zym())


def case_reconnect(bins):
    """--reconnect: started without the cable the form shows "Kabel fehlt";
    the cable is found once it is there, set up as at start, readings typed;
    pulled, "Kabel fehlt" again and no box; back, readings again."""
    s = WineSession(bins, "reconnect")
    exe = s.install("full", s.build.standin)
    readings = s.path("readings.txt")
    received = s.path("received.txt")
    unplugged = s.path("unplugged")
    driver_log = s.path("driver.log")
    open(readings, "wb").close()
    open(unplugged, "w").close()
    zym = start_zym(s, exe, ["--reconnect"], {
        "ZYM_STANDIN_INPUT": winpath(readings), "ZYM_STANDIN_UNPLUGGED": winpath(unplugged),
        "ZYM_STANDIN_LOG": winpath(driver_log)})
    expect("main form shown without the cable", True, s.wait_form())
    windows = s.probe("windows")
    expect("without the cable: panel", "Kabel fehlt", value("panel_text", windows))
    expect("without the cable: application title", " Kabel fehlt", value("app_title", windows))
    s.start_target(received)

    os.unlink(unplugged)
    returned = time.monotonic()
    wait_title(s, "ZYM --> USB")
    print("     (found %.1f s after its return)" % (time.monotonic() - returned))
    expect("found: panel", "USB o.k.", value("panel_text", s.probe("windows")))
    with open(driver_log) as f:
        log = [line.rstrip("\n") for line in f]
    last_open = max(i for i, line in enumerate(log) if line.startswith("FT_OpenEx"))
    expect("set up as at start", ['FT_OpenEx "ZYM / USB" 2', "FT_SetBaudRate 4800",
                                  "FT_SetDataCharacteristics 8 0 0", "FT_SetFlowControl 0 17 19",
                                  "FT_Purge 1"], log[last_open:last_open + 5])
    with open(readings, "ab") as f:
        f.write(b"1,23\r\n")
    wait_for("the first reading", lambda: received_text(received) == "1,23\n", 30)

    open(unplugged, "w").close()
    wait_title(s, " Kabel fehlt")
    expect("pulled: still running, no box", True, zym.running())
    os.unlink(unplugged)
    wait_title(s, "ZYM --> USB")
    with open(readings, "ab") as f:
        f.write(b"4,56\r\n")
    wait_for("the reading after the return", lambda: received_text(received) == "1,23\n4,56\n", 30)
    expect("readings before and after the pull", "1,23\n4,56\n", received_text(received))

    open(unplugged, "w").close()
    wait_title(s, " Kabel fehlt")
    expect("closed while waiting: exit code", 0, s.close_zym(5))


# The entries of the window's menu, as the system menu sends them.
MENU_PAUSE = "0110"


def case_saved_settings_and_pause(bins):
    """Tab saved in %APPDATA%\\zym-usb\\zym-usb.ini (CR LF, a byte order
    mark) over the machine's %ProgramData% file, the command line over both;
    Anhalten from the task-bar button's menu: a reading shown and counted,
    not typed; Fortsetzen types the next."""
    s = WineSession(bins, "saved-settings")
    exe = s.install("full", s.build.standin)
    drive = os.path.join(s.env["WINEPREFIX"], "drive_c")
    users = os.path.join(drive, "users")
    user = [u for u in os.listdir(users) if u != "Public"][0]
    saved = os.path.join(users, user, "AppData", "Roaming", "zym-usb", "zym-usb.ini")
    machine = os.path.join(drive, "ProgramData", "zym-usb", "zym-usb.ini")
    for path, text in ((saved, b"\xef\xbb\xbf[zym-usb]\r\nafter = {TAB}\r\n"),
                       (machine, b"[zym-usb]\r\nafter=~\r\ndecimal-point=1\r\n")):
        os.makedirs(os.path.dirname(path), exist_ok=True)
        with open(path, "wb") as f:
            f.write(text)
    readings = s.path("readings.txt")
    received = s.path("received.txt")
    open(readings, "wb").close()
    start_zym(s, exe, [], {"ZYM_STANDIN_INPUT": winpath(readings)})
    expect("main form shown", True, s.wait_form())
    s.start_target(received)
    with open(readings, "ab") as f:
        f.write(b"1,23\r\n")
    wait_for("the first reading", lambda: received_text(received) == "1.23\t", 30)
    expect("the user's Tab over the machine's Enter, the machine's point", "1.23\t",
           received_text(received))

    s.probe("syscommand", MENU_PAUSE)
    wait_title(s, " angehalten")
    with open(readings, "ab") as f:
        f.write(b"4,56\r\n")
    wait_title(s, " angehalten - 1 Wert nicht getippt")
    expect("paused: shown", "4,56 m/s", value("panel_text", s.probe("windows")))
    s.probe("syscommand", MENU_PAUSE)
    wait_title(s, " 4,56 m/s")
    with open(readings, "ab") as f:
        f.write(b"7,89\r\n")
    wait_for("the reading after Fortsetzen", lambda: received_text(received) == "1.23\t7.89\t", 30)
    expect("the paused one never typed", "1.23\t7.89\t", received_text(received))
    expect("closed: exit code", 0, s.close_zym())

    # The command line over both files, for its run.
    open(received, "wb").close()
    start_zym(s, exe, ["--after", "~"], {"ZYM_STANDIN_INPUT": winpath(readings)})
    expect("main form shown again", True, s.wait_form())
    s.probe("activate", "target")
    with open(readings, "ab") as f:
        f.write(b"2,34\r\n")
    wait_for("the reading with Enter", lambda: received_text(received).endswith("2.34\n"), 30)
    expect("--after over the saved Tab", True, received_text(received).endswith("2.34\n"))
    expect("closed: exit code", 0, s.close_zym())


MENU_SETTINGS = "0100"
DIALOG = "Einstellungen - zym-usb"


def case_settings_dialog_and_startup(bins):
    """The Win32 dialog driven by keys from the task-bar button's menu: Tab
    after each reading and start at login, OK: the INI under %APPDATA%, the
    next reading with Tab, the Startup folder's shortcut; off again, exactly
    that shortcut gone."""
    s = WineSession(bins, "settings-dialog")
    exe = s.install("full", s.build.standin)
    roaming = os.path.join(s.env["WINEPREFIX"], "drive_c", "users",
                           [u for u in os.listdir(os.path.join(s.env["WINEPREFIX"], "drive_c",
                                                               "users")) if u != "Public"][0],
                           "AppData", "Roaming")
    ini = os.path.join(roaming, "zym-usb", "zym-usb.ini")
    startup = os.path.join(roaming, "Microsoft", "Windows", "Start Menu", "Programs")
    startup = os.path.join(startup, [d for d in os.listdir(startup) if d.lower() == "startup"][0])
    others = sorted(os.listdir(startup))
    readings = s.path("readings.txt")
    received = s.path("received.txt")
    open(readings, "wb").close()
    start_zym(s, exe, [], {"ZYM_STANDIN_INPUT": winpath(readings)})
    expect("main form shown", True, s.wait_form())
    s.start_target(received, once=True)

    def dialog(*keys):
        s.probe("syscommand", MENU_SETTINGS)
        expect("the dialog has the focus", "1", value("foreground", s.probe("foreground", DIALOG)))
        s.x("xdotool", "key", "--delay", "30", *keys)
        wait_for("the dialog to close", lambda: value("titled", s.probe("titled", DIALOG)) == "0",
                 20)

    dialog("Down", "alt+a", "Return")
    with open(ini, "rb") as f:
        text = f.read().decode("utf-8")
    expect("the INI under %APPDATA% with Tab", True, "\r\nafter = {TAB}\r\n" in text)
    expect("the Startup folder: the shortcut added", sorted(others + ["zym-usb.lnk"]),
           sorted(os.listdir(startup)))
    s.probe("activate", "target")
    with open(readings, "ab") as f:
        f.write(b"1,23\r\n")
    wait_for("the reading with Tab", lambda: received_text(received) == "1,23\t", 30)
    expect("typed with Tab, no restart", "1,23\t", received_text(received))

    dialog("alt+a", "Return")
    expect("the Startup folder: exactly the shortcut gone", others, sorted(os.listdir(startup)))
    expect("closed: exit code", 0, s.close_zym())
