"""End-to-end cases on Linux, each on its own Xvfb: every fault that stops
zym-usb before its window opens is shown in a "Fehler" box (read back
through the clipboard, as a user copies it with Ctrl+C), said on standard
error, and ends with its exit code after OK, without the main window; where
there is no desktop, standard error says what to do instead."""

import os
import subprocess

from harness import NOT_FOUND, check, wait_for
from x_session import Session

KEYS_WHAT = "zym-usb kann nicht starten: diese Tasten kann es nicht tippen."
KEYS_MEND = ("Die Tasten im Menüeintrag oder in der Verknüpfung berichtigen (zym-usb --help "
             "zeigt ihre Schreibweise); ein Zeichen braucht eine Taste im Tastaturlayout.")
USAGE_WHAT = "zym-usb kann nicht starten: die Befehlszeile enthält einen Fehler."
USAGE_MEND = ("Den Menüeintrag oder die Verknüpfung berichtigen; zym-usb --help nennt alle "
              "Optionen.")
POINTER = "zym-usb --help lists the options."
KEYBOARD_WHAT = "zym-usb kann nicht starten: es findet keinen Weg zu tippen."


def keys(line):
    return [KEYS_WHAT, line, KEYS_MEND]


def usage(line):
    return [USAGE_WHAT, line, USAGE_MEND]


# name: (arguments, environment, exit code, the box's lines). "{dir}" is the
# case's own folder; the cable is missing in every case, so that a box for it
# would show too if the fault did not stop the start before it.
FAULTS = {
    "unknown-key-name": (["--after", "{TABB}"], {}, 2,
                         keys('--after "{TABB}": unknown key name {TABB}')),
    "unclosed-brace": (["--before", "{"], {}, 2,
                       keys('--before "{": a "{" without its "}"')),
    "character-without-a-key": (["--after", "ä"], {}, 2,
                                keys('--after "ä": no key of the keyboard layout types "ä"')),
    "character-outside-the-code-page": (
        ["--after", "→"], {}, 2,
        usage('--after "?": the character U+2192 "?" cannot be typed: zym-usb types the '
              'characters of Windows-1252')),
    "unknown-option": (["--bogus"], {}, 2, usage("unknown argument: --bogus")),
    "flag-with-a-value": (["--reconnect=x"], {}, 2,
                          usage('--reconnect takes no value, but was given "x"')),
    "value-after-a-flag": (["--decimal-point", ",."], {}, 2,
                           usage('--decimal-point takes no value, but is followed by ",."')),
    "missing-value": (["--device"], {}, 2, usage("--device needs the path of a serial device")),
    "bad-layout": (["--layout", "xx"], {}, 1,
                   [KEYBOARD_WHAT, 'xkbcommon knows no keyboard layout "xx"',
                    "Abhilfe: das Tastaturlayout von --layout prüfen (etwa de, us, fr oder "
                    "de:nodeadkeys) oder --layout weglassen."]),
    # The Wayland virtual keyboard on a session without a compositor.
    "keyboard-unavailable": (["--keyboard", "wayland"], {}, 1, None),
    # A path with a character beyond ASCII, as UTF-8 names it, shown whole.
    "log-cannot-be-opened": (
        ["--log", "{dir}/kein-Ördner/readings.csv"], {}, 1,
        ["Die Protokolldatei {dir}/kein-Ördner/readings.csv lässt sich nicht öffnen: No such "
         "file or directory", "Den Ordner anlegen oder mit --log eine andere Datei wählen."]),
    "no-cable": (["--device", "{dir}/no-such-tty"], {}, 1,
                 [NOT_FOUND, "{dir}/no-such-tty: No such file or directory - Kabel einstecken "
                  "oder den Anschluss mit --device PFAD angeben"]),
    "driver-cannot-be-loaded": (
        [], {"ZYM_FTD2XX_LIBRARY": "{dir}/no-libftd2xx.so"}, 1,
        ["FTDI-Treiber {dir}/no-libftd2xx.so nicht ladbar: {dir}/no-libftd2xx.so: cannot open "
         "shared object file: No such file or directory",
         "ZYM_FTD2XX_LIBRARY auf FTDIs libftd2xx.so zeigen lassen oder die Variable entfernen: "
         "dann liest zym-usb das Kabel über den seriellen Anschluss des Kernels."]),
}


def clipboard(s):
    return s.x(s.bins.target, "--clipboard")


