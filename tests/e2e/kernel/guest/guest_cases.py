#!/usr/bin/env python3
"""The cases that run inside the guest, one after the other, each writing its
output and outcome to RESULTS/CASE.log and RESULTS/CASE.rc.

    guest_cases.py --bin-dir DIR --results DIR CASE...
"""

import argparse
import contextlib
import io
import os
import signal
import subprocess
import sys
import threading
import time

HERE = os.path.dirname(os.path.abspath(__file__))
for folder in ("..", os.path.join("..", "linux"), os.path.join("..", "wayland"),
               os.path.join("..", "login1")):
    sys.path.insert(0, os.path.normpath(os.path.join(HERE, "..", folder)))

import harness  # noqa: E402
import sway_session  # noqa: E402
import x_session  # noqa: E402
from cable import Cable  # noqa: E402
from login1_session import Login1  # noqa: E402
from harness import (IO_ERROR, Binaries, check, crlf, expect_lines, reported,  # noqa: E402
                     wait_for)
from x_session import Session  # noqa: E402

READINGS = sway_session.READINGS
UINPUT_NAME = "zym-usb virtual keyboard"
# A reader that spins takes a whole core; a waiting one next to nothing. The
# bound leaves room for the box being drawn on the emulated processor.
SPIN_SHARE = 0.10
# Bounds, not guesses: a case fails only when what it waits for has not come
# by then, and each holds for the guest's one emulated processor on a busy
# host (a window of Qt's or a box drawn under TCG takes seconds there). The
# harness's bound for every other wait is raised to the same in main().
WAIT_BOUND_S = 60.0
TYPING_BOUND_S = 60  # with no line typed meanwhile
EXIT_BOUND_S = 30


def cpu_seconds(pid):
    """CPU time of a process's threads so far (the scheduler's ns count)."""
    total = 0
    for task in os.listdir("/proc/%d/task" % pid):
        try:
            with open("/proc/%d/task/%s/schedstat" % (pid, task)) as f:
                total += int(f.read().split()[0])
        except (FileNotFoundError, ProcessLookupError):
            pass
    return total / 1e9


def cpu_share(pid, seconds=2.0):
    time.sleep(0.5)  # what the last event set going has settled
    before = cpu_seconds(pid)
    time.sleep(seconds)
    return (cpu_seconds(pid) - before) / seconds


def running(command):
    """Whether a process of that name runs in the guest."""
    for pid in os.listdir("/proc"):
        try:
            with open("/proc/%s/comm" % pid) as f:
                if f.read().strip() == command:
                    return True
        except (FileNotFoundError, NotADirectoryError, ProcessLookupError):
            pass
    return False


def wait_lines(s, count, timeout=TYPING_BOUND_S, lines=None):
    """The target's lines, or those of lines() (an evdev reader's), as long
    as they keep coming; a failure says which reading zym-usb had last."""
    try:
        if lines is not None:
            return harness.wait_growing(lines, count, timeout, s.zym)
        return harness.wait_lines(s, count, timeout)
    except harness.Failure as error:
        # Whether the readings reached zym-usb at all: its title shows the last.
        title = None
        try:
            if getattr(s, "zym_window", None) and s.xvfb is not None:
                title = s.prop_text(s.zym_window, "WM_ICON_NAME")
        except harness.Failure:
            pass
        last = (", the last lines: %r" % lines()[-2:]) if lines is not None else ""
        raise harness.Failure("%s (zym-usb's title: %r%s)" % (error, title, last))


def print_reader_state(reader, events_path):
    """Whether the keys stopped reaching the evdev reader or stopped making
    lines there: it still runs or not, its last key events (stamped by the
    kernel, on evdev's default clock, the real time) and the time now."""
    with open(events_path) as f:
        events = f.read().splitlines()
    print("the evdev reader %s; %d key events, the last: %r; now %.6f" %
          ("runs" if reader.running() else "has ended: " + reader.stderr().strip(),
           len(events), events[-6:], time.time()))


def check_line_settings(port):
    """4800 baud 8N1 without flow control, as the port's termios holds them."""
    settings = subprocess.run(["stty", "-F", port, "-a"], capture_output=True, text=True,
                              timeout=10).stdout
    print("stty -a on %s:\n%s" % (port, settings))
    flags = settings.replace(";", " ").split()
    check("speed 4800 baud" in settings, "the line runs at: " + settings.split(";")[0])
    for flag in ("cs8", "-cstopb", "-parenb", "-crtscts", "-ixon", "-ixoff", "cread", "clocal"):
        check(flag in flags, "%s not set on the port" % flag)


