"""A GTK 4 window for the KDE end-to-end tests: full screen, a text entry across the top and a
painted area below it, reporting as JSON lines on stdout what it receives: its focus, the
entry's text, key presses and releases, button presses and releases (in window coordinates,
which are screen coordinates full screen), pointer motion and scroll steps.

Usage: gtk_probe.py TITLE
"""

import json
import os
import sys

import gi

gi.require_version("Gtk", "4.0")
gi.require_version("Gdk", "4.0")
gi.require_version("Graphene", "1.0")
from gi.repository import Gdk, GLib, Graphene, Gtk  # noqa: E402

# The painted area's colour, which the screenshot test looks for.
COLOUR = (0, 128, 255)
ENTRY_HEIGHT = 60


def report(**event):
    print(json.dumps(event, ensure_ascii=False), flush=True)


def on_activate(app, title):
    window = Gtk.ApplicationWindow(application=app, title=title)
    box = Gtk.Box(orientation=Gtk.Orientation.VERTICAL)
    entry = Gtk.Entry()
    entry.set_size_request(-1, ENTRY_HEIGHT)
    area = Gtk.DrawingArea(hexpand=True, vexpand=True)
    area.add_css_class("painted")
    css = Gtk.CssProvider()
    css.load_from_data(("drawingarea.painted { background-color: rgb(%d, %d, %d); }" % COLOUR).encode())
    Gtk.StyleContext.add_provider_for_display(Gdk.Display.get_default(), css, Gtk.STYLE_PROVIDER_PRIORITY_USER)
    box.append(entry)
    box.append(area)
    window.set_child(box)

    def window_point(widget, x, y):
        ok, point = widget.compute_point(window, Graphene.Point().init(x, y))
        return (round(point.x), round(point.y)) if ok else (round(x), round(y))

    entry.connect("changed", lambda e: report(type="text", text=e.get_text()))
    window.connect("notify::is-active", lambda w, _p: report(type="focus_in" if w.is_active() else "focus_out"))

    keys = Gtk.EventControllerKey()
    keys.set_propagation_phase(Gtk.PropagationPhase.CAPTURE)
    held_keys, held_buttons = set(), set()

    def key(kind):
        def handler(_controller, keyval, code, state):
            (held_keys.add if kind == "key_press" else held_keys.discard)(code)
            report(type=kind, keyval=keyval, name=Gtk.accelerator_name(keyval, 0), keycode=code, state=int(state))
            return False
        return handler

    keys.connect("key-pressed", key("key_press"))
    keys.connect("key-released", key("key_release"))
    window.add_controller(keys)

    clicks = Gtk.GestureClick(button=0)

    def pressed(gesture, n_press, x, y):
        wx, wy = window_point(area, x, y)
        held_buttons.add(gesture.get_current_button())
        report(type="button_press", button=gesture.get_current_button(), n_press=n_press, x=wx, y=wy)

    def released(gesture, n_press, x, y):
        wx, wy = window_point(area, x, y)
        held_buttons.discard(gesture.get_current_button())
        report(type="button_release", button=gesture.get_current_button(), n_press=n_press, x=wx, y=wy)

    clicks.connect("pressed", pressed)
    clicks.connect("released", released)
    area.add_controller(clicks)

    motion = Gtk.EventControllerMotion()
    motion.connect("motion", lambda c, x, y: report(type="motion", x=window_point(area, x, y)[0],
                                                    y=window_point(area, x, y)[1]))
    area.add_controller(motion)

    scroll = Gtk.EventControllerScroll(flags=Gtk.EventControllerScrollFlags.BOTH_AXES)
    def scrolled(_controller, dx, dy):
        report(type="scroll", dx=dx, dy=dy)
        return True

    scroll.connect("scroll", scrolled)
    area.add_controller(scroll)

    def mapped(_window):
        report(type="ready", pid=os.getpid())

    window.connect("map", mapped)

    def command(channel, _condition):
        line = channel.readline()
        if not line or line.strip() == "quit":
            app.quit()
            return False
        if line.strip() == "state":
            # A round trip fetches what the compositor sent; an idle callback of low priority
            # runs once GTK has handled those events.
            Gdk.Display.get_default().sync()
            GLib.idle_add(lambda: report(type="state", keys=sorted(held_keys), buttons=sorted(held_buttons)),
                          priority=GLib.PRIORITY_LOW)
        return True

    GLib.io_add_watch(GLib.IOChannel.unix_new(sys.stdin.fileno()), GLib.PRIORITY_DEFAULT, GLib.IO_IN | GLib.IO_HUP,
                      command)
    window.fullscreen()
    window.present()
    entry.grab_focus()


def main():
    title = sys.argv[1] if len(sys.argv) > 1 else "zelvan gtk probe"
    app = Gtk.Application(application_id=None)
    app.connect("activate", on_activate, title)
    GLib.set_prgname("zelvan-gtk-probe")
    app.run([])


if __name__ == "__main__":
    main()
