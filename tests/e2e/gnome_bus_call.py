"""One call to the project's GNOME Shell extension, printed as JSON. Run by the system's
Python, which has GObject's bindings (the tests' own Python may lack them).
Usage: gnome_bus_call.py BUS_ADDRESS METHOD ARGS_SIGNATURE ARGS_JSON REPLY_SIGNATURE"""
import json
import sys

from gi.repository import Gio, GLib

address, method, args_signature, args_json, reply_signature = sys.argv[1:]
flags = Gio.DBusConnectionFlags.AUTHENTICATION_CLIENT | Gio.DBusConnectionFlags.MESSAGE_BUS_CONNECTION
bus = Gio.DBusConnection.new_for_address_sync(address, flags, None, None)
args = GLib.Variant(args_signature, tuple(json.loads(args_json))) if args_signature != "()" else None
reply = bus.call_sync("org.gnome.Shell", "/org/zelvan/Desktop/Windows", "org.zelvan.Desktop.Windows", method, args,
                      GLib.VariantType(reply_signature), Gio.DBusCallFlags.NONE, 60000, None)
print(json.dumps(reply.unpack()))