def start_on_cable(bins, name, layout="us", zym_args=()):
    """zym-usb finding the cable by itself, typing into the target window."""
    s = Session(bins, name, layout)
    s.start_zym(*zym_args)
    s.zym_window = s.window("ZYM")
    s.start_target()
    return s


@contextlib.contextmanager
def plugged(cable):
    port = cable.plug()
    try:
        yield port
    finally:
        if cable.port is not None:
            cable.unplug()
        cable.gone()


# -- cases -----------------------------------------------------------------

def case_cable(bins, cable):
    """The cable found by its product string on ftdi_sio beside another FTDI
    adapter that came first, the line set to 4800 baud 8N1 on the real driver
    and the other port left alone, readings typed exactly at the line's rate."""
    other = Cable("FT232R USB UART", name="other", udc="dummy_udc.1", serial="A50285BI")
    with plugged(other) as other_port, plugged(cable) as port:
        check(other_port < port, "the other adapter is not the first port: %s, %s" %
              (other_port, port))
        check(cable.driver() == "ftdi_sio", "the port's driver is %s" % cable.driver())
        check(cable.sysfs("product") == "ZYM / USB", "product %r" % cable.sysfs("product"))
        s = start_on_cable(bins, "cable")
        try:
            check_line_settings(port)
            # The port's low-latency flag: ftdi_sio runs the chip's timer at 1 ms.
            check(cable.latency_ms() == 1, "latency_timer %d ms" % cable.latency_ms())
            untouched = subprocess.run(["stty", "-F", other_port], capture_output=True,
                                       text=True, timeout=10).stdout
            check("speed 9600 baud" in untouched, "the other port was set: " + untouched)
            values = ["%d,%02d" % (i % 10, (i * 37) % 100) for i in range(100)] + READINGS
            data = crlf(values)
            start = time.monotonic()
            cable.send(data)
            sent = time.monotonic() - start
            print("sent %d bytes in %.2f s (%.0f bytes/s)" % (len(data), sent, len(data) / sent))
            expect_lines(wait_lines(s, len(values)), values)
            check(s.zym.running(), "zym-usb ended: " + s.zym.stderr())
            x_session.no_keys_held(s)
        finally:
            s.close()


def case_pulled(bins, cable):
    """A real unplug, idle and with half a reading received: the I/O box's
    text on standard error within a second, no spin while the box waits, exit
    code 1 after OK, and the half reading never typed."""
    for label, tail in (("idle", b""), ("half a reading", b"4,5")):
        with plugged(cable):
            s = start_on_cable(bins, "pulled")
            try:
                # One packet: zym-usb has read the tail once it types 2,22.
                cable.packet(crlf(["1,11", "2,22"]) + tail)
                wait_lines(s, 2)
                start = time.monotonic()
                cable.unplug()
                wait_for("the I/O error on standard error", lambda: reported(s.zym, IO_ERROR), 5)
                elapsed = time.monotonic() - start
                print("%s: the unplug reported after %.3f s" % (label, elapsed))
                check(elapsed < 1.0, "%s: reported only after %.2f s" % (label, elapsed))
                s.window("Fehler")
                print("%s: the box up after %.1f s" % (label, time.monotonic() - start))
                share = cpu_share(s.zym.process.pid)
                print("%s: CPU while the box waits: %.1f %%" % (label, share * 100))
                check(share < SPIN_SHARE, "%s: zym-usb spins after the unplug: %.0f %% of a core" %
                      (label, share * 100))
                s.press_ok()
                check(s.zym.wait(EXIT_BOUND_S) == 1,
                      "%s: exit code %s" % (label, s.zym.process.returncode))
                s.sync_target()
                expect_lines(s.typed_lines(), ["1,11", "2,22"])
                check(not s.typed().endswith("4,5"), "%s: the half reading was typed" % label)
            finally:
                s.close()


