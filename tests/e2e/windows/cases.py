"""End-to-end cases of the cross-built zym-usb.exe under Wine, each in its own
Wine prefix on its own Xvfb, against the stand-in ftd2xx.dll: the program
file's imports, version and icon; readings typed with Enter into a target
window, in order, ignored lines not typed, syntax characters typed literally;
every character of Windows-1252 typed exactly into a Unicode window on the us
and de layouts; the window texts and properties; the window closed while
readings arrive, exit code 0; the wait on the receive event of a driver that
has one; every failing status from every driver call, a missing driver or
driver function, no device and a pulled cable, each as its box, OK pressed,
exit code 1. Each check prints a line when it holds."""

import os
import subprocess
import time

from harness import DRIVER_CALLS, Failure, driver_box, every_character_readings, wait_for
from wine_session import WineSession, expect, value, winpath

START_UP_LOG = ['FT_OpenEx "ZYM / USB" 2', "FT_SetBaudRate 4800",
                "FT_SetDataCharacteristics 8 0 0", "FT_SetFlowControl 0 17 19", "FT_Purge 1",
                "FT_SetLatencyTimer 2", "FT_SetChars 13 1 0 0"]


def read(path):
    """A file's text as the shell's $(cat) gives it: without the carriage
    returns of Windows' lines and the newlines at its end; "" when missing."""
    try:
        with open(path, "rb") as f:
            return f.read().decode("utf-8", "replace").replace("\r", "").rstrip("\n")
    except FileNotFoundError:
        return ""


def has_line(path, line):
    return line in read(path).split("\n")


def lines_in(path):
    with open(path, "rb") as f:
        return f.read().count(b"\n")


def arrived(what, predicate, timeout):
    """Waits as wait_for does; False when the time runs out, for a check that
    then says what did arrive."""
    try:
        return wait_for(what, predicate, timeout)
    except Failure:
        return False


def case_program_file(bins):
    """Static: nothing to install beside it but FTDI's driver, which it loads
    itself; its version resource and its icon."""
    s = WineSession(bins, "program-file")
    exe = s.build.exe
    dump = subprocess.run(["x86_64-w64-mingw32-objdump", "-p", exe], capture_output=True,
                          check=True).stdout.decode()
    imports = sorted(line.split("DLL Name:", 1)[1].strip().upper()
                     for line in dump.splitlines() if "DLL Name:" in line)
    expect("imports only system DLLs",
           "ADVAPI32.DLL COMCTL32.DLL COMDLG32.DLL GDI32.DLL KERNEL32.DLL MSVCRT.DLL OLE32.DLL "
           "USER32.DLL WINMM.DLL WTSAPI32.DLL", " ".join(imports))
    version = s.probe("version", winpath(exe))
    expect("file version", "1.0.0.0", value("file_version", version))
    expect("product version", "1.0.0.0", value("product_version", version))
    expect("version block in Windows-1252", "0407-1252", value("translation", version))
    expect("internal name", "ZYM_USB", value("InternalName", version))
    expect("product name", "Option ZYM / USB", value("ProductName", version))
    expect("file description", "ZYM-Messwerte über USB einlesen", value("FileDescription", version))
    expect("comments",
           "Die ZYM-Messwerte werden über den Tastatur-Puffer in die focussierte Anwendung "
           "eingeschrieben.", value("Comments", version))
    icon = s.probe("icon", winpath(exe))
    expect("program icon: one 16x16 24-bit image", "1 16x16x24",
           value("icon_images", icon) + " " + value("icon_image", icon))
    expect("program icon: colour and mask", "16x16 16x16",
           value("icon_color", icon) + " " + value("icon_mask", icon))
    expect("program icon: shown for the file", "1", value("exe_icons", icon))


