#!/usr/bin/env python3
"""Makes what the kernel tests boot, once, into a cache directory: Debian's own
kernel (uncompressed, for QEMU's PVH entry) and a busybox initramfs with the
modules the tests load; with --debian also a minimal Debian root with systemd,
udev and what the package needs, so that apt installs it without a network.
A rerun with everything in place downloads nothing.

    prepare.py CACHE_DIR [--debian PACKAGE.deb]

Prints the paths as KEY=VALUE lines."""

import fcntl
import glob
import lzma
import os
import shutil
import subprocess
import sys
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))

# Loaded by the guest's init in this order, each with its dependencies first.
MODULES = ["virtio_pci", "9pnet_virtio", "9p", "configfs", "dummy_hcd", "libcomposite",
           "usb_f_serial", "ftdi_sio", "uinput", "evdev"]
# What the Debian root needs besides minbase: systemd as init, udevd, modprobe;
# the package's own dependencies come from the package.
DEBIAN_INCLUDE = ["systemd", "systemd-sysv", "udev", "kmod"]


def run(*args, **kwargs):
    return subprocess.run(list(args), check=True, **kwargs)


def kernel_package():
    """The package behind linux-image-amd64 today: security updates rename it."""
    query = ["apt-cache", "depends", "linux-image-amd64"]
    out = subprocess.run(query, capture_output=True, text=True).stdout
    if "Depends:" not in out:  # no package lists yet
        run("apt-get", "update", "-qq")
        out = subprocess.run(query, check=True, capture_output=True, text=True).stdout
    for line in out.splitlines():
        line = line.strip()
        if line.startswith("Depends: linux-image-"):
            return line.split()[1]
    sys.exit("apt-cache names no kernel behind linux-image-amd64")


def extract_vmlinux(bzimage, out):
    """The ELF kernel inside a bzImage: QEMU boots it through its PVH note,
    faster under TCG than through the bzImage's own decompressor."""
    with open(bzimage, "rb") as f:
        data = f.read()
    start = data.find(b"\xfd7zXZ\x00")
    if start < 0:
        sys.exit("%s: no xz-compressed kernel inside" % bzimage)
    decompressor = lzma.LZMADecompressor(format=lzma.FORMAT_XZ)
    elf = decompressor.decompress(data[start:])
    if not elf.startswith(b"\x7fELF"):
        sys.exit("%s: the compressed kernel is no ELF file" % bzimage)
    with open(out + ".part", "wb") as f:
        f.write(elf)
    os.replace(out + ".part", out)


def module_files(root, version):
    run("depmod", "-b", root, version, stderr=subprocess.DEVNULL)  # no modules.order: fine
    files = []
    for name in MODULES:
        out = subprocess.run(["modprobe", "-d", root, "-S", version, "--show-depends", name],
                             check=True, capture_output=True, text=True).stdout
        for line in out.splitlines():
            parts = line.split()
            if parts and parts[0] == "insmod" and parts[1] not in files:
                files.append(parts[1])
    return files


def pack_modules(pkg_root, version, out):
    """The same modules as a tree of their own, for the Debian root's modprobe."""
    tree = tempfile.mkdtemp(prefix="zym-modules-")
    try:
        base = os.path.join("lib", "modules", version)
        for name in os.listdir(os.path.join(pkg_root, base)):
            if name.startswith("modules.builtin"):
                os.makedirs(os.path.join(tree, base), exist_ok=True)
                shutil.copy(os.path.join(pkg_root, base, name), os.path.join(tree, base, name))
        for path in module_files(pkg_root, version):
            relative = os.path.relpath(path, pkg_root)
            os.makedirs(os.path.dirname(os.path.join(tree, relative)), exist_ok=True)
            shutil.copy(path, os.path.join(tree, relative))
        run("depmod", "-b", tree, version, stderr=subprocess.DEVNULL)
        run("tar", "-cf", out + ".part", "--numeric-owner", "-C", tree, "lib")
        os.replace(out + ".part", out)
    finally:
        shutil.rmtree(tree)


def build_initramfs(pkg_root, version, out):
    tree = tempfile.mkdtemp(prefix="zym-initramfs-")
    try:
        for d in ("bb", "modules", "proc", "sys", "dev", "tmp", "run", "var", "usr", "etc",
                  "src", "build", "out", "root", "home", "mnt"):
            os.mkdir(os.path.join(tree, d))
        # The host's /usr arrives over 9p: its programs find their loader and
        # libraries through the usual merged-/usr links.
        for link, target in (("bin", "usr/bin"), ("sbin", "usr/sbin"), ("lib", "usr/lib"),
                             ("lib64", "usr/lib64")):
            os.symlink(target, os.path.join(tree, link))
        shutil.copy("/bin/busybox", os.path.join(tree, "bb", "busybox"))
        for applet in ("sh", "mount", "umount", "insmod", "mkdir", "grep", "cat", "echo",
                       "poweroff", "sleep"):
            os.symlink("busybox", os.path.join(tree, "bb", applet))
        order = []
        for path in module_files(pkg_root, version):
            name = os.path.basename(path)
            shutil.copy(path, os.path.join(tree, "modules", name))
            order.append(name)
        with open(os.path.join(tree, "modules", "order"), "w") as f:
            f.write("\n".join(order) + "\n")
        shutil.copy(os.path.join(HERE, "guest", "init"), os.path.join(tree, "init"))
        os.chmod(os.path.join(tree, "init"), 0o755)
        with open(out + ".part", "wb") as f:
            names = subprocess.run("find . -mindepth 1 | sort", shell=True, cwd=tree,
                                   check=True, capture_output=True).stdout
            run("cpio", "--quiet", "-o", "-H", "newc", "-R", "0:0", cwd=tree, input=names,
                stdout=f)
        os.replace(out + ".part", out)
    finally:
        shutil.rmtree(tree)