def case_port_held(bins, cable):
    """The port held by another program when zym-usb starts, as ModemManager
    does with its probe: zym-usb waits until it lets go, then reads."""
    with plugged(cable) as port:
        ready = "/tmp/holder.ready"
        holder = subprocess.Popen([sys.executable, "-c", (
            "import os, sys, time\n"
            "fd = os.open(sys.argv[1], os.O_RDWR | os.O_NOCTTY | os.O_NONBLOCK)\n"
            "os.write(fd, b'AT\\r')\n"
            "open(sys.argv[2], 'w').close()\n"
            "time.sleep(2)\n"), port, ready])
        try:
            wait_for("the holder to open the port", lambda: os.path.exists(ready))
            s = start_on_cable(bins, "port-held")
            try:
                # The window comes after the port is open: not before the holder let go.
                check(holder.poll() is not None, "zym-usb opened the port beside its holder")
                cable.send(crlf(READINGS))
                expect_lines(wait_lines(s, len(READINGS)), READINGS)
                check(s.zym.running(), "zym-usb ended: " + s.zym.stderr())
                print("zym-usb's standard error:\n" + s.zym.stderr())
            finally:
                s.close()
        finally:
            holder.kill()
            holder.wait()
            os.remove(ready)


def port_of(program):
    """The ttyUSB port the process holds open, or None."""
    fds = "/proc/%d/fd" % program.process.pid
    for fd in os.listdir(fds):
        try:
            target = os.readlink(os.path.join(fds, fd))
        except OSError:
            continue
        if target.startswith("/dev/ttyUSB"):
            return target
    return None


def send_at_once(cables_and_values):
    """Each cable sends its readings at the line's pace, all at the same time."""
    threads = [threading.Thread(target=c.send, args=(crlf(values),))
               for c, values in cables_and_values]
    for thread in threads:
        thread.start()
    for thread in threads:
        thread.join()


def case_two_cables(bins, cable):
    """Two instruments on one PC: two ZYM cables with two serial numbers, two
    zym-usb without --device each take their own, a third ends with the box
    that says both are taken; both instruments send at once into one target
    and every line is one whole reading; one zym-usb killed while typing, the
    other goes on within a second; --serial then picks the second cable."""
    second = Cable(name="zym2", udc="dummy_udc.1", serial="ZYM00002")
    with plugged(cable) as port1, plugged(second) as port2:
        s = Session(bins, "two-cables")
        try:
            zyms = [s.start_zym()]
            wait_for("the first zym-usb to open a port", lambda: port_of(zyms[0]))
            zyms.append(harness.Program(s, "zym-usb-2", [bins.zym], env=s.env))
            wait_for("both windows", lambda: len(s.windows("ZYM")) == 2)
            ports = [port_of(z) for z in zyms]
            check(sorted(ports) == sorted([port1, port2]), "ports %s, cables %s" %
                  (ports, [port1, port2]))

            third = harness.Program(s, "zym-usb-3", [bins.zym], env=s.env)
            wait_for("the third's box", lambda: s.windows("Fehler"))
            taken = ("ZYM --> USB Kabel nicht angeschlossen - Device Not Opened... (2 ZYM-Kabel "
                     "gefunden (")
            check(any(line.startswith(taken) for line in third.stderr().splitlines()),
                  "the third: %r" % third.stderr())
            s.press_ok()
            check(third.wait(EXIT_BOUND_S) == 1, "the third's exit code %s" %
                  third.process.returncode)

            s.start_target()
            count = 300
            sent = [["%d,%02d" % (n + 1, i % 100) for i in range(count)] for n in range(2)]
            send_at_once(zip((cable, second), sent))
            lines = wait_lines(s, 2 * count)
            for n in range(2):
                expect_lines([line for line in lines if line.startswith("%d," % (n + 1))],
                             sent[n])
            check(len(lines) == 2 * count, "%d lines for %d readings" % (len(lines), 2 * count))
            print("%d readings of two instruments at once, every line one whole reading" %
                  len(lines))

            # The one on the second cable dies while both type. Its cable is
            # read by nobody after that, and its sender would wait for ever:
            # it is left behind, and goes with the unplug.
            victim = zyms[ports.index(port2)]
            survivor = zyms[1 - ports.index(port2)]
            more = 100
            feeders = [threading.Thread(target=c.send, daemon=True, args=(
                crlf(["%d,%02d" % (n + 1, i % 100) for i in range(more)]),))
                for n, c in enumerate((cable, second))]
            for feeder in feeders:
                feeder.start()
            wait_for("both typing again", lambda: len(s.typed_lines()) >= 2 * count + 10)
            os.kill(victim.process.pid, signal.SIGKILL)
            killed = time.monotonic()
            at_kill = len(s.typed_lines())
            s.zym = survivor
            # A line cut short by the kill may carry the next reading on.
            wait_for("the other to type on", lambda: any(
                line[-4:-2] == "1," for line in s.typed_lines()[at_kill:]))
            went_on = time.monotonic() - killed
            print("the other zym-usb typed on %.3f s after the kill" % went_on)
            check(went_on < 1.0, "the other typed on only after %.2f s" % went_on)
            feeders[0].join()
            wait_for("the other's readings", lambda: sum(
                1 for line in s.typed_lines()[2 * count:] if line[-4:-2] == "1,") >= more,
                TYPING_BOUND_S)
            check(survivor.running(), "the other zym-usb ended: " + survivor.stderr())

            picked = harness.Program(s, "zym-usb-serial", [bins.zym, "--serial", second.serial],
                                     env=s.env)
            wait_for("--serial to open its cable", lambda: port_of(picked))
            check(port_of(picked) == port2, "--serial %s opened %s, not %s" %
                  (second.serial, port_of(picked), port2))
        finally:
            s.close()


