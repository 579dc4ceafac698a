"""One QEMU machine booting Debian's kernel with the host's /usr and /etc, the
sources and the build tree shared over 9p. It runs one shell script in the
guest and ends on every path: the guest powers off, the kernel panics
(panic=-1 with -no-reboot), or the deadline passes and QMP's quit ends it."""

import json
import os
import shutil
import socket
import subprocess
import tempfile
import time


class VmFailure(Exception):
    pass


class Machine:
    def __init__(self, vmlinux, initramfs, src, build, out, debian_root=None, memory=1536,
                 cpus=1):
        self.vmlinux = vmlinux
        self.initramfs = initramfs
        self.src = src
        self.build = build
        self.out = out
        self.debian_root = debian_root
        self.memory = memory
        self.cpus = cpus
        self.seconds = None

    def run(self, script, timeout):
        """Runs script (shell text) in the guest; returns its exit code, or
        raises when the guest gave none within timeout seconds."""
        os.makedirs(self.out, exist_ok=True)
        for name in ("guest.rc", "guest.log", "console.log"):
            if os.path.exists(os.path.join(self.out, name)):
                os.remove(os.path.join(self.out, name))
        with open(os.path.join(self.out, "run"), "w") as f:
            f.write(script)
        sock_dir = tempfile.mkdtemp(prefix="zym-qmp-")
        qmp_path = os.path.join(sock_dir, "qmp")
        shares = [("usr", "/usr", True), ("etc", "/etc", True), ("src", self.src, True),
                  ("out", self.out, False), ("build", self.build, False)]
        append = "console=ttyS0 panic=-1 loglevel=4 rdinit=/init"
        if self.debian_root:
            shares.append(("debian", self.debian_root, False))
            append += " zym.root=debian systemd.show_status=0"
        args = ["qemu-system-x86_64", "-accel", "tcg", "-machine", "q35", "-cpu", "max",
                "-m", str(self.memory), "-smp", str(self.cpus), "-nodefaults", "-no-user-config",
                "-display", "none", "-no-reboot",
                "-kernel", self.vmlinux, "-initrd", self.initramfs, "-append", append,
                "-serial", "file:" + os.path.join(self.out, "console.log"),
                "-qmp", "unix:%s,server=on,wait=off" % qmp_path]
        for tag, path, readonly in shares:
            # The host runs as root: passthrough keeps owners and modes in the
            # writable shares, which apt and dpkg need in the Debian root.
            model = "none" if readonly else "passthrough"
            args += ["-virtfs", "local,path=%s,mount_tag=%s,security_model=%s%s" %
                     (path, tag, model, ",readonly=on" if readonly else "")]
        start = time.monotonic()
        qemu = subprocess.Popen(args, stdin=subprocess.DEVNULL,
                                stdout=open(os.path.join(self.out, "qemu.log"), "wb"),
                                stderr=subprocess.STDOUT)
        try:
            try:
                qemu.wait(timeout)
            except subprocess.TimeoutExpired:
                self._quit(qmp_path)
                try:
                    qemu.wait(10)
                except subprocess.TimeoutExpired:
                    qemu.kill()
                    qemu.wait()
                raise VmFailure("the guest did not finish within %d s" % timeout)
        finally:
            if qemu.poll() is None:
                qemu.kill()
                qemu.wait()
            shutil.rmtree(sock_dir, ignore_errors=True)
            self.seconds = time.monotonic() - start
        rc_path = os.path.join(self.out, "guest.rc")
        if not os.path.exists(rc_path):
            raise VmFailure("the guest ended without a result (QEMU exit code %d)" %
                            qemu.returncode)
        return int(open(rc_path).read().strip() or "1")

    @staticmethod
    def _quit(qmp_path):
        try:
            with socket.socket(socket.AF_UNIX) as s:
                s.settimeout(5)
                s.connect(qmp_path)
                s.recv(4096)  # the greeting
                for command in ("qmp_capabilities", "quit"):
                    s.sendall(json.dumps({"execute": command}).encode() + b"\n")
                    s.recv(4096)
        except OSError:
            pass

    def log(self, name):
        path = os.path.join(self.out, name)
        if not os.path.exists(path):
            return ""
        with open(path, "rb") as f:
            return f.read().decode("utf-8", "replace")
