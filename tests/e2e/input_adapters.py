"""What a window receives from the input tools, as facts that do not depend on the desktop.

One adapter per back end starts a session of its own with the server under test and a probe
window, and turns the probe's events into the facts below; the input scenarios compare facts
only, so another desktop needs an adapter here and no scenario of its own.
"""

import json
import os
from dataclasses import dataclass

import gnome_session
import wsession
import xsession
from xsession import McpServer

# The order of `modifiers` in every fact.
MODIFIERS = ("shift", "ctrl", "alt", "super", "caps_lock")


@dataclass(frozen=True)
class Button:
    """A button pressed or released at screen point (x, y); `time` in ms."""
    pressed: bool
    button: str
    x: int
    y: int
    time: int


@dataclass(frozen=True)
class Motion:
    """The pointer moved to screen point (x, y) with `buttons` held."""
    x: int
    y: int
    buttons: tuple


@dataclass(frozen=True)
class Scroll:
    """One wheel step on `axis` ("vertical" or "horizontal"), +1 down or right, -1 up or left."""
    axis: str
    step: int
    x: int
    y: int


@dataclass(frozen=True)
class Key:
    """A key pressed or released: its keysym, the modifiers in effect and the text it types."""
    pressed: bool
    keysym: int
    modifiers: tuple
    text: str


@dataclass(frozen=True)
class Focus:
    """The window gained or lost the keyboard focus."""
    gained: bool


NOTHING_HELD = {"keys": [], "buttons": [], "modifiers": 0}


class ProbeFacts:
    """A probe window seen through its back end's adapter."""

    def __init__(self, probe, adapter):
        self.raw = probe
        self.adapter = adapter

    def received(self):
        """The facts not yet taken, up to every event the desktop had sent when this was called:
        the probe answers "state" after a round trip, behind the events that came before it."""
        self.raw.state()
        facts = []
        for e in self.raw.drain(0):
            facts += self.adapter.facts(e)
        return facts

    def held(self):
        """{"keys": codes, "buttons": names, "modifiers": mask} of what is held down now."""
        return self.adapter.held(self.raw.state())

    def position(self):
        """The pointer's screen point now."""
        return self.adapter.position(self.raw.state())

    def close(self):
        self.raw.stop()


def typed_text(facts):
    return "".join(f.text for f in facts if isinstance(f, Key) and f.pressed)


class Adapter:
    name = None

    def facts(self, e):
        """The facts of one probe event: none, or one, or (where a toolkit sums them) several."""
        fact = self.fact(e)
        return [] if fact is None else [fact]

    def require(self, case):
        """Skips `case` in a build without this back end, whose probe is then not built."""
        if not os.path.exists(self.probe_binary()):
            case.skipTest(f"the {self.name} back end is not built")