def case_uinput(bins, cable):
    """Readings typed through a real /dev/uinput, read back from its evdev
    node and turned into text by xkbcommon and its compose table: exact on
    us, de and fr, every character of Windows-1252 that the layout types by
    keys or dead keys included, every key released at the end."""
    check(os.path.exists("/dev/uinput"), "no /dev/uinput")
    for layout in ("us", "de", "fr"):
        every = sway_session.EveryCharacter(bins, layout)
        with plugged(cable):
            s = Session(bins, "uinput-" + layout, layout)
            try:
                text_path = s.path("evdev.txt")
                events_path = s.path("evdev.events")
                ready = s.path("evdev.ready")
                reader = harness.Program(s, "evdev-text", [
                    os.path.join(bins.bin_dir, "zym-evdev-text"), "--name", UINPUT_NAME,
                    "--layout", layout, "--out", text_path, "--events", events_path,
                    "--ready", ready, "--timeout", "60"])
                s.start_zym("--keyboard", "uinput")
                s.zym_window = s.window("ZYM")
                wait_for("the evdev reader to open the device",
                         lambda: os.path.exists(ready) or not reader.running())
                check(os.path.exists(ready), "the evdev reader failed: " + reader.stderr())
                cable.send(crlf(READINGS) + every.data())
                count = len(READINGS) + len(every.values)

                def lines():
                    with open(text_path, errors="replace") as f:
                        return f.read().split("\n")[:-1]
                try:
                    wait_lines(s, count, lines=lines)
                except harness.Failure:
                    print_reader_state(reader, events_path)
                    raise
                # The device goes with the program: the reader then ends.
                s.zym.stop()
                check(reader.wait(EXIT_BOUND_S) == 0, "the evdev reader failed: " + reader.stderr())
                expect_lines(lines()[:len(READINGS)], READINGS)
                every.check(lines()[len(READINGS):], s.zym.stderr())
                check(reader.stdout().strip() == "held:",
                      "%s: keys left down: %s" % (layout, reader.stdout().strip()))
            finally:
                s.close()


def case_uinput_locked(bins, cable):
    """The screen locked (logind's LockedHint, from the stand-in on a private
    system bus): nothing is typed through /dev/uinput while it is set, where
    the kernel would give each key to the lock screen as the user's own; the
    evdev reader sees no key. After the unlock, every reading in order."""
    with plugged(cable):
        s = Session(bins, "uinput-locked")
        try:
            login1 = Login1(s)
            keys_path = s.path("evdev.keys")
            text_path = s.path("evdev.txt")
            ready = s.path("evdev.ready")
            harness.Program(s, "evdev-text", [
                os.path.join(bins.bin_dir, "zym-evdev-text"), "--name", UINPUT_NAME, "--layout",
                "us", "--out", text_path, "--events", keys_path, "--ready", ready, "--timeout",
                "60"])
            s.start_zym("--keyboard", "uinput", env=login1.env)
            s.zym_window = s.window("ZYM")
            wait_for("the evdev reader to open the device", lambda: os.path.exists(ready))
            login1.lock()
            wait_for("zym-usb to hear of the lock",
                     lambda: "readings wait: the screen is locked" in s.zym.stderr())
            held = ["%d,%02d" % (i % 10, i) for i in range(20)]
            cable.send(crlf(held))
            wait_title(s, " 20 Werte warten - Bildschirm gesperrt")
            with open(keys_path) as f:
                check(f.read() == "", "keys through uinput while locked")
            login1.unlock()

            def lines():
                with open(text_path, errors="replace") as f:
                    return f.read().split("\n")[:-1]
            wait_lines(s, len(held), lines=lines)
            expect_lines(lines(), held)
        finally:
            s.close()


