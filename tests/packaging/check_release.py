#!/usr/bin/env python3
"""Runs scripts/release on a fresh clone of the source's commit, as a
maintainer would: first refused with a stray file in the work tree, then
making every file of a release in dist/ with checksums that match. Slow: it
builds the Linux and the Windows program once more.

    check_release.py SOURCE_DIR
"""

import os
import re
import subprocess
import sys
import tempfile
import time
import zipfile

from check_package import Failure, check, run


def check_release(source, work):
    clone = os.path.join(work, "clone")
    run("git", "clone", "--quiet", "--no-local", source, clone)
    version = re.search(r"project\(zym-usb VERSION ([0-9.]+)",
                        open(os.path.join(clone, "CMakeLists.txt")).read()).group(1)
    release = os.path.join(clone, "scripts", "release")
    env = dict(os.environ, ZYM_JOBS=os.environ.get("ZYM_JOBS", "2"))

    stray = os.path.join(clone, "notes.txt")
    open(stray, "w").close()
    refused = subprocess.run([release], cwd=clone, capture_output=True, text=True, env=env)
    check(refused.returncode != 0 and "notes.txt" in refused.stderr,
          "a work tree with a stray file was not refused:\n" + refused.stdout + refused.stderr)
    check(not os.path.exists(os.path.join(clone, "dist")), "dist/ made from a dirty work tree")
    os.remove(stray)
    print("ok   a work tree with an untracked file refused, naming it")

    start = time.monotonic()
    run(release, cwd=clone, env=env)
    print("ok   scripts/release on a fresh clone: %.0f s" % (time.monotonic() - start))
    dist = os.path.join(clone, "dist")
    deb = "zym-usb_%s_amd64.deb" % version
    archive = "zym-usb-%s-windows-x64.zip" % version
    msi = "zym-usb-%s-x64.msi" % version
    check(sorted(os.listdir(dist)) == sorted([deb, archive, msi, "SHA256SUMS"]),
          "dist/ holds %r" % os.listdir(dist))
    sums = open(os.path.join(dist, "SHA256SUMS")).read().split("\n")
    check(sorted(line.split("  ", 1)[1] for line in sums if line) == sorted([deb, archive, msi]),
          "SHA256SUMS lists %r" % sums)
    run("sha256sum", "--strict", "-c", "SHA256SUMS", cwd=dist)
    print("ok   every file, and sha256sum -c SHA256SUMS passes")
    check(run("dpkg-deb", "-f", os.path.join(dist, deb), "Version").strip() == version,
          "the package's version")
    with zipfile.ZipFile(os.path.join(dist, archive)) as z:
        names = sorted(z.namelist())
        check(names == ["LIESMICH.txt", "README.txt", "zym-usb.exe"], "the zip holds %r" % names)
        check(z.read("zym-usb.exe")[:2] == b"MZ", "the zip's zym-usb.exe is no program")
    properties = run("msiinfo", "export", os.path.join(dist, msi), "Property")
    check(re.search(r"^ProductVersion\t%s$" % re.escape(version), properties, re.M),
          "the installer's ProductVersion:\n" + properties)
    print("ok   the package, the zip and the installer of version " + version)


def main():
    if len(sys.argv) != 2:
        print(__doc__)
        return 2
    try:
        with tempfile.TemporaryDirectory(prefix="zym-release-") as work:
            check_release(os.path.abspath(sys.argv[1]), work)
    except Failure as error:
        print("check_release: FAILED: %s" % error)
        return 1
    print("check_release: passed")
    return 0


if __name__ == "__main__":
    sys.exit(main())
