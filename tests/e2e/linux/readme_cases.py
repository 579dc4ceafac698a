"""The README's commands as written, so that the README cannot drift from the
program: each command block marked <!-- readme-test: NAME --> is run as it
stands. The demo as a user who is not root, its packages installed as root;
the session by hand with zym-sim and --device on an Xvfb, typing into a
window that has the focus."""

import os
import re
import shutil
import subprocess
import tempfile

from harness import HERE, Program, check, wait_for
from wayland.sway_session import compositor_user
from x_session import Session

ROOT = os.path.dirname(os.path.dirname(HERE))
BLOCK = re.compile(r"<!-- readme-test: ([a-z-]+) -->\n```sh\n(.*?)```", re.S)


def readme_block(name):
    with open(os.path.join(ROOT, "README.md"), encoding="utf-8") as f:
        blocks = dict(BLOCK.findall(f.read()))
    check(name in blocks, "README.md has no block marked readme-test: %s" % name)
    return blocks[name]


def case_demo(bins):
    """sudo scripts/install-deps demo, then scripts/demo as oneself: the
    readings arrive in its window, the screenshot is saved, it ends by itself,
    and nothing it writes needs root. The programs are this build's."""
    commands = [line for line in readme_block("demo").splitlines() if line.strip()]
    check(len(commands) == 2 and commands[0].startswith("sudo "), "the block: %r" % commands)
    user = compositor_user()
    out = tempfile.mkdtemp(prefix="zym-readme-demo-")
    try:
        os.chown(out, user.pw_uid, user.pw_gid)
        # Root runs the sudo line itself; the build is this test's, read only.
        root = subprocess.run(["bash", "-c", commands[0][len("sudo "):]], cwd=ROOT,
                              capture_output=True, timeout=600)
        check(root.returncode == 0, "%s: %s" % (commands[0], root.stderr.decode()))
        env = {"PATH": os.environ["PATH"], "HOME": out, "LC_ALL": "C.UTF-8",
               "ZYM_DEMO_PROGRAMS": os.path.abspath(bins.build_dir), "ZYM_DEMO_OUTPUT": out}
        demo = subprocess.run(["runuser", "-u", user.pw_name, "--", "env", "-i"] +
                              ["%s=%s" % kv for kv in env.items()] + ["bash", "-c", commands[1]],
                              cwd=ROOT, capture_output=True, timeout=300)
        text = demo.stdout.decode(errors="replace")
        check(demo.returncode == 0, "%s: exit code %d\n%s%s" % (
            commands[1], demo.returncode, text, demo.stderr.decode(errors="replace")))
        received = text.split("the target window received:\n", 1)[-1].split("\n\n", 1)[0]
        values = [line.strip() for line in received.splitlines()]
        check(values == ["1,23", "2,47", "0,85", "3,10", "2,96", "1,74", "4,02", "3,58", "2,21",
                         "0,67", "1,39", "2,88"], "received %r" % values)
        check("zym-usb ended with exit code 0" in text, text)
        check(os.path.getsize(os.path.join(out, "screenshot.png")) > 0, "no screenshot")
    finally:
        shutil.rmtree(out, ignore_errors=True)


def tabs(s):
    """The Tab keys the target received (its text holds the characters only)."""
    with open(s.events_path) as f:
        return sum(1 for line in f if line.split()[1:] == ["Tab"])


def case_by_hand(bins):
    """The session by hand: zym-sim on a pseudo-terminal, zym-usb reading it
    with --device and typing each reading and Tab into the focused window;
    closing the window ends both, exit code 0."""
    s = Session(bins, "readme-by-hand")
    try:
        # build/demo as scripts/demo leaves it, with this build's programs.
        demo = s.path("build/demo")
        os.makedirs(demo)
        for folder in ("bin", "sim"):
            os.symlink(os.path.abspath(os.path.join(bins.build_dir, folder)), os.path.join(demo, folder))
        s.start_target()
        script = s.path("by-hand.sh")
        with open(script, "w") as f:
            f.write(readme_block("by-hand"))
        block = Program(s, "by-hand", ["bash", script], cwd=s.dir)
        window = s.window("ZYM")
        # Wherever the new window put the focus, the user clicks into the field.
        s.x(bins.target, "--focus", str(s.window("zym-e2e-target")))
        wait_for("ten readings, each with its Tab", lambda: tabs(s) >= 10, 30)
        s.sync_target()
        check(re.fullmatch(r"(\d,\d\d){10}", s.typed()) and tabs(s) == 10,
              "typed %r with %d Tabs" % (s.typed(), tabs(s)))
        s.x(bins.target, "--close", str(window))
        check(block.wait(10) == 0, "the block ended with %s:\n%s" % (block.process.returncode,
                                                                      block.stderr()))
    finally:
        s.close()