def case_uinput_x_named(bins, cable):
    """uinput where nothing else runs: an X server with a focused target, no
    udevd, no compositor, the keymap named by --layout and the port by
    --device, beside another FTDI adapter that came first (the cable is not
    /dev/ttyUSB0). A raw evdev reader opens the device at once; every key of
    the readings reaches it, and none is left down."""
    check(not running("systemd-udevd"), "udevd runs in the guest")
    other = Cable("FT232R USB UART", name="other", udc="dummy_udc.1", serial="A50285BI")
    with plugged(other) as other_port, plugged(cable) as port:
        check(other_port < port, "the other adapter is not the first port: %s, %s" %
              (other_port, port))
        s = Session(bins, "uinput-x", "us")
        try:
            s.start_target()
            text_path = s.path("evdev.txt")
            events_path = s.path("evdev.events")
            ready = s.path("evdev.ready")
            reader = harness.Program(s, "evdev-text", [
                os.path.join(bins.bin_dir, "zym-evdev-text"), "--name", UINPUT_NAME,
                "--layout", "us", "--out", text_path, "--events", events_path, "--ready", ready,
                "--timeout", "120"])
            s.start_zym("--keyboard", "uinput", "--layout", "us", "--device", port)
            s.zym_window = s.window("ZYM")
            wait_for("the evdev reader to open the device",
                     lambda: os.path.exists(ready) or not reader.running())
            check(os.path.exists(ready), "the evdev reader failed: " + reader.stderr())
            cable.send(crlf(READINGS))

            def lines():
                with open(text_path, errors="replace") as f:
                    return f.read().split("\n")[:-1]
            try:
                wait_lines(s, len(READINGS), lines=lines)
            finally:
                with open(events_path) as f:
                    print("the evdev reader's key events:\n" + f.read())
            check(s.zym.running(), "zym-usb ended: " + s.zym.stderr())
            s.zym.stop()
            check(reader.wait(EXIT_BOUND_S) == 0, "the evdev reader failed: " + reader.stderr())
            expect_lines(lines(), READINGS)
            check(reader.stdout().strip() == "held:", "keys left down: %s" %
                  reader.stdout().strip())
            print("zym-usb's standard error:\n" + s.zym.stderr())
        finally:
            s.close()


def case_reconnect(bins, cable):
    """--reconnect on a real unplug and the cable's return (the gadget bound
    again): no box, no spin while the cable is missing, the line set up again,
    and every reading sent after the return typed."""
    with plugged(cable):
        s = start_on_cable(bins, "reconnect", zym_args=("--reconnect",))
        try:
            cable.send(crlf(READINGS[:4]))
            wait_lines(s, 4)
            for round_ in range(2):
                cable.unplug()
                wait_title(s, " Kabel fehlt")
                check(s.zym.running() and not s.windows("Fehler"),
                      "a box or an end after the unplug: " + s.zym.stderr())
                share = cpu_share(s.zym.process.pid)
                print("CPU while the cable is missing: %.1f %%" % (share * 100))
                check(share < SPIN_SHARE, "zym-usb spins while it waits: %.0f %% of a core" %
                      (share * 100))
                start = time.monotonic()
                port = cable.plug()
                wait_title(s, "ZYM --> USB")
                print("the port back, set up again after %.2f s" % (time.monotonic() - start))
                check_line_settings(port)
                values = ["%d,%02d" % (round_, i) for i in range(40)]
                cable.send(crlf(values))
                expected = READINGS[:4] + sum(
                    (["%d,%02d" % (r, i) for i in range(40)] for r in range(round_ + 1)), [])
                expect_lines(wait_lines(s, len(expected)), expected)
            check(s.zym.running(), "zym-usb ended: " + s.zym.stderr())
        finally:
            s.close()