class X11(Adapter):
    """Xvfb, with openbox where a window manager is wanted, and the XCB probe."""

    name = "X11"
    probe_binary = staticmethod(xsession.probe_binary)
    # The server's default key map has "+" on the key of "=", with Shift.
    plus_takes_shift = True
    BUTTONS = {1: "left", 2: "middle", 3: "right"}
    WHEEL = {4: ("vertical", -1), 5: ("vertical", 1), 6: ("horizontal", -1), 7: ("horizontal", 1)}
    MODIFIER_MASKS = {"shift": 1, "caps_lock": 2, "ctrl": 4, "alt": 8, "super": 64}
    BUTTON_MASKS = {"left": 1 << 8, "middle": 1 << 9, "right": 1 << 10, "button 4": 1 << 11, "button 5": 1 << 12}
    # The modifiers a key combination holds down; Lock and NumLock are states, not keys held.
    HELD_MODIFIERS = MODIFIER_MASKS["shift"] | MODIFIER_MASKS["ctrl"] | MODIFIER_MASKS["alt"] | MODIFIER_MASKS["super"]

    def start_with_window(self, case):
        """(server, X server, probe): a 1280 x 800 screen filled by a probe that has the focus."""
        x, probe = xsession.start_input_screen(case, "tool input")
        server = McpServer(xsession.SERVER_BINARY, x.env())
        case.addCleanup(server.stop)
        return server, x, ProbeFacts(probe, self)

    def start_without_window(self, case):
        """(server, X server) under openbox, which keeps the input focus on a window of its own
        while no client is active: keys then reach no client."""
        x = xsession.XServer("1280x800")
        case.addCleanup(x.stop)
        wm = xsession.start_openbox(x)
        case.addCleanup(wm.stop)
        server = McpServer(xsession.SERVER_BINARY, x.env())
        case.addCleanup(server.stop)
        return server, x

    def open_window(self, case, x, title):
        """A probe window, once it has the focus and openbox names it the active client."""
        probe = xsession.Probe(xsession.probe_binary(), x, title=title, geometry="400x300+0+0")
        case.addCleanup(probe.stop)
        # openbox gives a new window the focus a moment after mapping it.
        probe.wait_for(lambda e: e["type"] == "focus_in")
        xsession.wait_for_active_window(x, probe.window)
        return ProbeFacts(probe, self)

    def wait_until_closed(self, server, x):
        # openbox leaves the closed window in _NET_ACTIVE_WINDOW; it is gone from the client list.
        wsession.wait_until(lambda: not json.loads(server.text("list_windows"))["windows"], 5,
                            "the closed window to leave the list")

    def modifiers(self, state):
        return tuple(name for name in MODIFIERS if state & self.MODIFIER_MASKS[name])

    def fact(self, e):
        kind = e["type"]
        if kind in ("button_press", "button_release"):
            if e["button"] in self.WHEEL:
                axis, step = self.WHEEL[e["button"]]
                return Scroll(axis, step, e["root_x"], e["root_y"]) if kind == "button_press" else None
            return Button(kind == "button_press", self.BUTTONS.get(e["button"], f"button {e['button']}"),
                          e["root_x"], e["root_y"], e["time"])
        if kind == "motion":
            held = tuple(name for name, mask in self.BUTTON_MASKS.items() if e["state"] & mask)
            return Motion(e["root_x"], e["root_y"], held)
        if kind in ("key_press", "key_release"):
            return Key(kind == "key_press", e["keysym"], self.modifiers(e["state"]), e["text"])
        if kind in ("focus_in", "focus_out"):
            return Focus(kind == "focus_in")
        return None

    def held(self, state):
        return {"keys": state["keys_down"],
                "buttons": [name for name, mask in self.BUTTON_MASKS.items() if state["mask"] & mask],
                "modifiers": state["mask"] & self.HELD_MODIFIERS}

    def position(self, state):
        return state["root_x"], state["root_y"]


class Wayland(Adapter):
    """A headless sway with two outputs and the xdg-shell probe."""

    name = "Wayland"
    probe_binary = staticmethod(wsession.probe_binary)
    # The server's own keymap gives "+" a key of its own: no Shift.
    plus_takes_shift = False
    BUTTONS = {0x110: "left", 0x111: "right", 0x112: "middle"}
    AXES = {0: "vertical", 1: "horizontal"}
    # Both small enough that screenshot pixels are screen points.
    OUTPUTS = (("HEADLESS-1", "1280x800", 0, 0), ("HEADLESS-2", "1024x768", 1280, 0))

    def start_with_window(self, case):
        """(server, sway, probe): the probe fills the first output (so its surface points are
        screen points) and has the focus."""
        sway, server = wsession.start_session(case, outputs=self.OUTPUTS)
        probe = self.open_window(case, sway, "input")
        probe.received()
        return server, sway, probe

    def start_without_window(self, case):
        sway, server = wsession.start_session(case, outputs=self.OUTPUTS)
        return server, sway

    def open_window(self, case, sway, title):
        probe = wsession.Probe(wsession.probe_binary(), sway, title=title)
        case.addCleanup(probe.stop)
        probe.wait_for(lambda e: e["type"] == "focus_in")
        return ProbeFacts(probe, self)

    def wait_until_closed(self, server, sway):
        wsession.wait_until(lambda: not sway.views(), 10, "the window to close")

    def button(self, code):
        return self.BUTTONS.get(code, f"button {code:#x}")

    def fact(self, e):
        kind = e["type"]
        if kind in ("button_press", "button_release"):
            return Button(kind == "button_press", self.button(e["button"]), e["x"], e["y"], e["time"])
        if kind == "motion":
            return Motion(e["x"], e["y"], tuple(self.button(b) for b in e["buttons"]))
        if kind == "axis_discrete":
            return Scroll(self.AXES[e["axis"]], e["discrete"], e["x"], e["y"])
        if kind in ("key_press", "key_release"):
            # The probe names the modifiers in the order of MODIFIERS.
            return Key(kind == "key_press", e["keysym"], tuple(e["mods"]), e["text"])
        if kind in ("focus_in", "focus_out"):
            return Focus(kind == "focus_in")
        return None

    def held(self, state):
        return {"keys": state["keys_down"], "buttons": [self.button(b) for b in state["buttons_down"]],
                "modifiers": state["depressed"]}

    def position(self, state):
        return state["x"], state["y"]



