"""What the bench scripts share: building what they measure, the end-to-end
harness (a private Xvfb, the target window, the simulated instrument, the real
zym-usb), CPU time of a process, and a summary of a series of times."""

import os
import subprocess
import sys
import time

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
sys.path.insert(0, os.path.join(ROOT, "tests", "e2e"))
sys.path.insert(0, os.path.join(ROOT, "tests", "e2e", "linux"))

from harness import Binaries, Failure, Program, check, wait_for  # noqa: E402,F401
from x_session import Session  # noqa: E402,F401

DEFAULT_BUILD = os.path.join(ROOT, "build", "bench")
PROGRAMS = ["zym-usb", "zym-sim", "zym-e2e-target", "zym-reference-reader", "zym-minimal-typist",
            "zym-bench-type", "zym-bench-mapwatch", "zym_send_keys_bench", "zym_framing_bench",
            "ftd2xx_stand_in", "ftd2xx_stand_in_no_event"]


def build(build_dir=None):
    """Configures a Release build if there is none and builds the programs
    that the benchmarks run; returns the build directory."""
    build_dir = os.path.abspath(build_dir or DEFAULT_BUILD)
    subprocess.run([os.path.join(ROOT, "scripts", "install-deps"), "test"], check=True)
    if not os.path.exists(os.path.join(build_dir, "CMakeCache.txt")):
        os.makedirs(build_dir, exist_ok=True)
        subprocess.run(["cmake", "-S", ROOT, "-B", build_dir, "-DCMAKE_BUILD_TYPE=Release"],
                       check=True, stdout=subprocess.DEVNULL)
    subprocess.run(["cmake", "--build", build_dir, "-j", str(os.cpu_count() or 2), "--target"] +
                   PROGRAMS, check=True, stdout=subprocess.DEVNULL)
    return build_dir


def binaries(build_dir):
    return Binaries(os.path.join(build_dir, "bin"), None,
                    os.path.join(build_dir, "sim", "pty_instrument", "zym-sim"))


def stand_in_library(build_dir, event=True):
    """The stand-in libftd2xx.so, with FT_SetEventNotification or without it."""
    return os.path.join(build_dir, "sim", "ftd2xx_stand_in",
                        "libftd2xx.so" if event else "libftd2xx_no_event.so")


def bench_program(build_dir, name):
    return os.path.join(build_dir, "bench", name)


def args_build_dir():
    """The one optional argument of every bench script: the build directory."""
    if len(sys.argv) > 2 or (len(sys.argv) == 2 and sys.argv[1].startswith("-")):
        print("usage: %s [BUILD_DIR]   (default %s)" % (sys.argv[0], DEFAULT_BUILD))
        sys.exit(2)
    return build(sys.argv[1] if len(sys.argv) == 2 else None)


def cpu_ns(pid):
    """CPU time that the process's threads have used, in ns (the scheduler's
    own count, finer than the clock ticks of /proc/PID/stat)."""
    total = 0
    for task in os.listdir("/proc/%d/task" % pid):
        try:
            with open("/proc/%d/task/%s/schedstat" % (pid, task)) as f:
                total += int(f.read().split()[0])
        except (FileNotFoundError, ProcessLookupError):
            pass
    return total


def cpu_ticks_s(pid):
    """utime + stime of /proc/PID/stat, in seconds."""
    with open("/proc/%d/stat" % pid) as f:
        fields = f.read().rsplit(")", 1)[1].split()
    return (int(fields[11]) + int(fields[12])) / os.sysconf("SC_CLK_TCK")


def load_script(name):
    """Another bench script of this folder (a file without .py) as a module."""
    import importlib.machinery
    import importlib.util
    loader = importlib.machinery.SourceFileLoader(name.replace("-", "_"),
                                                  os.path.join(os.path.dirname(__file__), name))
    module = importlib.util.module_from_spec(importlib.util.spec_from_loader(loader.name, loader))
    loader.exec_module(module)
    return module


