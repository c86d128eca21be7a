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
from gi.repository import Gdk, GLib, Gtk  # noqa: E402

# The painted area's colour, which the screenshot test looks for.
COLOUR = (0, 128, 255)
ENTRY_HEIGHT = 60
# GDK's modifier masks, named as the tests name them.
SUPER_MASK = 1 << 26
MODIFIER_MASKS = (("shift", 1), ("ctrl", 4), ("alt", 8), ("super", SUPER_MASK), ("caps_lock", 2))
SUPER_KEYSYMS = {0xFFEB, 0xFFEC}
BUTTON_MASKS = ((1, 1 << 8), (2, 1 << 9), (3, 1 << 10))
# Shift, Control, Alt and Super, left and right.
MODIFIER_KEYSYMS = {0xFFE1, 0xFFE2, 0xFFE3, 0xFFE4, 0xFFE9, 0xFFEA, 0xFFEB, 0xFFEC, 0xFE03}


def report(**event):
    print(json.dumps(event, ensure_ascii=False), flush=True)


def on_activate(app, title):
    # Nothing that repaints by itself: a loaded compositor has enough to do.
    settings = Gtk.Settings.get_default()
    settings.set_property("gtk-cursor-blink", False)
    settings.set_property("gtk-enable-animations", False)
    window = Gtk.ApplicationWindow(application=app, title=title)
    box = Gtk.Box(orientation=Gtk.Orientation.VERTICAL)
    entry = Gtk.Entry()
    entry.set_size_request(-1, ENTRY_HEIGHT)
    area = Gtk.DrawingArea(hexpand=True, vexpand=True)
    window.add_css_class("painted")
    css = Gtk.CssProvider()
    css.load_from_data((".painted { background: rgb(%d, %d, %d); }" % COLOUR).encode())
    Gtk.StyleContext.add_provider_for_display(Gdk.Display.get_default(), css, Gtk.STYLE_PROVIDER_PRIORITY_USER)
    box.append(entry)
    box.append(area)
    window.set_child(box)

    entry.connect("changed", lambda e: report(type="text", text=e.get_text()))
    window.connect("notify::is-active", lambda w, _p: report(type="focus_in" if w.is_active() else "focus_out"))

    keys = Gtk.EventControllerKey()
    keys.set_propagation_phase(Gtk.PropagationPhase.CAPTURE)
    held_keys, held_buttons = {}, set()

    def modifiers(state):
        # GTK 4.8 leaves Super out of the state KWin sends (Mod4): a held Super key stands for it.
        if any(keyval in SUPER_KEYSYMS for keyval in held_keys.values()):
            state |= SUPER_MASK
        return [name for name, mask in MODIFIER_MASKS if state & mask]

    def key(kind):
        def handler(controller, keyval, code, state):
            # The modifiers in effect for this key: as before its own press or release.
            mods = modifiers(int(state))
            if kind == "key_press":
                held_keys[code] = keyval
            else:
                held_keys.pop(code, None)
            char = Gdk.keyval_to_unicode(keyval)
            report(type=kind, keysym=keyval, keycode=code, mods=mods,
                   text=chr(char) if char >= 0x20 and char != 0x7F else "")
            return False
        return handler

    keys.connect("key-pressed", key("key_press"))
    keys.connect("key-released", key("key_release"))
    window.add_controller(keys)

    # Pointer events are taken on their way to any widget, in window coordinates.
    clicks = Gtk.GestureClick(button=0)
    clicks.set_propagation_phase(Gtk.PropagationPhase.CAPTURE)

    def button(kind):
        def handler(gesture, _n_press, x, y):
            wx, wy = round(x), round(y)
            number = gesture.get_current_button()
            (held_buttons.add if kind == "button_press" else held_buttons.discard)(number)
            report(type=kind, button=number, x=wx, y=wy, time=gesture.get_current_event_time())
        return handler

    clicks.connect("pressed", button("button_press"))
    clicks.connect("released", button("button_release"))
    window.add_controller(clicks)

    motion = Gtk.EventControllerMotion()
    motion.set_propagation_phase(Gtk.PropagationPhase.CAPTURE)

    def moved(controller, x, y):
        state = int(controller.get_current_event_state())
        report(type="motion", x=round(x), y=round(y), buttons=[n for n, mask in BUTTON_MASKS if state & mask])

    motion.connect("motion", moved)
    window.add_controller(motion)

    scroll = Gtk.EventControllerScroll(flags=Gtk.EventControllerScrollFlags.BOTH_AXES)
    scroll.set_propagation_phase(Gtk.PropagationPhase.CAPTURE)

    def scrolled(controller, dx, dy):
        # The pointer's place as GDK last heard it, in surface coordinates (the window's).
        _surface, x, y = Gdk.Display.get_default().get_default_seat().get_pointer().get_surface_at_position()
        report(type="scroll", dx=dx, dy=dy, x=round(x), y=round(y))
        return True

    scroll.connect("scroll", scrolled)
    window.add_controller(scroll)

    def mapped(_window):
        report(type="ready", pid=os.getpid())

    window.connect("map", mapped)

    def command(channel, _condition):
        line = channel.readline()
        if not line or line.strip() == "quit":
            app.quit()
            return False
        if line.strip() == "state":
            # A round trip fetches what the compositor sent; GTK hands queued pointer events on
            # in a frame's first phase, so the answer goes once a frame has been painted.
            Gdk.Display.get_default().sync()
            clock = window.get_frame_clock()

            def answer(_clock):
                clock.disconnect(handler)
                _surface, x, y = Gdk.Display.get_default().get_default_seat().get_pointer().get_surface_at_position()
                report(type="state", keys_down=sorted(held_keys), buttons_down=sorted(held_buttons),
                       modifiers=sum(1 for v in held_keys.values() if v in MODIFIER_KEYSYMS),
                       x=round(x), y=round(y))

            handler = clock.connect("after-paint", answer)
            clock.request_phase(Gdk.FrameClockPhase.AFTER_PAINT)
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
