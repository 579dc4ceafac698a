"""The package on a real Debian: a debootstrap root with systemd as init and
systemd-udevd, booted on Debian's kernel, where apt installs the .deb made
from the build tree and removes it again (guest/package.sh checks both)."""

import glob
import os
import shutil
import subprocess

from vm import Machine, VmFailure

HERE = os.path.dirname(os.path.abspath(__file__))
# The Debian guest boots systemd from a root on 9p under TCG: a bound for a
# busy host, not what it takes (about a minute on a quiet one).
DEADLINE_S = 600

# Runs guest/package.sh once systemd-udevd is up, then powers the machine off.
UNIT = """[Unit]
Description=zym-usb package test
After=systemd-udevd.service systemd-udev-trigger.service
Wants=systemd-udevd.service

[Service]
Type=oneshot
StandardOutput=journal+console
ExecStart=/bin/sh -c '/bin/sh /out/run >/out/guest.log 2>&1; echo $? >/out/guest.rc; sync'
ExecStartPost=/bin/systemctl poweroff --force --force
"""


def make_package(build_dir, out):
    cpack = os.path.join(os.path.dirname(shutil.which("cmake")), "cpack")
    subprocess.run([cpack, "-G", "DEB", "--config", os.path.join(build_dir, "CPackConfig.cmake"),
                    "-B", os.path.join(out, "cpack")], check=True, stdout=subprocess.DEVNULL)
    debs = glob.glob(os.path.join(out, "cpack", "zym-usb_*.deb"))
    if len(debs) != 1:
        raise VmFailure("cpack made %r, not one zym-usb_*.deb" % debs)
    deb = os.path.join(out, "zym-usb.deb")
    shutil.copy(debs[0], deb)
    return deb


def make_root(tarball, modules, root):
    os.makedirs(root)
    subprocess.run(["tar", "-xf", tarball, "-C", root], check=True)
    # The kernel's modules under the root's merged /usr/lib.
    subprocess.run(["tar", "-xf", modules, "-C", root, "--keep-directory-symlink"], check=True)
    for mount_point in ("src", "out", "build"):
        os.makedirs(os.path.join(root, mount_point), exist_ok=True)
    units = os.path.join(root, "etc", "systemd", "system")
    with open(os.path.join(units, "zym-test.service"), "w") as f:
        f.write(UNIT)
    wants = os.path.join(units, "multi-user.target.wants")
    os.makedirs(wants, exist_ok=True)
    os.symlink("../zym-test.service", os.path.join(wants, "zym-test.service"))
    # Nothing else that waits for a terminal or the network.
    for unit in ("serial-getty@ttyS0.service", "getty@tty1.service",
                 "systemd-networkd-wait-online.service"):
        path = os.path.join(units, unit)
        if not os.path.lexists(path):
            os.symlink("/dev/null", path)


def run(args, prepare, out):
    """prepare(deb) gives the paths of what the machine boots."""
    shutil.rmtree(out, ignore_errors=True)
    os.makedirs(out)
    try:
        deb = make_package(args.build_dir, out)
        paths = prepare(deb)
        if "DEBIAN_ROOT" not in paths:
            raise VmFailure("no Debian root was made")
        root = os.path.join(out, "root")
        make_root(paths["DEBIAN_ROOT"], paths["MODULES"], root)
        machine = Machine(paths["VMLINUX"], paths["INITRAMFS"], args.source_dir, args.build_dir,
                          out, debian_root=root)
        script = "exec /bin/sh /src/tests/e2e/kernel/guest/package.sh /out/%s\n" % \
            os.path.basename(deb)
        try:
            rc = machine.run(script, DEADLINE_S)
        finally:
            print(machine.log("guest.log"))
        if rc != 0:
            print(machine.log("console.log")[-4000:])
            print("FAILED (exit code %d)" % rc)
        print("the Debian guest ran in %.1f s" % machine.seconds)
        return rc
    except (VmFailure, subprocess.CalledProcessError) as error:
        print("FAILED: %s" % error)
        return 1
    finally:
        shutil.rmtree(os.path.join(out, "root"), ignore_errors=True)