def summary(values_ns):
    """Median, 99th percentile and maximum of a series of ns, in ms."""
    v = sorted(values_ns)
    if not v:
        return {"n": 0, "median": float("nan"), "p99": float("nan"), "max": float("nan")}
    p99 = v[min(len(v) - 1, int(round(0.99 * (len(v) - 1))))]
    return {"n": len(v), "median": v[len(v) // 2] / 1e6, "p99": p99 / 1e6, "max": v[-1] / 1e6}


def machine():
    with open("/proc/meminfo") as f:
        mem_kb = int(f.readline().split()[1])
    return "%d cores, %.0f GiB" % (os.cpu_count(), mem_kb / 2**20)


def load():
    """The load average over 1, 5 and 15 minutes, as uptime shows it."""
    return "%.2f %.2f %.2f" % os.getloadavg()


def read_ns(path):
    with open(path) as f:
        return [int(line.split()[0]) for line in f if line.strip()]


def now_ns():
    return time.monotonic_ns()  # CLOCK_MONOTONIC, as zym-sim and the target stamp


# Characters that each layout types only through a dead key and one more key.
DEAD_KEY_CHARACTERS = {
    "de": "^`\u00b4\u00e2\u00ea\u00ee\u00f4\u00fb\u00e1\u00e9\u00ed\u00f3\u00fa\u00e0\u00e8"
          "\u00ec\u00f2\u00f9\u00c2\u00ca\u00c9\u00c0\u00d4\u00da",
    "fr": "\u00e4\u00eb\u00ef\u00f6\u00fc\u00ff\u00e2\u00ea\u00ee\u00f4\u00fb\u00c4\u00cb"
          "\u00cf\u00d6\u00dc\u00c2\u00ca\u00ce\u00d4\u00db^\u00a8",
}


def dead_key_readings(layout, count):
    """Readings whose first character, and their last, the layout has only
    behind a dead key: the first key of each is a dead key."""
    chars = DEAD_KEY_CHARACTERS[layout]
    return ["%s,%d%s" % (chars[i % len(chars)], i % 10, chars[(i * 7 + 3) % len(chars)])
            for i in range(count)]


def dead_key_text(layout, length):
    """A text of length characters in lines, one in three of its characters
    behind a dead key on the layout, the rest letters, digits and blanks."""
    chars = DEAD_KEY_CHARACTERS[layout]
    plain = "abcdefghijklmnoprstuvw0123456789 ,"
    out = []
    for i in range(length - 1):
        if i % 40 == 39:
            out.append("\n")
        elif i % 3 == 0:
            out.append(chars[(i // 3) % len(chars)])
        else:
            out.append(plain[(i * 11) % len(plain)])
    return "".join(out) + "\n"


def write_readings(path, readings):
    with open(path, "wb") as f:
        f.write(b"".join(r.encode("cp1252") + b"\r\n" for r in readings))


def write_text(path, text):
    """The text as zym-bench-type reads it: Windows-1252."""
    with open(path, "w", encoding="cp1252", newline="") as f:
        f.write(text)


def layout_report(results, ref, rounds, count, typist):
    """The rows of a compositor's bench: for each (layout, readings, text,
    latency summary, median typing time, characters wrong) the latency and
    the typing rate, beside the minimal typist's latency (on us: typist) and
    the reference reader's."""
    print("  latency over %d readings      %9s %9s %9s" % (count, "median", "p99", "max"))
    for layout, readings, _, zym, _, _ in results:
        name = "zym-usb, %s%s" % (layout, "" if readings is None else ", dead keys")
        print("  %-30s %7.3f ms %6.3f ms %6.3f ms   p99 %.3f ms above the minimal typist's (aim: "
              "at most 0.5 ms), %.3f ms above the reference's" %
              (name, zym["median"], zym["p99"], zym["max"], zym["p99"] - typist["p99"],
               zym["p99"] - ref["p99"]))
    print("  %-30s %7.3f ms %6.3f ms %6.3f ms" % ("minimal typist, us: CR to key", typist["median"],
                                                  typist["p99"], typist["max"]))
    print("  %-30s %7.3f ms %6.3f ms %6.3f ms" % ("reference reader: CR to read", ref["median"],
                                                  ref["p99"], ref["max"]))
    print("  typing, every character checked; median of %d runs:" % rounds)
    for layout, readings, wanted, _, median, wrong in results:
        name = "TypeText, %s%s" % (layout, "" if readings is None else ", dead keys")
        print("    %-28s %5d chars %7.3f s  %6.0f chars/s  %d wrong or lost in all %d runs" %
              (name, len(wanted), median, len(wanted) / median, wrong, rounds))


def layout_runs(count, text):
    """What a compositor's bench types: today's text on us with the
    instrument's own readings, then readings and a text of as many
    characters that need dead keys on de and on fr."""
    return [("us", None, text)] + [
        (layout, dead_key_readings(layout, count), dead_key_text(layout, len(text)))
        for layout in ("de", "fr")]