def case_readings(bins):
    """Readings typed into the focused application, the form and the
    application window around them; then the form closed while a stream of
    readings arrives: exit code 0 at once, none lost, doubled or reordered."""
    s = WineSession(bins, "readings")
    exe = s.install("full", s.build.standin)
    readings = s.path("readings.txt")
    received = s.path("received.txt")
    driver_log = s.path("driver.log")
    open(readings, "wb").close()
    zym = s.start_zym(exe, {"ZYM_STANDIN_INPUT": winpath(readings),
                            "ZYM_STANDIN_LOG": winpath(driver_log)})
    expect("main form shown", True, s.wait_form())
    windows = s.probe("windows")
    expect("before any line: panel", "USB o.k.", value("panel_text", windows))
    expect("before any line: application title", "ZYM --> USB", value("app_title", windows))
    expect("driver calls at start-up, in order, with their arguments", START_UP_LOG,
           read(driver_log).split("\n")[:7])
    # Before the target starts: these activate the form.
    expect("maximised no larger than designed", "1",
           value("maximized_within_design", s.probe("maximize")))
    minimized = s.probe("minimize-restore")
    expect("minimised to the task-bar button and restored from it", "1 1",
           value("minimized_to_task_bar", minimized) + " " +
           value("restored_from_task_bar", minimized))

    s.start_target(received)
    print("ok   target window has the focus")
    # Accepted: a digit and a comma in second place, cut to four characters.
    # The rest is ignored. Syntax characters of the key strings are typed as
    # themselves.
    lines = ["1,23", "12,3", "-1,23", "0.50", "", "5", "1,2345", "1,2", "7,", "3,14" + "x" * 124]
    with open(readings, "ab") as f:
        f.write(b"".join(line.encode() + b"\r\n" for line in lines))
        f.write(b"".join(v.encode() + b"\r" for v in ["+,12", "^,%~", "{,}(", "),+^", "0,5"]))
    expected = ["1,23", "1,23", "1,2", "7,", "3,14", "+,12", "^,%~", "{,}(", "),+^", "0,5"]
    arrived("the last reading", lambda: has_line(received, "0,5"), 30)
    expect("readings typed with Enter, in order, ignored lines not typed", "\n".join(expected),
           read(received))

    windows = s.probe("windows")
    expect("panel after readings", "0,5 m/s", value("panel_text", windows))
    expect("application title after readings", " 0,5 m/s", value("app_title", windows))
    expect("form caption", "ZYM", value("form_caption", windows))
    expect("form hint", "ZYM-Messwert ZYM-Messwert",
           " ".join(line[5:] for line in windows.splitlines() if line.startswith("hint=")))
    expect("application window: zero-sized, visible to the task bar", "1 0x0",
           value("app_visible", windows) + " " + value("app_size", windows))
    expect("form owned by the application window", "1", value("form_owner_is_app", windows))
    expect("form: sizeable window with system menu, minimise and maximise", "1",
           value("form_overlapped_window", windows))
    expect("form: 160x80 at 120 ppi, here at 96 ppi, centred", "96 128x64 1",
           " ".join(value(k, windows) for k in ("pixels_per_inch", "form_size", "form_centred")))
    expect("panel fills the client area, single-line border", "1",
           value("panel_fills_client", windows))
    # The probes above activated the form: readings waited meanwhile, which
    # zym-usb says, and that is no error.
    expect("no error lines while readings arrive", "",
           "\n".join(line for line in read(zym.stderr_path).split("\n")
                     if not line.startswith("zym-usb: readings ")))

    # The window closed while readings arrive: the process ends at once with 0.
    stream = ["%d,%02d" % (i % 10, i % 100) for i in range(1, 20001)]
    with open(readings, "ab") as f:
        f.write("".join(v + "\r" for v in stream).encode())
    wait_for("310 lines", lambda: lines_in(received) >= 310, 60)
    closed = time.monotonic()
    s.probe("close")
    rc = zym.wait(10)
    expect("closed while readings arrive: exit code", 0, rc)
    took = time.monotonic() - closed
    expect("closed while readings arrive: ended at once", True, took <= 5)
    # Whole lines only: the close may have cut the last reading short.
    with open(received, "rb") as f:
        whole = f.read().decode().replace("\r", "").split("\n")[:-1]
    typed = len(whole) - len(expected)
    expect("stream of readings: none lost, doubled or out of order", stream[:typed],
           whole[len(expected):])
    print("     (%d readings of the stream typed before the close)" % typed)


