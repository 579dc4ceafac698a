"""The guest's half of bench/kernel: measures on the cable's real tty and
prints the table. Runs as root in the guest; BUILD_DIR is the build tree."""

import os
import subprocess
import sys
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import benchlib as b  # noqa: E402

sys.path.insert(0, os.path.join(b.ROOT, "tests", "e2e", "kernel", "guest"))
from cable import Cable  # noqa: E402

IDLE_S = 10
READINGS = 200
PERIOD_S = 0.05  # 20 readings a second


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
        idle = measure_idle(s.zym.process.pid)
        crs = []
        feed(cable, crs)
        b.wait_for("%d readings typed" % READINGS,
                   lambda: len(s.typed_lines()) >= READINGS, timeout=60)
        keys = first_keys(s.events_path)
        b.check(len(keys) == len(crs) == READINGS, "%d carriage returns, %d readings typed" %
                (len(crs), len(keys)))
        return idle, [k - c for c, k in zip(crs, keys)], port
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
    idle, latency, port = zym_usb(bins, cable)
    ref_idle, ref_latency = reference(build_dir, cable)
    z, r = b.summary(latency), b.summary(ref_latency)
    print("on the real tty %s (ftdi_sio, a USB gadget at 4800 baud) in the guest:" % port)
    print("  idle CPU over %d s: zym-usb %.4f s, reference reader %.3f s, ratio %.5f" %
          (IDLE_S, idle, ref_idle, idle / ref_idle if ref_idle else float("nan")))
    print("  carriage return to first key event over %d readings:" % READINGS)
    print("    %-28s %9s %9s %9s" % ("", "median", "p99", "max"))
    print("    %-28s %6.3f ms %6.3f ms %6.3f ms" % ("zym-usb: to first key", z["median"],
                                                   z["p99"], z["max"]))
    print("    %-28s %6.3f ms %6.3f ms %6.3f ms" % ("reference reader: to read", r["median"],
                                                   r["p99"], r["max"]))
    print("    ratio of medians %.1f" % (z["median"] / r["median"]))
    return 0


if __name__ == "__main__":
    try:
        sys.exit(main())
    except b.Failure as error:
        print("kernel: FAILED: %s" % error)
        sys.exit(1)
