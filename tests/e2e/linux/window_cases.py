"""End-to-end case on Linux, on its own Xvfb: zym-usb's window, as the
window manager and the user's eye see it."""

from harness import check, crlf, expect_lines, wait_for, wait_lines
from x_session import Session, wait_title


def case_window(bins):
    """Caption, icon name, icon, size, place and panel of the window."""
    s = Session(bins, "window")
    try:
        s.start_sim("--hold", feed=True)
        s.start_zym("--device", s.slave)
        win = s.zym_window = s.window("ZYM")
        check(s.prop_text(win, "WM_NAME") == "ZYM", "WM_NAME: " + s.xprop(win, "WM_NAME"))
        check(s.prop_text(win, "_NET_WM_NAME") == "ZYM", s.xprop(win, "_NET_WM_NAME"))
        wait_title(s, "ZYM --> USB")
        check(s.prop_text(win, "_NET_WM_ICON_NAME") == "ZYM --> USB",
              s.xprop(win, "_NET_WM_ICON_NAME"))
        check("(16 x 16)" in s.xprop(win, "_NET_WM_ICON"), "no 16x16 icon")
        check('"zym-usb"' in s.xprop(win, "WM_CLASS"), s.xprop(win, "WM_CLASS"))
        # Xvfb has 96 dpi: the 152 x 48 client area of 120 dpi becomes 122 x 38.
        hints = s.xprop(win, "WM_NORMAL_HINTS")
        check("program specified maximum size: 122 by 38" in hints, hints)
        x, y, w, h = s.geometry(win)
        check((w, h) == (122, 38), "size %dx%d" % (w, h))
        check(abs(x + w / 2 - 512) <= 2 and abs(y + h / 2 - 384) <= 2,
              "not centred: %d,%d %dx%d" % (x, y, w, h))
        before = panel_state(s, (x, y, w, h), "before")
        # The hint shows on the panel although the window is not active.
        s.x("xdotool", "mousemove", str(x + w // 2), str(y + h // 2))
        pid = str(s.zym.process.pid)
        tip = wait_for("the hint", lambda: [t for t in s.x("xdotool", "search", "--onlyvisible",
                                                            "--pid", pid, check_rc=False).split()
                                            if int(t) != win], 5)
        check(s.geometry(int(tip[0]))[2] > 20, "the hint is empty")
        s.x("xdotool", "mousemove", "0", "0")
        wait_for("the hint to go", lambda: s.windows("ZYM") and len(s.x(
            "xdotool", "search", "--onlyvisible", "--pid", pid, check_rc=False).split()) == 1, 5)
        s.start_target()
        s.feed_sim(crlf(["1,23"]))
        expect_lines(wait_lines(s, 1, timeout=10), ["1,23"])
        wait_title(s, " 1,23 m/s")
        check(s.prop_text(win, "_NET_WM_ICON_NAME") == " 1,23 m/s",
              s.xprop(win, "_NET_WM_ICON_NAME"))
        check(s.prop_text(win, "WM_NAME") == "ZYM", "the caption changed")
        after = wait_for("the panel to show the reading",
                         lambda: (lambda p: p if p != before else None)(
                             panel_state(s, (x, y, w, h), "after")))
        check(after[1] > before[1], "the reading is not wider than \"USB o.k.\": %s %s" %
              (before, after))
    finally:
        s.close()

def panel_state(s, region, name):
    """Checks the panel's frame and returns where its text is drawn."""
    width, height, px = s.screenshot(s.path(name + ".png") if name else None, region)

    def dark(p):
        return sum(p) < 3 * 160

    def light(p):
        return sum(p) > 3 * 230

    w, h = width, height
    # Single border, then a raised bevel (light top-left, dark bottom-right),
    # then a lowered one (dark top-left, light bottom-right).
    check(dark(px[0][w // 2]) and dark(px[h // 2][0]), "no border")
    check(light(px[1][w // 2]) and light(px[h // 2][1]), "outer bevel not raised")
    check(dark(px[h - 2][w // 2]) and dark(px[h // 2][w - 2]), "outer bevel not raised")
    check(dark(px[2][w // 2]) and dark(px[h // 2][2]), "inner bevel not lowered")
    check(light(px[h - 3][w // 2]) and light(px[h // 2][w - 3]), "inner bevel not lowered")
    check(light(px[h // 2][4]), "panel ground is not the highlight colour")
    inks = [(xx, yy) for yy in range(4, h - 4) for xx in range(4, w - 4) if dark(px[yy][xx])]
    check(inks, "the panel shows no text")
    left, right = min(i[0] for i in inks), max(i[0] for i in inks)
    top, bottom = min(i[1] for i in inks), max(i[1] for i in inks)
    check(abs((left + right) / 2 - w / 2) <= 3, "text not centred: %d..%d of %d" % (left, right, w))
    check(abs((top + bottom) / 2 - h / 2) <= 4, "text not centred: %d..%d of %d" % (top, bottom, h))
    return (left, right - left, top, bottom - top, len(inks))
