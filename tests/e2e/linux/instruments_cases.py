"""End-to-end case on Linux, on its own Xvfb: two instruments on one PC. Two
simulated instruments behind two ttys that sysfs shows as "ZYM / USB" cables;
two zym-usb without --device each take their own, a third finds both taken
and says how many; both instruments send at once into one target, and every
line it receives is one whole reading."""

import os
import subprocess

from harness import Program, check, crlf, expect_lines, wait_for
from x_session import Session


def plug_cable(sysfs, dev, index, serial, slave):
    """sysfs's ttyUSB<index> below a USB device with the product string
    "ZYM / USB" and the serial number, its node the instrument's pty."""
    device = os.path.join(sysfs, "devices", "usb1", "1-%d" % (index + 1))
    interface = os.path.join(device, "1-%d:1.0" % (index + 1))
    os.makedirs(interface)
    for name, text in (("idVendor", "0403\n"), ("product", "ZYM / USB\n"),
                       ("serial", serial + "\n")):
        with open(os.path.join(device, name), "w") as f:
            f.write(text)
    tty = os.path.join(sysfs, "class", "tty", "ttyUSB%d" % index)
    os.makedirs(tty)
    os.symlink(interface, os.path.join(tty, "device"))
    os.symlink(slave, os.path.join(dev, "ttyUSB%d" % index))


def case_two_instruments(bins):
    s = Session(bins, "two-instruments")
    try:
        sysfs, dev = s.path("sys"), s.path("dev")
        os.makedirs(os.path.join(sysfs, "class", "tty"))
        os.makedirs(dev)
        env = dict(s.env, ZYM_SYSFS_ROOT=sysfs, ZYM_DEV_ROOT=dev)
        sims = []
        for index, serial in enumerate(("A1", "B2")):
            sim = Program(s, "sim-%d" % (index + 1), [bins.sim, "--wait-open", "--file", "-"],
                          stdin=subprocess.PIPE)
            slave = wait_for("zym-sim to print its terminal",
                             lambda: sim.stdout().endswith("\n") and sim.stdout())
            plug_cable(sysfs, dev, index, serial, slave.splitlines()[0].strip())
            sims.append(sim)
        zyms = [Program(s, "zym-usb-%d" % (n + 1), [bins.zym], env=env) for n in range(2)]
        wait_for("both windows", lambda: len(s.windows("ZYM")) == 2)

        third = Program(s, "zym-usb-3", [bins.zym], env=env)
        wait_for("the third's box", lambda: s.windows("Fehler"), 20)
        taken = ("ZYM --> USB Kabel nicht angeschlossen - Device Not Opened... (2 ZYM-Kabel "
                 "gefunden (%s/ttyUSB0, %s/ttyUSB1), alle werden von anderen Programmen benutzt "
                 "(zym-usb, pid " % (dev, dev))
        check(any(line.startswith(taken) for line in third.stderr().splitlines()),
              "the third: %r" % third.stderr())
        check(all("pid %d" % z.process.pid in third.stderr() for z in zyms), third.stderr())
        s.press_ok()
        check(third.wait(5) == 1, "the third's exit code %s" % third.process.returncode)

        s.start_target()
        count = 200
        sent = [["%d,%02d" % (n + 1, i % 100) for i in range(count)] for n in range(2)]
        for sim, readings in zip(sims, sent):
            sim.process.stdin.write(crlf(readings))
            sim.process.stdin.flush()
        for sim in sims:
            sim.process.stdin.close()
        s.zym = zyms[0]
        wait_for("every reading of both", lambda: len(s.typed_lines()) >= 2 * count, 120)
        s.sync_target()
        lines = s.typed_lines()
        for n in range(2):
            expect_lines([line for line in lines if line.startswith("%d," % (n + 1))], sent[n])
        expect_lines(lines, [line for line in lines if len(line) == 4 and line[1] == ","])
        check(len(lines) == 2 * count, "%d lines, expected %d" % (len(lines), 2 * count))
    finally:
        s.close()
