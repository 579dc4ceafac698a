#!/usr/bin/env python3
"""The one entry point of every end-to-end case, on every platform.

    harness.py CASE_FILE --list
    harness.py CASE_FILE CASE [--bin-dir DIR] [--build-dir DIR] [--sim ZYM_SIM]
                              [--standin LIBRARY] [--count N] [--seed S] [--keep]

A case file is a Python module; its cases are its functions named case_*,
called by the rest of the name with dashes (case_every_character_us is
"every-character-us"), and the entries of its CASES dict, for cases made
from a table. A case takes the run's Binaries; a case that takes count or seed
is given them too: count from --count (else the case's own default), seed
from --seed or ZYM_TEST_SEED, else a new one, printed first for a rerun.
CMake registers every case of a file as a CTest test (cmake/zym_e2e.cmake).

Also here: what every case needs whatever runs it, polling instead of
sleeping, checks, the texts of zym-usb's boxes and the readings built from
every character of Windows-1252."""

import argparse
import importlib.util
import inspect
import os
import random
import re
import signal
import subprocess
import sys
import time
import traceback

HERE = os.path.dirname(os.path.abspath(__file__))


class Failure(Exception):
    pass


# How long a case waits for an event it needs (a window, a file, a line)
# unless it names its own bound: never a guess of how long the event takes,
# only when to give up on it, with room for a busy machine. The kernel's
# guest, on one emulated processor, raises it.
BOUND_S = 30.0


def wait_for(what, predicate, timeout=None, interval=0.02):
    """Polls predicate until it returns something true; returns that."""
    if timeout is None:
        timeout = BOUND_S
    deadline = time.monotonic() + timeout
    while True:
        value = predicate()
        if value:
            return value
        if time.monotonic() > deadline:
            raise Failure("timed out after %.1f s waiting for %s" % (timeout, what))
        time.sleep(interval)


def settled(predicate, timeout=5.0, interval=0.02):
    """Polls predicate until it holds or timeout passes; whether it held. For
    a state that follows what a case waited for by a moment, such as the
    release of the Enter whose press ended the last line."""
    try:
        wait_for("a state to settle", predicate, timeout, interval)
        return True
    except Failure:
        return False


def check(condition, message):
    if not condition:
        raise Failure(message)


def expect_lines(got, expected):
    if got != expected:
        for i, (g, e) in enumerate(zip(got, expected)):
            if g != e:
                raise Failure("line %d: typed %r, expected %r" % (i + 1, g, e))
        raise Failure("typed %d lines, expected %d" % (len(got), len(expected)))


def wait_growing(lines, count, timeout, zym):
    """Waits until lines() holds count lines, as long as they keep coming
    (a new one at least every timeout seconds) and zym-usb keeps running;
    returns them."""
    last = [0, time.monotonic()]

    def enough():
        n = len(lines())
        if n != last[0]:
            last[:] = [n, time.monotonic()]
        elif time.monotonic() - last[1] > timeout:
            raise Failure("typing stalled after %d of %d lines" % (n, count))
        check(zym.running(), "zym-usb ended early:\n" + zym.stderr())
        return n >= count

    wait_for("%d typed lines" % count, enough, timeout=600)
    return lines()


def wait_lines(s, count, timeout=20):
    """Waits until the session's target has count lines, as long as they
    keep coming and zym-usb keeps running."""
    return wait_growing(s.typed_lines, count, timeout, s.zym)


# -- what zym-usb says and types ----------------------------------------------

IO_ERROR = " - IO Fehler - USB-Kabel entfernt? -"
NOT_FOUND = "ZYM --> USB Kabel nicht angeschlossen - Device Not Found...."

# The driver's calls in the order zym-usb makes them, each with the start of
# its error box's text, and what a failure's status adds to it; a pulled
# cable's status 4 has a text of its own (IO_ERROR).
DRIVER_CALLS = [
    ("FT_OpenEx", "ZYM --> USB Kabel nicht angeschlossen"),
    ("FT_SetBaudRate", "FT_SetBaudRate"),
    ("FT_SetDataCharacteristics", "FT_SetDataCharacteristics"),
    ("FT_SetFlowControl", "FT_SetFlowControl"),
    ("FT_Purge", "FT_Purge RX"),
    ("FT_GetQueueStatus", "FT_GetQueueStatus"),
    ("FT_Read", "FT_Read"),
]
STATUS_TEXTS = {1: " - Invalid Handle...", 2: " - Device Not Found....", 3: " - Device Not Opened...",
                5: " - Insufficient Resources...", 6: " - Invalid Parameter ..."}


