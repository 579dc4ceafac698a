#!/usr/bin/env python3
"""The kernel tests on the host: boots the machine that runs the cases in the
guest one after the other, reports one case's outcome, or boots the Debian
root that installs the package.

    cases.py --list
    cases.py --vm        --source-dir S --build-dir B --assets DIR [--only CASE]...
    cases.py --result CASE  (same options)
    cases.py --package      (same options)
"""

import argparse
import os
import shutil
import subprocess
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "guest"))

import guest_cases  # noqa: E402
from vm import Machine, VmFailure  # noqa: E402

# The guest runs the cases in sequence; a case that hangs ends at its own
# deadline, the whole machine at this one: the cases' bounds end to end, not
# what they take (about 300 s on a quiet host, up to twice that on a busy one).
VM_DEADLINE_S = 900


def assets(args, deb=None):
    cmd = [sys.executable, os.path.join(HERE, "prepare.py"), args.assets]
    if deb:
        cmd += ["--debian", deb]
    out = subprocess.run(cmd, check=True, capture_output=True, text=True)
    sys.stderr.write(out.stderr)
    return dict(line.split("=", 1) for line in out.stdout.splitlines())


def out_dir(args, name):
    return os.path.join(args.build_dir, "kernel-" + name)


def guest_command(cases):
    return ("exec python3 /src/tests/e2e/kernel/guest/guest_cases.py --bin-dir /build/bin "
            "--results /out/results %s\n" % " ".join(cases))


def run_vm(args):
    paths = assets(args)
    # The guest's /etc is the host's, read-only: sway's user is made here.
    guest_cases.sway_session.compositor_user()
    # --only: the named cases alone, in a folder of their own (for a rerun
    # beside the suite's machine).
    out = out_dir(args, "vm" if not args.only else "vm-" + "-".join(args.only))
    shutil.rmtree(out, ignore_errors=True)
    os.makedirs(os.path.join(out, "results"))
    machine = Machine(paths["VMLINUX"], paths["INITRAMFS"], args.source_dir, args.build_dir, out)
    try:
        rc = machine.run(guest_command(args.only or guest_cases.names()), VM_DEADLINE_S)
    except VmFailure as error:
        print(machine.log("guest.log"))
        print(machine.log("console.log")[-6000:])
        print("FAILED: %s" % error)
        return 1
    print(machine.log("guest.log"))
    print("the guest ran its cases in %.1f s (exit code %d)" % (machine.seconds, rc))
    return 0


def result(args, case):
    results = os.path.join(out_dir(args, "vm"), "results")
    rc_path = os.path.join(results, case + ".rc")
    if not os.path.exists(rc_path):
        print("FAILED: the case did not run in the guest (see e2e_kernel.vm)")
        return 1
    with open(os.path.join(results, case + ".log"), errors="replace") as f:
        print(f.read())
    return int(open(rc_path).read().strip() or "1")


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--list", action="store_true")
    parser.add_argument("--vm", action="store_true")
    parser.add_argument("--package", action="store_true")
    parser.add_argument("--result")
    parser.add_argument("--only", action="append", choices=guest_cases.names())
    parser.add_argument("--source-dir")
    parser.add_argument("--build-dir")
    parser.add_argument("--assets")
    args = parser.parse_args()
    if args.list:
        print("\n".join(guest_cases.names()))
        return 0
    if args.vm:
        return run_vm(args)
    if args.result:
        return result(args, args.result)
    if args.package:
        import package_case
        out = out_dir(args, "package")
        return package_case.run(args, lambda deb: assets(args, deb), out)
    parser.error("nothing to do")


if __name__ == "__main__":
    sys.exit(main())