def case_own_window(bins):
    """A reading sent while zym-usb's form has the focus (the user clicked
    it) arrives in the target once the target has the focus again, in order
    with the rest; the title says meanwhile that and how many wait."""
    s = WineSession(bins, "own-window")
    exe = s.install("full", s.build.standin)
    readings = s.path("readings.txt")
    received = s.path("received.txt")
    open(readings, "wb").close()
    zym = s.start_zym(exe, {"ZYM_STANDIN_INPUT": winpath(readings)})
    expect("main form shown", True, s.wait_form())
    s.start_target(received, once=True)
    with open(readings, "ab") as f:
        f.write(b"1,01\r\n")
    arrived("the first reading", lambda: has_line(received, "1,01"), 30)
    expect("the first reading, into the target", "1,01", read(received))
    expect("zym-usb's form activated", "1", value("foreground", s.probe("activate", "form")))
    with open(readings, "ab") as f:
        f.write(b"5,55\r\n6,66\r\n")
    waiting = " 2 Werte warten - ZYM-Fenster aktiv"
    arrived("the title to count them", lambda: value("app_title", s.probe("windows")) == waiting,
            30)
    expect("the title while the form has the focus", waiting,
           value("app_title", s.probe("windows")))
    expect("nothing typed while the form has the focus", "1,01", read(received))
    expect("the target activated", "1", value("foreground", s.probe("activate", "target")))
    arrived("the readings that waited", lambda: has_line(received, "6,66"), 30)
    expect("every reading in order, into the target", "1,01\n5,55\n6,66", read(received))
    expect("zym-usb told why they waited", True,
           "readings wait: zym-usb's own window has the focus" in read(zym.stderr_path))


def every_character_case(bins, layout):
    """With the X keymap that Wine takes its layout from set to layout,
    readings that hold every printable ASCII character and every character of
    Windows-1252 above them arrive exactly in a Unicode window, and a plain
    reading after them too; no box waits for a click."""
    s = WineSession(bins, "every-character-" + layout)
    s.setxkbmap(layout)
    # "@" is Shift+2 on us, AltGr+Q on de.
    at = {"us": "0132", "de": "0651"}[layout]
    expect("%s: Wine takes the layout" % layout, "keyscan=" + at, s.probe("keyscan", "@").strip())
    values = every_character_readings() + ["1,23"]
    exe = s.install("full", s.build.standin)
    readings = s.path("input.txt")
    received = s.path("received.txt")
    open(readings, "wb").close()
    zym = s.start_zym(exe, {"ZYM_STANDIN_INPUT": winpath(readings)})
    expect("%s: main form shown" % layout, True, s.wait_form())
    s.start_target(received, unicode=True)
    with open(readings, "ab") as f:
        f.write(b"".join(v.encode("cp1252") + b"\r" for v in values))
    arrived("the plain reading", lambda: has_line(received, "1,23"), 60)
    expect("%s: every character of the readings arrives exactly, then a plain reading" % layout,
           "\n".join(values), read(received))
    expect("%s: no window named SendKeys" % layout, "titled=0", s.probe("titled", "SendKeys").strip())
    expect("%s: nothing on standard error" % layout, "", read(zym.stderr_path))
    s.close_zym()


def case_every_character_us(bins):
    every_character_case(bins, "us")


def case_every_character_de(bins):
    every_character_case(bins, "de")


def case_event_driver(bins):
    """A driver with FT_SetEventNotification: the reader waits on its event."""
    s = WineSession(bins, "event-driver")
    exe = s.install("notify", s.build.notify)
    readings = s.path("notify-readings.txt")
    received = s.path("notify-received.txt")
    log = s.path("notify.log")
    open(readings, "wb").close()
    s.start_zym(exe, {"ZYM_NOTIFY_INPUT": winpath(readings), "ZYM_NOTIFY_LOG": winpath(log)})
    s.wait_form()
    s.start_target(received)
    with open(readings, "ab") as f:
        f.write(b"4,56\r")
    wait_for("the reading", lambda: has_line(received, "4,56"), 30)
    expect("event driver: receive event armed", "FT_SetEventNotification 1 event", read(log))
    expect("event driver: reading typed", "4,56", read(received))
    expect("event driver: exit code after close", 0, s.close_zym())