def driver_error_text(prefix, status):
    """The box's text when the call whose text starts with prefix fails with
    status; empty for a status that has no text."""
    if status == 4:
        return IO_ERROR
    return prefix + STATUS_TEXTS[status] if status in STATUS_TEXTS else ""

# The box's second line for a status, where the driver tells no cause of its
# own (FTDI's driver, its stand-in): what to do.
STATUS_MENDS = {
    1: "Der Treiber kennt das Kabel nicht mehr: das Kabel aus- und wieder einstecken und "
       "zym-usb neu starten.",
    2: "Kein Kabel „ZYM / USB“ gefunden: das Kabel einstecken und zym-usb neu starten.",
    3: "Das Kabel ist da, lässt sich aber nicht öffnen: ein anderes Programm, das es benutzt "
       "(auch ein zweites zym-usb), beenden und zym-usb neu starten.",
    4: "Das Kabel wieder einstecken und zym-usb neu starten (mit --reconnect wartet zym-usb "
       "selbst auf das Kabel).",
    5: "Dem Treiber fehlen Ressourcen: andere Programme beenden oder den Rechner neu starten, "
       "dann zym-usb neu starten.",
    6: "Der Treiber lehnt die Einstellung der Leitung ab (4800 Baud, 8N1): einen aktuellen "
       "FTDI-Treiber installieren.",
}


def driver_box(call, prefix, status):
    """The box's lines and its line on standard error when the call fails
    with status on a driver that tells no cause: the text and the status's
    mend; a status without a text names the call instead."""
    text = driver_error_text(prefix, status)
    if not text:
        return ["%s: status %d" % (call, status)], "%s: status %d" % (call, status)
    return [text, STATUS_MENDS[status]], "%s (%s)" % (text, STATUS_MENDS[status])

# How soon a closed window ends the process: far below the time the readings
# still arriving take to type, far above what a busy machine needs.
CLOSE_BOUND_S = 3.0

# The bytes of Windows-1252 without a character.
NO_CHARACTER = (0x81, 0x8D, 0x8F, 0x90, 0x9D)


def reported(program, text):
    """The error box's text stood on standard error, alone or with the cause
    that the driver adds in parentheses."""
    return any(line == text or line.startswith(text + " (")
               for line in program.stderr().splitlines())


def crlf(values):
    return b"".join(v.encode("latin-1") + b"\r\n" for v in values)


def every_character_readings():
    """Readings that hold every printable ASCII character and every character
    of Windows-1252 above them, three to a reading, as text."""
    chars = [chr(c) for c in range(0x20, 0x7F)]
    chars += [bytes([b]).decode("cp1252") for b in range(0x80, 0x100) if b not in NO_CHARACTER]
    while len(chars) % 3:
        chars.append("0")
    return [chars[i] + "," + chars[i + 1] + chars[i + 2] for i in range(0, len(chars), 3)]


def cycling_readings(chars, rounds):
    """Readings of three of chars each (the first, and two after the comma),
    through all of them, rounds times, each round in another order, so that a
    reading seldom finds its characters where an earlier one left them."""
    readings = []
    for r in range(rounds):
        order = chars[r % 3::3] + chars[(r + 1) % 3::3] + chars[(r + 2) % 3::3]
        if r % 2:
            order.reverse()
        while len(order) % 3:
            order.append("0")
        readings += [order[i] + "," + order[i + 1] + order[i + 2]
                     for i in range(0, len(order), 3)]
    return readings


# -- programs ------------------------------------------------------------------

class Binaries:
    """Where the programs of a run are; Linux programs from --bin-dir, the
    Windows build's from --build-dir."""

    def __init__(self, bin_dir=None, standin=None, sim=None, build_dir=None):
        bin_dir = bin_dir or ""
        self.bin_dir = bin_dir
        self.build_dir = build_dir
        self.zym = os.path.join(bin_dir, "zym-usb")
        self.target = os.path.join(bin_dir, "zym-e2e-target")
        self.typist = os.path.join(bin_dir, "zym-e2e-typist")
        self.wayland_target = os.path.join(bin_dir, "zym-wayland-target")
        self.sim = sim or os.path.join(bin_dir, "zym-sim")
        self.standin = standin