class Gnome(Wayland):
    """A headless GNOME Shell with one 1280 x 720 monitor and the xdg-shell probe full screen."""

    name = "GNOME"
    # mutter's keymap is the session's layout (us): "+" is Shift and "=".
    plus_takes_shift = True

    def require(self, case):
        super().require(case)
        why = gnome_session.available()
        if why:
            case.skipTest(why)

    def start_with_window(self, case):
        """(server, session, probe): the probe fills the monitor (so its surface points are
        screen points) and has the focus."""
        session, server = gnome_session.start_session(case)
        probe = self.open_window(case, session, "input")
        # The window goes full screen after it maps: it is in place once the pointer enters it
        # where the screen's centre is.
        server.text("move", x=640, y=360)
        probe.raw.wait_for(lambda e: e["type"] in ("pointer_enter", "motion") and (e["x"], e["y"]) == (640, 360), 30)
        probe.received()
        return server, session, probe

    def open_window(self, case, session, title):
        probe = wsession.Probe(wsession.probe_binary(), session, title=title, fullscreen=True)
        case.addCleanup(probe.stop)
        probe.wait_for(lambda e: e["type"] == "focus_in", 30)
        return ProbeFacts(probe, self)


class Kde(Adapter):
    """A headless KWin (1280 x 720) with the GTK 4 probe full screen."""

    name = "KDE"
    # The seat's US layout has "+" on the key of "=", with Shift.
    plus_takes_shift = True
    BUTTONS = {1: "left", 2: "middle", 3: "right"}
    # The axis units of one wheel step, as GTK adds them up.
    WHEEL_STEP = 10

    def require(self, case):
        import kde_session
        why = kde_session.available() or (None if self.built() else "the KDE back end is not built")
        if why:
            case.skipTest(why)

    @staticmethod
    def built():
        # The input method is built beside the server exactly when the back end is.
        import kde_session
        return os.path.exists(xsession.tool_path(xsession.SERVER_BINARY, kde_session.INPUT_METHOD))

    def start_with_window(self, case):
        import kde_session
        kwin, server = kde_session.start_session(case)
        probe = self.open_window(case, kwin, "input")
        probe.received()
        return server, kwin, probe

    def start_without_window(self, case):
        import kde_session
        return tuple(reversed(kde_session.start_session(case)))

    def open_window(self, case, kwin, title):
        import kde_session
        return ProbeFacts(kde_session.focused_gtk_probe(case, kwin, title), self)

    def wait_until_closed(self, server, kwin):
        wsession.wait_until(lambda: not json.loads(server.text("list_windows"))["windows"], 10,
                            "the closed window to leave the list")

    def fact(self, e):
        kind = e["type"]
        if kind in ("button_press", "button_release"):
            return Button(kind == "button_press", self.BUTTONS.get(e["button"], f"button {e['button']}"),
                          e["x"], e["y"], e["time"])
        if kind == "motion":
            return Motion(e["x"], e["y"], tuple(self.BUTTONS[b] for b in e["buttons"]))
        if kind in ("key_press", "key_release"):
            return Key(kind == "key_press", e["keysym"], tuple(e["mods"]), e["text"])
        if kind in ("focus_in", "focus_out"):
            return Focus(kind == "focus_in")
        return None

    def facts(self, e):
        """A scroll event GTK may have summed from several steps: one fact per step."""
        if e["type"] != "scroll":
            fact = self.fact(e)
            return [] if fact is None else [fact]
        out = []
        for axis, value in (("vertical", e["dy"]), ("horizontal", e["dx"])):
            steps = round(value / self.WHEEL_STEP)
            out += [Scroll(axis, 1 if steps > 0 else -1, e["x"], e["y"])] * abs(steps)
        return out

    def held(self, state):
        return {"keys": state["keys_down"], "buttons": [self.BUTTONS[b] for b in state["buttons_down"]],
                "modifiers": state["modifiers"]}

    def position(self, state):
        return state["x"], state["y"]
