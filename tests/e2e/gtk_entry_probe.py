#!/usr/bin/env python3
"""A GTK 4 window with one text entry, for the GNOME tests: prints a JSON line on standard
output once mapped (with its process id), when the window gains or loses the keyboard focus
and whenever the entry's text changes; the line "minimize" on standard input minimises it.
Usage: gtk_entry_probe.py TITLE APP_ID"""
import json
import os
import sys

import gi

gi.require_version("Gtk", "4.0")
from gi.repository import Gio, GLib, Gtk  # noqa: E402


def emit(**event):
    print(json.dumps(event), flush=True)


def activate(app):
    window = Gtk.ApplicationWindow(application=app, title=sys.argv[1])
    window.set_default_size(480, 160)
    entry = Gtk.Entry()
    window.set_child(entry)
    entry.connect("changed", lambda e: emit(type="text", text=e.get_text()))
    window.connect("notify::is-active", lambda w, _: emit(type="active", active=w.is_active()))
    # The entry's own keyboard focus, which follows the window's activation.
    focus = Gtk.EventControllerFocus()
    focus.connect("enter", lambda _: emit(type="active", active=True))
    focus.connect("leave", lambda _: emit(type="active", active=False))
    entry.add_controller(focus)
    window.present()
    emit(type="mapped", pid=os.getpid())

    def command(channel, _):
        line = channel.readline()
        if not line:
            return False
        if line.strip() == "minimize":
            window.minimize()
        return True

    GLib.io_add_watch(GLib.IOChannel.unix_new(sys.stdin.fileno()), GLib.IO_IN | GLib.IO_HUP, command)


# Not unique: a second probe with the same id is a window of its own, not a call to the first.
app = Gtk.Application(application_id=sys.argv[2], flags=Gio.ApplicationFlags.NON_UNIQUE)
app.connect("activate", activate)
app.run([])