class Program:
    """A started process with its output in files of the session. With
    group, one behind a wrapper (runuser, nice) or that starts others (sway
    its Xwayland) leads a process group of its own, and stop() ends the whole
    group: nothing of it outlives its case into the next. Without, only the
    process is ended (Wine's own processes serve every program of a prefix)."""

    # How long a program has to end on SIGTERM before SIGKILL; a group's gets
    # longer: a compositor under TCG on a busy host takes seconds.
    STOP_GRACE_S = 2
    GROUP_STOP_GRACE_S = 10

    def __init__(self, session, name, args, env=None, stdin=None, cwd=None, group=False):
        self.name = name
        self.group = group
        self.stdout_path = session.path(name + ".out")
        self.stderr_path = session.path(name + ".err")
        self.process = subprocess.Popen(
            args, env=env or session.env, stdin=stdin, cwd=cwd, start_new_session=group,
            stdout=open(self.stdout_path, "wb"), stderr=open(self.stderr_path, "wb"))
        session.programs.append(self)

    def stdout(self):
        with open(self.stdout_path, "rb") as f:
            return f.read().decode("utf-8", "replace")

    def stderr(self):
        with open(self.stderr_path, "rb") as f:
            return f.read().decode("utf-8", "replace")

    def running(self):
        return self.process.poll() is None

    def wait(self, timeout):
        try:
            return self.process.wait(timeout)
        except subprocess.TimeoutExpired:
            raise Failure("%s did not end within %.1f s" % (self.name, timeout))

    def _signal(self, sig):
        try:
            if self.group:
                os.killpg(self.process.pid, sig)
            else:
                self.process.send_signal(sig)
        except (ProcessLookupError, PermissionError):
            pass

    def stop(self):
        if self.process.poll() is None:
            self._signal(signal.SIGTERM)
            try:
                self.process.wait(self.GROUP_STOP_GRACE_S if self.group else self.STOP_GRACE_S)
            except subprocess.TimeoutExpired:
                self._signal(signal.SIGKILL)
        if self.group:
            # What is left of the group, whether its leader ended by itself or not.
            self._signal(signal.SIGKILL)
        self.process.wait()


def start_bus(session, name):
    """A dbus-daemon of the session's own, its address returned once it
    takes connections (it prints the address then). The session bus
    configuration lets a test's stand-in take a system service's name, so it
    serves as a private system bus too."""
    address = "unix:path=" + session.path(name + ".bus")
    bus = Program(session, "dbus-" + name, ["dbus-daemon", "--nofork", "--session",
                                            "--print-address", "--address=" + address])
    wait_for("the %s bus" % name, lambda: bus.stdout().endswith("\n") or not bus.running())
    check(bus.running(), "the %s bus did not start: %s" % (name, bus.stderr()))
    return address


def bus_call(address, dest, path, method, *args, check_rc=True):
    """A method call on the bus at address by dbus-send, as a user's tool
    makes it; the reply as dbus-send prints it (None for an error or no reply
    without check_rc)."""
    try:
        result = subprocess.run(["dbus-send", "--bus=" + address, "--print-reply",
                                 "--reply-timeout=20000", "--dest=" + dest, path, method] +
                                list(args), capture_output=True, timeout=30)
    except subprocess.TimeoutExpired:
        result = subprocess.CompletedProcess([], 1, b"", b"no answer within 30 s")
    if check_rc and result.returncode != 0:
        raise Failure("%s on %s failed: %s" % (method, dest, result.stderr.decode()))
    return result.stdout.decode() if result.returncode == 0 else None


def descendant(pid, name):
    """The process called name: pid itself or one of its descendants (a
    compositor started under runuser); None when there is none."""
    children = {}
    for entry in os.listdir("/proc"):
        if not entry.isdigit():
            continue
        try:
            with open("/proc/%s/stat" % entry) as f:
                stat = f.read()
        except OSError:
            continue
        comm = stat[stat.index("(") + 1:stat.rindex(")")]
        parent = int(stat[stat.rindex(")") + 2:].split()[1])
        children.setdefault(parent, []).append((int(entry), comm))
    todo = [pid]
    while todo:
        current = todo.pop()
        with open("/proc/%d/comm" % current) as f:
            if f.read().strip() == name:
                return current
        todo.extend(child for child, _ in children.get(current, []))
    return None


