#!/usr/bin/env python3
"""zym-usb on Debian 13 (trixie): a minimal Debian root with the build tools
and the desktops of that release (sway 1.10, mutter 48, GNOME Shell 48,
KWin 6.3, labwc, cage, Weston), made once into a cache folder; the source
tree is built inside it with trixie's own compiler and Qt, its unit and
packaging tests and its compositor cases run there, and its Debian package
is made there.

    debian13.py CACHE_DIR [--jobs N] [--cases LABELS]
    debian13.py CACHE_DIR --package-only --source DIR --out DIR

The root is entered through a mount and PID namespace of its own, with the
source tree bound read-only at /src and the build at /build (CACHE_DIR/build);
the package is left in CACHE_DIR/dist. A rerun with the root in place
downloads only what scripts/install-deps lists anew. --package-only builds
the release's package alone (no tests, in CACHE_DIR/package-build) from the
source tree DIR into the folder --out names."""

import argparse
import fcntl
import glob
import os
import shutil
import subprocess
import sys
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))
SOURCE = os.path.abspath(os.path.join(HERE, "..", "..", ".."))
SUITE = "trixie"
MIRROR = "http://deb.debian.org/debian"

# Entering the root: /dev and /sys of the host, a /proc of the new PID
# namespace, a /tmp and /run of their own; every mount ends with the namespace.
ENTER = r"""
set -e
root=$1; src=$2; build=$3; shift 3
mount --rbind /dev "$root/dev"; mount --make-rslave "$root/dev"
mount -t sysfs sysfs "$root/sys"
mount -t tmpfs tmpfs "$root/tmp"
# As a booted system's tmpfiles make it: else the first X server of a case
# makes it its user's, and the sway user's XWayland refuses another's.
mkdir -m 1777 "$root/tmp/.X11-unix"
mount -t tmpfs tmpfs "$root/run"
mkdir -p "$root/run/lock"  # /var/lock, as a booted system's tmpfiles make it
mkdir -p "$root/src" "$root/build"
mount --bind "$src" "$root/src"; mount -o remount,bind,ro "$root/src"
mount --bind "$build" "$root/build"
cp /etc/resolv.conf "$root/etc/resolv.conf"
exec chroot "$root" env -i PATH=/usr/sbin:/usr/bin:/sbin:/bin HOME=/root LANG=C.UTF-8 "$@"
"""


def run(*args, **kwargs):
    return subprocess.run(list(args), check=True, **kwargs)


def enter(root, build, *command, source=SOURCE):
    """Runs command inside the root; its exit code."""
    args = ["unshare", "--mount", "--pid", "--fork", "--mount-proc=" + os.path.join(root, "proc"),
            "bash", "-c", ENTER, "enter", root, source, build] + list(command)
    return subprocess.run(args).returncode


def make_root(cache):
    """debootstrap's minbase of trixie, once; dpkg told not to sync every
    file, which a root thrown away with the build does not need."""
    root = os.path.join(cache, "root")
    if os.path.exists(os.path.join(root, "etc", "debian_version")):
        return root
    part = root + ".part"
    shutil.rmtree(part, ignore_errors=True)
    print("debootstrap %s into %s" % (SUITE, root), file=sys.stderr, flush=True)
    run("debootstrap", "--variant=minbase", SUITE, part, MIRROR, stdout=subprocess.DEVNULL)
    with open(os.path.join(part, "etc", "dpkg", "dpkg.cfg.d", "zym-unsafe-io"), "w") as f:
        f.write("force-unsafe-io\n")
    os.replace(part, root)
    return root


def test_steps(args):
    return [
        ("installing trixie's packages", ["/src/scripts/install-deps", "debian13"]),
        ("configuring", ["cmake", "-S", "/src", "-B", "/build", "-DCMAKE_BUILD_TYPE=RelWithDebInfo",
                         "-DZYM_BUILD_BENCH=OFF"]),
        ("building", ["cmake", "--build", "/build", "-j", args.jobs]),
        ("unit and packaging tests", ["ctest", "--test-dir", "/build", "--output-on-failure",
                                      "-j", args.jobs, "-LE", "e2e"]),
        ("the compositors' cases", ["ctest", "--test-dir", "/build", "--output-on-failure",
                                    "-j", args.jobs, "-L", args.cases]),
        ("the package", ["cpack", "-G", "DEB", "--config", "/build/CPackConfig.cmake",
                         "-B", "/build/dist"]),
    ]


def package_steps(args):
    return [
        ("installing trixie's packages", ["/src/scripts/install-deps", "debian13"]),
        ("configuring", ["cmake", "-S", "/src", "-B", "/build", "-DCMAKE_BUILD_TYPE=Release",
                         "-DZYM_BUILD_TESTS=OFF", "-DZYM_BUILD_BENCH=OFF"]),
        ("building", ["cmake", "--build", "/build", "-j", args.jobs]),
        ("the package", ["cpack", "-G", "DEB", "--config", "/build/CPackConfig.cmake",
                         "-B", "/build/dist"]),
    ]


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("cache")
    parser.add_argument("--jobs", default=str(os.cpu_count()))
    parser.add_argument("--cases", default="wayland|mutter|kwin|gnome|desktops",
                        help="ctest labels of the end-to-end cases to run")
    parser.add_argument("--package-only", action="store_true")
    parser.add_argument("--source", default=SOURCE)
    parser.add_argument("--out")
    args = parser.parse_args()
    cache = os.path.abspath(args.cache)
    os.makedirs(cache, exist_ok=True)
    lock = open(os.path.join(cache, ".lock"), "w")
    fcntl.flock(lock, fcntl.LOCK_EX)

    root = make_root(cache)
    build = os.path.join(cache, "package-build" if args.package_only else "build")
    dist = os.path.abspath(args.out) if args.out else os.path.join(cache, "dist")
    if args.package_only:
        shutil.rmtree(build, ignore_errors=True)
    os.makedirs(build, exist_ok=True)
    steps = package_steps(args) if args.package_only else test_steps(args)
    failed = []
    for name, command in steps:
        print("--- debian13: %s" % name, flush=True)
        if enter(root, build, *command, source=os.path.abspath(args.source)) != 0:
            failed.append(name)
            if name in ("installing trixie's packages", "configuring", "building"):
                break
    if not failed:
        shutil.rmtree(dist, ignore_errors=True)
        os.makedirs(dist)
        for deb in glob.glob(os.path.join(build, "dist", "zym-usb_*.deb")):
            shutil.copy(deb, dist)
        print("--- debian13: the package: %s" % " ".join(sorted(os.listdir(dist))))
    if failed:
        sys.exit("debian13: failed: " + ", ".join(failed))


if __name__ == "__main__":
    main()
