"""End-to-end cases of zym-usb's Wayland virtual keyboard, each under its own
headless sway, typing into a native Wayland window."""

import re
import subprocess

import compositor_cases
from harness import (NO_CHARACTER, check, crlf, cycling_readings, expect_lines, wait_for,
                     wait_lines)
from sway_session import READINGS, SwaySession, no_keys_held  # noqa: F401 (keymap_cases)


def start_typing(bins, name, layout, sim_options=(), read_every_ms=None, zym_env=None):
    """zym-usb on the simulated instrument, typing into the target, which
    keeps the focus while zym-usb's window comes up; with read_every_ms a
    busy target that reads its events that seldom."""
    s = SwaySession(bins, name)
    s.start_target(layout, read_every_ms)
    s.start_sim("--hold", *sim_options, feed=True)
    s.start_zym("--device", s.slave, env=zym_env)
    s.wait_window("ZYM")
    s.focus_target()
    return s


def own_window_case(native):
    """A reading sent while zym-usb's window has the focus arrives in the
    target once the target has the focus, and zym-usb's window receives no
    key: the virtual keyboard types into whatever has sway's focus. The
    window on XWayland (where there is one) and a native Wayland one (where
    there is none)."""
    def run(bins):
        # WAYLAND_DEBUG: what sway tells zym-usb and when, in order with
        # zym-usb's own lines on standard error.
        env = {"WAYLAND_DEBUG": "client"}
        if native:
            env["DISPLAY"] = ""
        s = start_typing(bins, "own-window", "de", zym_env=env)
        before = ["1,01"]
        s.sim.process.stdin.write(crlf(before))
        s.sim.process.stdin.flush()
        expect_lines(wait_lines(s, 1), before)
        acks = s.zym.stderr().count(".ack_configure(")
        s.swaymsg('[title="^ZYM$"]', "focus")
        s.wait_window("ZYM", focused=True)
        if native:
            # Qt takes the window's activation from the configure it acks.
            wait_for("zym-usb's window to take the focus",
                     lambda: s.zym.stderr().count(".ack_configure(") > acks)
        else:
            # zym-usb asks XWayland for the focus before each reading.
            wait_for("XWayland to give zym-usb's window the focus", lambda: subprocess.run(
                s.as_user(["xdotool", "getwindowfocus", "getwindowname"]), env=s.env,
                capture_output=True, text=True, timeout=20).stdout.strip() == "ZYM")
        held = ["5,55", "6,66", "7,77"]
        s.sim.process.stdin.write(crlf(held))
        s.sim.process.stdin.flush()
        wait_for("zym-usb to hold the readings", lambda: "readings wait: zym-usb's own window "
                 "has the focus" in s.zym.stderr() or not s.zym.running())
        check(s.typed_lines() == before, "typed while zym-usb's window had the focus: %r" %
              s.typed_lines())
        s.focus_target()
        expect_lines(wait_lines(s, 4), before + held)
        no_keys_held(s)
        if native:
            # wl_keyboard@N up to libwayland 1.21, wl_keyboard#N since.
            keys = [line for line in s.zym.stderr().splitlines()
                    if re.search(r"wl_keyboard[@#]\d+\.key\(", line)]
            check(not keys, "zym-usb's window received keys:\n" + "\n".join(keys))
    return run


def layout_case(bins, layout):
    s = start_typing(bins, "layout-" + layout.replace(":", "-"), layout)
    s.feed_sim(crlf(READINGS))
    expect_lines(wait_lines(s, len(READINGS)), READINGS)
    no_keys_held(s)


def case_layout_us(bins):
    layout_case(bins, "us")


def case_layout_de(bins):
    layout_case(bins, "de")


def case_layout_fr(bins):
    layout_case(bins, "fr")


def off_layout_case(bins, layout):
    """Every character of Windows-1252 above ASCII, three to a reading in
    changing orders, by the layout's keys and the keys zym-usb adds to its
    keymap for the others: each arrives as itself."""
    chars = [bytes([b]).decode("cp1252") for b in range(0x80, 0x100) if b not in NO_CHARACTER]
    values = cycling_readings(chars, 2)
    s = start_typing(bins, "off-layout-" + layout, layout)
    s.feed_sim(b"".join(v.encode("cp1252") + b"\r\n" for v in values))
    expect_lines(wait_lines(s, len(values)), values)
    no_keys_held(s)


def case_off_layout_us(bins):
    off_layout_case(bins, "us")


def case_off_layout_de(bins):
    off_layout_case(bins, "de")


CASES = {"own-window": own_window_case(native=False),
         "own-window-native": own_window_case(native=True)}
CASES.update(compositor_cases.cases(start_typing))