def wait_title(s, title, timeout=None):
    wait_for("the application title %r" % title,
             lambda: s.prop_text(s.zym_window, "WM_ICON_NAME") == title, timeout)


class LibinputSway(sway_session.SwaySession):
    """sway reading the kernel's input devices through libinput, on a seat
    that seatd gives it, as on a real machine; the keyboard layout is de."""

    backend_env = {"WLR_BACKENDS": "headless,libinput", "WLR_LIBINPUT_NO_DEVICES": "1",
                   "LIBSEAT_BACKEND": "seatd"}
    # A small screen: under TCG every frame sway draws costs the reader time.
    extra_config = "input type:keyboard xkb_layout de\noutput HEADLESS-1 resolution 320x240\n"
    # Ahead of the programs it serves, as mutter and KWin ask rtkit to be: in
    # a guest on one emulated processor a compositor behind zym-usb and the
    # sender falls more than four frames behind its keyboard.
    sway_prefix = ["nice", "-n", "-10"]


@contextlib.contextmanager
def udev_and_seat(user):
    """systemd-udevd (libinput learns from it what a device is) and seatd."""
    os.makedirs("/run/udev", exist_ok=True)
    udevd = subprocess.Popen(["/usr/lib/systemd/systemd-udevd"], stdout=subprocess.DEVNULL,
                             stderr=open("/tmp/udevd.log", "wb"))
    seatd = subprocess.Popen(["seatd", "-g", user], stdout=subprocess.DEVNULL,
                             stderr=open("/tmp/seatd.log", "wb"))
    try:
        wait_for("udevd's control socket", lambda: os.path.exists("/run/udev/control"))
        subprocess.run(["udevadm", "trigger", "--action=add"], check=True, timeout=30)
        subprocess.run(["udevadm", "settle", "--timeout=30"], check=True, timeout=40)
        wait_for("seatd's socket", lambda: os.path.exists("/run/seatd.sock"))
        yield
    finally:
        for daemon in (seatd, udevd):
            daemon.terminate()
            try:
                daemon.wait(EXIT_BOUND_S)
            except subprocess.TimeoutExpired:
                daemon.kill()
                daemon.wait()


# Readings a second into sway. The kernel keeps 64 events for each reader of
# the device; a reading here ("2,54" and Enter on de) is 10 key events of two
# events each, so sway's queue holds about three readings, and a sway that
# reads nothing for longer than that loses them (the second reader sees them
# all): at 25 a second that was 120 ms, which sway in the guest on a busy host
# now and then exceeded; at 10 a second it is 300 ms. At the line's full rate
# zym-usb types at its limit (24 key events in 50 ms), 66 ms.
READINGS_PER_S = 10
READING_COUNT = 600


