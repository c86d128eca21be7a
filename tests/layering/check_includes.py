#!/usr/bin/env python3
"""Checks that every project include in src/ points down the layers (or stays in its own).

    main -> server -> tools -> native, image;  x11 | wayland | macos | windows -> native;  all -> json, common
    linux (the choice of back end on Linux) -> x11, wayland
    x11 | wayland -> linux/shared (what the Linux back ends share) -> native
    gnome | kde -> wayland, linux/dbus (the D-Bus client), linux/shared; gnome -> linux/pipewire (screen casts)

main knows the server as a message handler, never the tools behind it, and the back ends only
through native/platform.h. The neutral files of src/native itself, which every platform
compiles, name no X11, Wayland or xkb API either. Usage: check_includes.py SRC_DIR
"""
import pathlib
import re
import sys

# The layers each folder may include, its own among them.
ALLOWED = {
    "common": {"common"},
    "json": {"json", "common"},
    "image": {"image", "common"},
    "native": {"native", "common"},
    "native/linux/shared": {"native/linux/shared", "native", "common"},
    "native/linux/dbus": {"native/linux/dbus", "native", "common"},
    "native/linux/pipewire": {"native/linux/pipewire", "native", "common"},
    "native/gnome": {"native/gnome", "native/wayland", "native/linux/dbus", "native/linux/pipewire",
                     "native/linux/shared", "native", "common"},
    # KWin's scripts answer in JSON.
    "native/kde": {"native/kde", "native/wayland", "native/linux/dbus", "native/linux/shared", "native", "json",
                   "common"},
    "native/x11": {"native/x11", "native/linux/shared", "native", "common"},
    "native/macos": {"native/macos", "native", "common"},
    "native/windows": {"native/windows", "native", "common"},
    # The sway IPC replies are JSON; numbers are read as the JSON library reads them.
    "native/wayland": {"native/wayland", "native/linux/shared", "native", "json", "common"},
    "native/linux": {"native/linux", "native/linux/shared", "native/x11", "native/wayland", "native/gnome",
                     "native/kde", "native", "common"},
    "tools": {"tools", "native", "image", "json", "common"},
    "server": {"server", "tools", "json", "common"},
    "main": {"main", "server", "native", "json", "common"},
}
# Folders inside a layer's folder that are layers of their own.
SUBLAYERS = ("native/linux/shared", "native/linux/dbus", "native/linux/pipewire")
INCLUDE = re.compile(r'^\s*#\s*(?:include|import)\s+"([^"]+)"', re.MULTILINE)
# Identifiers and headers of XCB, Xlib, libwayland and xkbcommon, and keysyms of any spelling.
PLATFORM_API = re.compile(r"\b(?:xcb|XCB|wl|WL|xkb|XKB|XK)_\w+|<(?:xcb|X11|xkbcommon)/|<wayland-|\w*[Kk]eysym\w*")


def layer_of(path: str) -> str:
    for sublayer in SUBLAYERS:
        if path.startswith(sublayer + "/"):
            return sublayer
    parts = pathlib.PurePosixPath(path).parts
    if parts[0] == "native" and len(parts) > 2:
        return f"native/{parts[1]}"
    return parts[0]


def main() -> int:
    src = pathlib.Path(sys.argv[1])
    faults = []
    for file in sorted(p for p in src.rglob("*") if p.suffix in {".h", ".cpp", ".mm", ".in"}):
        own = layer_of(file.relative_to(src).as_posix())
        if own not in ALLOWED:
            faults.append(f"{file}: folder {own} is in no layer")
            continue
        text = file.read_text(encoding="utf-8")
        for target in INCLUDE.findall(text):
            if layer_of(target) not in ALLOWED[own]:
                faults.append(f"{file}: {own} includes {target}, which is not below it")
        if own == "native":
            for name in sorted(set(PLATFORM_API.findall(text))):
                faults.append(f"{file}: the neutral native layer names {name}, which belongs to a back end")
    for fault in faults:
        print(fault)
    return 1 if faults else 0


if __name__ == "__main__":
    sys.exit(main())