def case_old_driver(bins):
    """An ftd2xx.dll without FT_SetLatencyTimer and FT_SetChars: zym-usb starts,
    says so in one line, and types at the chip's default pace."""
    s = WineSession(bins, "old-driver")
    exe = s.install("old", s.build.standin_no_pace)
    readings = s.path("readings.txt")
    received = s.path("received.txt")
    driver_log = s.path("driver.log")
    open(readings, "wb").close()
    zym = s.start_zym(exe, {"ZYM_STANDIN_INPUT": winpath(readings),
                            "ZYM_STANDIN_LOG": winpath(driver_log)})
    expect("old driver: main form shown", True, s.wait_form())
    s.start_target(received)
    with open(readings, "ab") as f:
        f.write(b"4,56\r")
    wait_for("the reading", lambda: has_line(received, "4,56"), 30)
    expect("old driver: reading typed", "4,56", read(received))
    expect("old driver: the set-up without the pace", START_UP_LOG[:5],
           read(driver_log).split("\n")[:5])
    expect("old driver: one line says so",
           ["zym-usb: ftd2xx.dll has no FT_SetLatencyTimer; the cable keeps the chip's "
            "default pace"],
           [line for line in read(zym.stderr_path).split("\n")
            if not line.startswith("zym-usb: readings ")])
    expect("old driver: exit code after close", 0, s.close_zym())


def case_two_instruments(bins):
    """Two cables, two zym-usb.exe and one target: each takes its own cable, a
    third finds both taken and says how many, --serial on a taken cable is
    refused; both instruments send at once and every line the target receives
    is one whole reading, each instrument's in order."""
    s = WineSession(bins, "two-instruments")
    exe = s.install("full", s.build.standin)
    claims = s.path("claims")
    os.mkdir(claims)
    inputs = {serial: s.path("in-%s.txt" % serial) for serial in ("A1", "B2")}
    for path in inputs.values():
        open(path, "wb").close()
    env = {"ZYM_STANDIN_DEVICES": "A1=ZYM / USB;C3=FT232R USB UART;B2=ZYM / USB",
           "ZYM_STANDIN_CLAIMS": winpath(claims),
           "ZYM_STANDIN_INPUT": winpath(s.path("in-{serial}.txt"))}
    logs = [s.path("driver-%d.log" % n) for n in (1, 2)]
    for n, log in enumerate(logs):
        s.start_zym(exe, dict(env, ZYM_STANDIN_LOG=winpath(log)), name="zym-usb-%d" % (n + 1))
        wait_for("zym-usb %d set up" % (n + 1), lambda: has_line(log, "FT_SetChars 13 1 0 0"), 30)
    opens = [[line for line in read(log).split("\n") if line.startswith("FT_OpenEx")]
             for log in logs]
    expect("each its own cable, by its serial number",
           [['FT_OpenEx "A1" 1'], ['FT_OpenEx "B2" 1']], opens)

    cases = s.path("cases.txt")
    settings = ["%s=%s" % item for item in env.items()]
    with open(cases, "w") as f:
        f.write("\t".join(["all taken", winpath(exe)] + settings) + "\n")
        f.write("\t".join(["serial taken", winpath(exe)] + settings +
                          ["arg:--serial", "arg:B2"]) + "\n")
    results = s.probe("boxes", winpath(cases)).splitlines()
    taken = ("ZYM --> USB Kabel nicht angeschlossen - Device Not Opened...\\n%s")
    for name, mend in (
            ("all taken", "2 ZYM-Kabel gefunden, alle werden von anderen Programmen benutzt: "
                          "eines beenden oder ein weiteres Kabel einstecken und zym-usb neu "
                          "starten"),
            ("serial taken", "Das Kabel ist da, lässt sich aber nicht öffnen: ein anderes "
                             "Programm, das es benutzt (auch ein zweites zym-usb), beenden und "
                             "zym-usb neu starten.")):
        expect("box: " + name, "%s\texit=1\tform=0\tbuttons=1\ticon=1\ttext=%s" %
               (name, taken % mend), next((r for r in results if r.startswith(name + "\t")), ""))

    received = s.path("received.txt")
    s.start_target(received)
    count = 100
    sent = {serial: ["%d,%02d" % (n + 1, i % 100) for i in range(count)]
            for n, serial in enumerate(("A1", "B2"))}
    for serial, readings in sent.items():
        with open(inputs[serial], "ab") as f:
            f.write("".join(v + "\r" for v in readings).encode())
    arrived("every reading of both", lambda: lines_in(received) >= 2 * count, 120)
    lines = read(received).split("\n")
    expect("every line one whole reading of one instrument, none lost, each in order",
           sent, {serial: [line for line in lines if line.startswith(str(n + 1) + ",")]
                  for n, serial in enumerate(("A1", "B2"))})
    expect("nothing else arrived", 2 * count, len(lines))