def case_sway(bins, cable):
    """Through a real uinput device, libinput and sway into a native Wayland
    window: the first reading's first key included (zym-usb waits for the
    device's readers), then 600 readings, each once and in order, no key
    left down."""
    user = sway_session.compositor_user()
    with udev_and_seat(user.pw_name), plugged(cable) as port:
        subprocess.run(["udevadm", "settle", "--timeout=30"], timeout=40)
        os.chmod(port, 0o666)  # zym-usb runs as the compositor's user
        os.chmod("/dev/uinput", 0o666)
        s = LibinputSway(bins, "sway-libinput")
        try:
            s.start_target("de")
            # A second reader of the same device, as far ahead as sway: a
            # reading lost in sway but not here was lost from sway's queue;
            # "<dropped>" marks where the kernel emptied this reader's.
            witness_text = s.path("evdev.txt")
            witness = harness.Program(s, "evdev-text", LibinputSway.sway_prefix + [
                os.path.join(bins.bin_dir, "zym-evdev-text"), "--name", UINPUT_NAME,
                "--layout", "de", "--out", witness_text, "--ready", s.path("evdev.ready"),
                "--timeout", "120"], group=True)
            s.zym = harness.Program(s, "zym-usb", s.as_user(
                [bins.zym, "--keyboard", "uinput"]), env=s.env, group=True)
            s.wait_window("ZYM")
            s.focus_target()
            # At once: the first key goes out while libinput is still
            # learning of the new keyboard.
            cable.send(crlf(READINGS[:1]))
            expect_lines(wait_lines(s, 1), READINGS[:1])
            values = ["%d,%02d" % (i % 10, (i * 37) % 100) for i in range(READING_COUNT)]
            start = time.monotonic()
            for i, value in enumerate(values):
                cable.send(crlf([value]))
                time.sleep(max(0.0, start + (i + 1) / READINGS_PER_S - time.monotonic()))
            expected = READINGS[:1] + values
            try:
                wait_lines(s, len(expected))
            finally:
                got = s.typed_lines()
                print("%d of %d lines typed" % (len(got), len(expected)))
                with open(witness_text, errors="replace") as f:
                    seen = f.read().split("\n")[:-1]
                print("the second evdev reader: %d lines, %s, the kernel dropped its queue "
                      "%d times" % (len(seen), "exact" if seen == expected[:len(seen)]
                                    else "NOT exact", "\n".join(seen).count("<dropped>")))
                expect_lines(got[:len(expected)], expected[:len(got)])
            expect_lines(s.typed_lines(), expected)
            print("%d readings sent in %.1f s, all typed" %
                  (READING_COUNT, time.monotonic() - start))
            sway_session.no_keys_held(s)
            check(s.zym.running(), "zym-usb ended: " + s.zym.stderr())
            print("zym-usb's standard error:\n" + s.zym.stderr())
        finally:
            s.close()


CASES = [("cable", case_cable), ("two_cables", case_two_cables), ("pulled", case_pulled),
         ("port_held", case_port_held),
         ("uinput", case_uinput), ("uinput_locked", case_uinput_locked),
         ("uinput_x_named", case_uinput_x_named), ("sway", case_sway),
         ("reconnect", case_reconnect)]


def names():
    return [name for name, _ in CASES]


def processes():
    """Every user-space process of the guest, by pid: not the kernel's threads
    (no command line) nor its helpers (children of kthreadd, such as a
    modprobe the kernel asks for)."""
    found = {}
    for pid in os.listdir("/proc"):
        if not pid.isdigit():
            continue
        try:
            with open("/proc/%s/cmdline" % pid, "rb") as f:
                command = f.read().replace(b"\0", b" ").decode(errors="replace").strip()
            with open("/proc/%s/stat" % pid) as f:
                parent = int(f.read().rsplit(")", 1)[1].split()[1])
        except (FileNotFoundError, ProcessLookupError, IndexError, ValueError):
            continue
        if command and parent != 2:
            found[int(pid)] = command
    return found


def end_leftovers(before):
    """The processes a case left running, ended: one that outlived its case
    (a compositor, a zym-usb and its uinput keyboard) would change the next."""
    left = {pid: command for pid, command in processes().items() if pid not in before}
    for pid in left:
        try:
            os.kill(pid, signal.SIGKILL)
        except ProcessLookupError:
            pass
    return sorted(left.values())


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--bin-dir", required=True)
    parser.add_argument("--results", required=True)
    parser.add_argument("cases", nargs="*")
    args = parser.parse_args()
    bins = Binaries(args.bin_dir)
    harness.BOUND_S = WAIT_BOUND_S
    os.makedirs("/var/lib/xkb", exist_ok=True)
    cable = Cable()
    failed = 0
    before = processes()
    for name, run in CASES:
        if args.cases and name not in args.cases:
            continue
        output = io.StringIO()
        start = time.monotonic()
        harness.SESSIONS.clear()
        with contextlib.redirect_stdout(output):
            rc = harness.run_case(lambda: run(bins, cable))
            left = end_leftovers(before)
            if left:
                print("FAILED: left running after the case: %s" % "; ".join(left))
                rc = 1
        elapsed = time.monotonic() - start
        text = output.getvalue() + "%s: %s in %.1f s\n" % (name, "passed" if rc == 0
                                                          else "FAILED", elapsed)
        with open(os.path.join(args.results, name + ".log"), "w") as f:
            f.write(text)
        with open(os.path.join(args.results, name + ".rc"), "w") as f:
            f.write("%d\n" % rc)
        sys.stdout.write(text)
        sys.stdout.flush()
        failed += rc != 0
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