def fault_case(name):
    args, env, exit_code, box = FAULTS[name]

    def run(bins):
        s = Session(bins, "box-" + name)
        try:
            fill = lambda text: text.replace("{dir}", s.dir)
            s.start_zym(*[fill(a) for a in args], env={k: fill(v) for k, v in env.items()})
            box_window = s.window("Fehler")
            check(not s.windows("ZYM"), "the main window was shown")
            # Ctrl+C copies the box's text, as on Windows.
            s.x("xdotool", "windowfocus", "--sync", str(box_window))
            s.x("xdotool", "key", "ctrl+c")
            text = wait_for("the box's text on the clipboard", lambda: clipboard(s), 10)
            lines = text.split("\n")
            if box is not None:
                check(lines == [fill(l) for l in box], "the box says %r" % lines)
            else:
                check(len(lines) == 3 and lines[0] == KEYBOARD_WHAT and
                      "--keyboard" in lines[2], "the box says %r" % lines)
            check(s.zym.running(), "ended before OK")
            s.press_ok()
            rc = s.zym.wait(10)
            check(rc == exit_code, "exit code %s, expected %s" % (rc, exit_code))
            err = [l for l in s.zym.stderr().splitlines()
                   if not l.startswith(("zym-usb: typing through", "QStandardPaths",
                                        "xkbcommon: "))]
            if lines[0] == USAGE_WHAT:  # one line and the pointer, not the whole usage
                expected = ["zym-usb: " + lines[1], POINTER]
            elif lines[0] in (KEYS_WHAT, KEYBOARD_WHAT):
                expected = ["zym-usb: " + lines[1]]
            else:  # a driver's or the log's box: its text on one line, the mend in parentheses
                expected = ["%s (%s)" % (lines[0], lines[1])]
            check(err[-len(expected):] == expected and len(err) == len(expected),
                  "stderr %r, expected %r" % (err, expected))
        finally:
            s.close()
    return run


CASES = {name: fault_case(name) for name in FAULTS}


def case_no_desktop(bins):
    """No box where there is no desktop: the fault's line, then what to do,
    whether no display is named or the one named does not answer."""
    s = Session(bins, "no-desktop")
    try:
        base = {k: v for k, v in s.env.items() if k not in ("DISPLAY", "WAYLAND_DISPLAY")}
        runs = [({}, "neither DISPLAY nor WAYLAND_DISPLAY is set", 2),
                ({"DISPLAY": ":9999"}, 'the X display ":9999" (DISPLAY) does not answer', 2),
                ({"WAYLAND_DISPLAY": "no-compositor"},
                 'the Wayland compositor "no-compositor" (WAYLAND_DISPLAY, in XDG_RUNTIME_DIR) '
                 "does not answer", 2)]
        for env, why, exit_code in runs:
            environment = dict(base, **env)
            result = subprocess.run([bins.zym, "--bogus"], env=environment, capture_output=True,
                                    timeout=20)
            err = result.stderr.decode().splitlines()
            check(result.returncode == exit_code, "%s: exit code %s" % (env, result.returncode))
            check(err[:2] == ["zym-usb: unknown argument: --bogus", POINTER],
                  "%s: stderr %r" % (env, err))
            check(len(err) == 3 and err[2].startswith("zym-usb: no window can be shown: " + why)
                  and "a desktop you are logged in to" in err[2], "%s: stderr %r" % (env, err))
        # A fault after the keyboard, with --keyboard that needs no desktop: the
        # same line instead of Qt's abort.
        result = subprocess.run([bins.zym, "--device", s.path("no-such-tty")], env=base,
                                capture_output=True, timeout=20)
        err = result.stderr.decode()
        check(result.returncode == 1 and "no window can be shown" in err,
              "no desktop, no cable: %s %r" % (result.returncode, err))
    finally:
        s.close()


def case_character_of_the_layout(bins):
    """--after ä on a layout that has ä: typed after each value."""
    s = Session(bins, "after-umlaut", "de")
    try:
        s.start_sim("--hold", feed=True)
        s.start_zym("--device", s.slave, "--after", "ä~")
        s.zym_window = s.window("ZYM")
        s.start_target()
        s.feed_sim(b"1,23\r\n4,56\r\n")
        wait_for("both readings", lambda: len(s.typed_lines()) >= 2, 15)
        check(s.typed_lines() == ["1,23ä", "4,56ä"], "typed %r" % s.typed())
    finally:
        s.close()