def prepare_kernel(cache):
    package = kernel_package()
    version = package[len("linux-image-"):]
    kdir = os.path.join(cache, version)
    vmlinux = os.path.join(kdir, "vmlinux")
    initramfs = os.path.join(kdir, "initramfs.cpio")
    modules = os.path.join(kdir, "modules.tar")
    init_src = os.path.join(HERE, "guest", "init")
    stale = (not os.path.exists(initramfs) or
             os.path.getmtime(initramfs) < os.path.getmtime(init_src) or
             os.path.getmtime(initramfs) < os.path.getmtime(__file__))
    if os.path.exists(vmlinux) and os.path.exists(modules) and not stale:
        return version, vmlinux, initramfs, modules
    os.makedirs(kdir, exist_ok=True)
    work = tempfile.mkdtemp(prefix="zym-kernel-", dir=cache)
    try:
        debs = glob.glob(os.path.join(kdir, package + "_*.deb"))
        if not debs:
            print("downloading %s" % package, file=sys.stderr)
            run("apt-get", "download", "-q", package, cwd=kdir, stdout=subprocess.DEVNULL)
            debs = glob.glob(os.path.join(kdir, package + "_*.deb"))
        root = os.path.join(work, "root")
        run("dpkg-deb", "-x", debs[0], root)
        if not os.path.exists(vmlinux):
            extract_vmlinux(glob.glob(os.path.join(root, "boot", "vmlinuz-*"))[0], vmlinux)
        build_initramfs(root, version, initramfs)
        pack_modules(root, version, modules)
    finally:
        shutil.rmtree(work)
    return version, vmlinux, initramfs, modules


def package_depends(deb):
    """The package names in a .deb's Depends, the first of each alternative."""
    field = subprocess.run(["dpkg-deb", "-f", deb, "Depends"], check=True, capture_output=True,
                           text=True).stdout
    return sorted({d.split("|")[0].split("(")[0].strip() for d in field.split(",") if d.strip()})


def prepare_debian(cache, deb):
    """A debootstrap minbase root with systemd, udev and the package's
    dependencies, as a tarball that each boot unpacks afresh: a test installs
    into it."""
    tarball = os.path.join(cache, "debian-root.tar")
    include = DEBIAN_INCLUDE + package_depends(deb)
    stamp = " ".join(include)
    stamp_path = tarball + ".include"
    if os.path.exists(tarball) and os.path.exists(stamp_path) and \
            open(stamp_path).read() == stamp:
        return tarball
    work = tempfile.mkdtemp(prefix="zym-debian-", dir=cache)
    try:
        root = os.path.join(work, "root")
        suite = subprocess.run(["sh", "-c", ". /etc/os-release && echo $VERSION_CODENAME"],
                               check=True, capture_output=True, text=True).stdout.strip()
        print("debootstrap %s into %s" % (suite, root), file=sys.stderr)
        run("debootstrap", "--variant=minbase", "--include=" + ",".join(include),
            suite, root, "http://deb.debian.org/debian", stdout=subprocess.DEVNULL)
        shutil.rmtree(os.path.join(root, "var", "cache", "apt", "archives"), ignore_errors=True)
        os.makedirs(os.path.join(root, "var", "cache", "apt", "archives", "partial"))
        run("tar", "-cf", tarball + ".part", "--numeric-owner", "-C", root, ".")
        os.replace(tarball + ".part", tarball)
        with open(stamp_path, "w") as f:
            f.write(stamp)
    finally:
        shutil.rmtree(work)
    return tarball


def main():
    if len(sys.argv) < 2:
        sys.exit(__doc__)
    cache = os.path.abspath(sys.argv[1])
    os.makedirs(cache, exist_ok=True)
    # One maker at a time: two tests may ask at once on a fresh build.
    lock = open(os.path.join(cache, ".lock"), "w")
    fcntl.flock(lock, fcntl.LOCK_EX)
    version, vmlinux, initramfs, modules = prepare_kernel(cache)
    print("VERSION=%s\nVMLINUX=%s\nINITRAMFS=%s\nMODULES=%s" % (version, vmlinux, initramfs,
                                                                 modules))
    if "--debian" in sys.argv[2:]:
        print("DEBIAN_ROOT=%s" % prepare_debian(cache, sys.argv[sys.argv.index("--debian") + 1]))


if __name__ == "__main__":
    main()
