"""The guest's half of bench/kernel: measures on the cable's real tty and
prints the table. Runs as root in the guest; BUILD_DIR is the build tree."""

import fcntl
import os
import struct
import subprocess
import sys
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import benchlib as b  # noqa: E402

sys.path.insert(0, os.path.join(b.ROOT, "tests", "e2e", "kernel", "guest"))
from cable import Cable  # noqa: E402

IDLE_S = 10
READINGS = 100
# 5 readings a second: under TCG on a loaded host a reading's typing takes tens
# of milliseconds, and readings that queue up would measure the queue.
PERIOD_S = 0.2


def measure_idle(pid):
    ns0 = b.cpu_ns(pid)
    time.sleep(IDLE_S)
    return (b.cpu_ns(pid) - ns0) / 1e9


def feed(cable, stamps):
    """READINGS readings at 4800 baud, one every PERIOD_S."""
    for i in range(READINGS):
        start = time.monotonic()
        cable.send(b"%d,%02d\r\n" % (i % 10, (i * 37) % 100), stamps=stamps)
        time.sleep(max(0.0, PERIOD_S - (time.monotonic() - start)))


TIOCGSERIAL, TIOCSSERIAL = 0x541E, 0x541F
ASYNC_LOW_LATENCY = 1 << 13
SERIAL_STRUCT = 72  # sizeof(struct serial_struct) on x86-64; flags at byte 16


def set_low_latency(port, on):
    """The port's low-latency flag, as zym-usb sets it (root may open the
    port beside its exclusive holder)."""
    fd = os.open(port, os.O_RDWR | os.O_NOCTTY | os.O_NONBLOCK)
    try:
        serial = bytearray(SERIAL_STRUCT)
        fcntl.ioctl(fd, TIOCGSERIAL, serial)
        flags = struct.unpack_from("i", serial, 16)[0]
        flags = flags | ASYNC_LOW_LATENCY if on else flags & ~ASYNC_LOW_LATENCY
        struct.pack_into("i", serial, 16, flags)
        fcntl.ioctl(fd, TIOCSSERIAL, serial)
    finally:
        os.close(fd)


def first_keys(events_path):
    starts, after_return = [], True
    with open(events_path) as f:
        for line in f:
            parts = line.split()
            if len(parts) < 2:
                continue
            if after_return:
                starts.append(int(parts[0]))
            after_return = parts[1] == "Return"
    return starts


def zym_usb(bins, cable):
    port = cable.plug()
    s = b.Session(bins, "kernel-bench")
    try:
        s.start_zym()
        s.window("ZYM", timeout=30)
        s.start_target()
        time.sleep(1)  # past the start-up
        b.check(cable.latency_ms() == 1, "zym-usb left the latency timer at %d ms" %
                cable.latency_ms())
        idle = measure_idle(s.zym.process.pid)
        latencies = {}
        # zym-usb's setting first, then the chip's default with the flag cleared.
        for timer in (1, 16):
            if timer != 1:
                set_low_latency(port, False)
            b.check(cable.latency_ms() == timer, "latency timer %d ms, not %d" %
                    (cable.latency_ms(), timer))
            crs = []
            typed = len(s.typed_lines())
            feed(cable, crs)
            b.wait_for("%d readings typed" % READINGS,
                       lambda: len(s.typed_lines()) >= typed + READINGS, timeout=60)
            keys = first_keys(s.events_path)[typed:]
            b.check(len(keys) == len(crs) == READINGS, "%d carriage returns, %d readings typed" %
                    (len(crs), len(keys)))
            latencies[timer] = [k - c for c, k in zip(crs, keys)]
        return idle, latencies, port
    finally:
        s.close()
        s.remove_files()
        cable.unplug()
        cable.gone()


def reference(build_dir, cable):
    port = cable.plug()
    try:
        program = b.bench_program(build_dir, "zym-reference-reader")
        idle_run = subprocess.Popen([program, port, "--seconds", str(IDLE_S + 2)])
        time.sleep(1)
        idle = measure_idle(idle_run.pid)
        idle_run.wait(10)
        stamps = "/tmp/reference-read.txt"
        reader = subprocess.Popen([program, port, "--count", str(READINGS), "--stamp", stamps])
        time.sleep(1)
        set_low_latency(port, True)  # the chip at zym-usb's pace for both
        crs = []
        feed(cable, crs)
        reader.wait(60)
        got = b.read_ns(stamps)
        b.check(len(got) == len(crs) == READINGS, "%d carriage returns, %d read" %
                (len(crs), len(got)))
        return idle, [r - c for c, r in zip(crs, got)]
    finally:
        cable.unplug()
        cable.gone()


def main():
    build_dir = sys.argv[1]
    bins = b.binaries(build_dir)
    os.makedirs("/var/lib/xkb", exist_ok=True)
    cable = Cable()
    idle, latencies, port = zym_usb(bins, cable)
    ref_idle, ref_latency = reference(build_dir, cable)
    z, d, r = b.summary(latencies[1]), b.summary(latencies[16]), b.summary(ref_latency)
    print("on the real tty %s (ftdi_sio, a USB gadget at 4800 baud) in the guest:" % port)
    print("  idle CPU over %d s: zym-usb %.4f s, reference reader %.3f s, ratio %.5f" %
          (IDLE_S, idle, ref_idle, idle / ref_idle if ref_idle else float("nan")))
    print("  the carriage return's last bit at the chip to the first key event, over %d "
          "readings:" % READINGS)
    print("    %-40s %9s %9s %9s" % ("", "median", "p99", "max"))
    for label, figures in (("zym-usb, timer 1 ms (its own setting)", z),
                           ("zym-usb, timer 16 ms (the chip's default)", d),
                           ("reference reader, timer 1 ms: to read", r)):
        print("    %-40s %6.3f ms %6.3f ms %6.3f ms" % (label, figures["median"],
                                                        figures["p99"], figures["max"]))
    print("    ratio of medians %.1f" % (z["median"] / r["median"]))
    return 0


if __name__ == "__main__":
    try:
        sys.exit(main())
    except b.Failure as error:
        print("kernel: FAILED: %s" % error)
        sys.exit(1)