def case_form_at_144_ppi(bins):
    """Another screen resolution: the form is scaled to it."""
    s = WineSession(bins, "form-at-144-ppi")
    s.reg_add(r"HKCU\Control Panel\Desktop", "/v", "LogPixels", "/t", "REG_DWORD", "/d", "144",
              "/f")
    s.start_zym(s.install("full", s.build.standin))
    s.wait_form()
    windows = s.probe("windows")
    expect("form at 144 ppi: 192x96, centred", "144 192x96 1",
           " ".join(value(k, windows) for k in ("pixels_per_inch", "form_size", "form_centred")))
    s.close_zym()


# -- error boxes: text, one OK button, the error icon, exit code 1 ---------------

def case_boxes(bins):
    """Every failing status of every driver call, no device, a pulled cable,
    no ftd2xx.dll and one without FT_Read: each its box with its text and
    below it what to do, one OK button and the error icon, the main form
    shown only where the reader thread failed, exit code 1; each box's text
    also on standard error, the second line in parentheses."""
    s = WineSession(bins, "boxes")
    full = s.install("full", s.build.standin)
    nodll = s.install("nodll")
    partial = s.install("partial", s.build.partial)
    reading = s.path("one-reading.txt")
    with open(reading, "wb") as f:
        f.write(b"1,23\r")
    # Bytes but no whole line: a typed Enter would press OK in another case's box.
    unfinished = s.path("unfinished-line.txt")
    with open(unfinished, "wb") as f:
        f.write(b"1,2")
    runs = []  # (name, exe, environment, main form shown, box lines, line on standard error)
    for index, (call, prefix) in enumerate(DRIVER_CALLS):
        # The reader thread's calls fail while the form is up; the others before it exists.
        form = 1 if index >= 5 else 0
        for status in range(1, 8):
            box, line = driver_box(call, prefix, status)
            runs.append(("%s:%d" % (call, status), full,
                         ["ZYM_STANDIN_FAIL=%s:%d" % (call, status),
                          "ZYM_STANDIN_INPUT=" + winpath(reading)], form, box, line))
    not_found = driver_box("FT_OpenEx", DRIVER_CALLS[0][1], 2)
    pulled = driver_box("FT_Read", "FT_Read", 4)
    runs.append(("no device", full, ["ZYM_STANDIN_DESCRIPTION=Other"], 0) + not_found)
    runs.append(("cable pulled", full, ["ZYM_STANDIN_INPUT=" + winpath(unfinished),
                                        "ZYM_STANDIN_EOF=io"], 1) + pulled)
    no_dll = ["ftd2xx.dll nicht gefunden - ist der FTDI-Treiber (D2XX) installiert?",
              "Den D2XX-Treiber von FTDI installieren (Windows Update tut es meist, wenn das "
              "Kabel zum ersten Mal eingesteckt wird) und zym-usb neu starten."]
    no_read = ["ftd2xx.dll: Funktion FT_Read nicht gefunden",
               "Einen aktuellen D2XX-Treiber von FTDI installieren (FTDIs Treiberpaket) und "
               "zym-usb neu starten."]
    for name, exe, box in (("no ftd2xx.dll", nodll, no_dll),
                           ("ftd2xx.dll without FT_Read", partial, no_read)):
        runs.append((name, exe, [], 0, box, "%s (%s)" % tuple(box)))
    cases = s.path("cases.txt")
    with open(cases, "w") as f:
        for name, exe, env, _, _, _ in runs:
            f.write("\t".join([name, winpath(exe)] + env) + "\n")

    start = time.monotonic()
    results = s.probe("boxes", winpath(cases)).splitlines()
    for name, _, _, form, box, _ in runs:
        line = "%s\texit=1\tform=%d\tbuttons=1\ticon=1\ttext=%s" % (name, form, "\\n".join(box))
        got = next((r for r in results if r.startswith(name + "\t")), "")
        expect("box: " + name, line, got)
    errors = s.wine_stderr().splitlines()
    expect("each box's text also on standard error, as one line",
           sorted(line for _, _, _, _, _, line in runs), sorted(errors))
    print("     (%d boxes in %.0f s)" % (len(runs), time.monotonic() - start))
    for line in results:
        if line.startswith("# "):
            print("     (%s)" % line[2:])

