#!/usr/bin/env python3
"""The end-to-end tests' GTK 3 application with the focus: a text view that
takes the keyboard focus and writes its whole text to a file at every change,
as a toolkit program receives the keys (GDK's own keymap handling, its input
method).

    zym_gtk_target.py --out FILE --ready FILE"""

import argparse
import os

import gi

gi.require_version("Gtk", "3.0")
from gi.repository import Gtk  # noqa: E402


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--out", required=True)
    parser.add_argument("--ready", required=True)
    args = parser.parse_args()

    window = Gtk.Window(title="zym-gtk-target")
    window.set_default_size(400, 200)
    view = Gtk.TextView()
    window.add(view)
    text = view.get_buffer()

    def changed(buffer):
        start, end = buffer.get_bounds()
        part = args.out + ".part"
        with open(part, "w", encoding="utf-8") as f:
            f.write(buffer.get_text(start, end, True))
        os.replace(part, args.out)

    def focused(*_):
        if not os.path.exists(args.ready):
            open(args.ready, "w").close()
        return False

    text.connect("changed", changed)
    view.connect("focus-in-event", focused)
    window.connect("destroy", Gtk.main_quit)
    window.show_all()
    window.present()
    view.grab_focus()
    Gtk.main()


if __name__ == "__main__":
    main()