# Every session of this run (an X server, a compositor, a Wine prefix), for
# the logs and the clean-up. A session has close(), remove_files() and logs().
SESSIONS = []


def run_case(run, keep=False):
    """Runs one case and ends every session it started. A failure prints the
    sessions' files and its cause and gives 1; a pass removes the files
    (unless keep) and gives 0."""
    try:
        run()
    except Exception as error:
        for session in SESSIONS:
            session.close()
            print(session.logs())
        if isinstance(error, Failure):
            print("FAILED: %s" % error)
        else:
            traceback.print_exc()
        return 1
    for session in SESSIONS:
        session.close()
        if not keep:
            session.remove_files()
    return 0


# -- the command line ------------------------------------------------------------

CASE_NAME = re.compile(r"^[a-z0-9][A-Za-z0-9_-]*$")


def load_cases(case_file):
    """The cases of a case file by name."""
    path = os.path.abspath(case_file)
    # The case file's folder and those above it up to this one: where the
    # session libraries are.
    folder = os.path.dirname(path)
    while True:
        if folder not in sys.path:
            sys.path.insert(0, folder)
        if folder == HERE or os.path.dirname(folder) == folder:
            break
        folder = os.path.dirname(folder)
    name = os.path.splitext(os.path.basename(path))[0]
    found = importlib.util.spec_from_file_location(name, path)
    module = importlib.util.module_from_spec(found)
    sys.modules[name] = module
    found.loader.exec_module(module)
    cases = {name[5:].replace("_", "-"): fn for name, fn in vars(module).items()
             if name.startswith("case_") and callable(fn)}
    for name, fn in getattr(module, "CASES", {}).items():
        if name in cases:
            raise SystemExit("%s: case %r twice" % (case_file, name))
        cases[name] = fn
    for name in cases:
        if not CASE_NAME.match(name):
            raise SystemExit("%s: case name %r is not a CTest name of letters, digits and "
                             "dashes" % (case_file, name))
    return cases


def main(argv=None):
    parser = argparse.ArgumentParser(description="Runs one end-to-end case.")
    parser.add_argument("case_file")
    parser.add_argument("case", nargs="?")
    parser.add_argument("--list", action="store_true", help="print the file's cases")
    parser.add_argument("--bin-dir", help="the build's bin directory")
    parser.add_argument("--build-dir", help="the build directory")
    parser.add_argument("--sim", help="zym-sim, the simulated instrument")
    parser.add_argument("--standin", help="the stand-in FTDI library")
    parser.add_argument("--count", type=int, help="how often a counted case repeats")
    parser.add_argument("--seed", type=int, help="the random seed (also ZYM_TEST_SEED)")
    parser.add_argument("--keep", action="store_true", help="keep the files of a passed case")
    args = parser.parse_args(argv)
    cases = load_cases(args.case_file)
    if args.list or not args.case:
        print("\n".join(sorted(cases)))
        return 0
    if args.case not in cases:
        parser.error("no case %r in %s" % (args.case, args.case_file))
    case = cases[args.case]
    bins = Binaries(args.bin_dir, args.standin, args.sim, args.build_dir)
    params = inspect.signature(case).parameters
    extra = {}
    if "count" in params and args.count is not None:
        extra["count"] = args.count
    if "seed" in params:
        seed = args.seed
        if seed is None and os.environ.get("ZYM_TEST_SEED"):
            seed = int(os.environ["ZYM_TEST_SEED"])
        if seed is None:
            seed = random.SystemRandom().randrange(1 << 31)
        print("%s: seed %d (run again with --seed %d or ZYM_TEST_SEED=%d)"
              % (args.case, seed, seed, seed))
        extra["seed"] = seed
    start = time.monotonic()
    if run_case(lambda: case(bins, **extra), keep=args.keep) != 0:
        return 1
    print("passed in %.1f s" % (time.monotonic() - start))
    return 0


if __name__ == "__main__":
    # The case files import this module as harness: one module, one SESSIONS.
    sys.modules["harness"] = sys.modules[__name__]
    sys.exit(main())
