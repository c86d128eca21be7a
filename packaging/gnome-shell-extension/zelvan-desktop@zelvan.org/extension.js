// Exports the window list and activation on the shell's own session-bus connection, where a
// Wayland client cannot see other clients' windows: object /org/zelvan/Desktop/Windows,
// interface org.zelvan.Desktop.Windows, destination org.gnome.Shell.
'use strict';

const { Gio, Meta } = imports.gi;
const Main = imports.ui.main;

const OBJECT_PATH = '/org/zelvan/Desktop/Windows';
const INTERFACE_XML = `
<node>
  <interface name="org.zelvan.Desktop.Windows">
    <method name="Version">
      <arg type="u" direction="out" name="version"/>
    </method>
    <method name="List">
      <arg type="a(tssuiiiibb)" direction="out" name="windows"/>
    </method>
    <method name="Activate">
      <arg type="t" direction="in" name="id"/>
      <arg type="b" direction="out" name="found"/>
    </method>
    <method name="HideOverview"/>
  </interface>
</node>`;

// The kinds of window an application shows as its own; menus, tooltips, docks and the
// desktop stay out.
const LISTED_TYPES = [Meta.WindowType.NORMAL, Meta.WindowType.DIALOG, Meta.WindowType.MODAL_DIALOG];

function listedWindows() {
    const windows = global.display.list_all_windows().filter(
        window => !window.is_override_redirect() && LISTED_TYPES.includes(window.get_window_type()));
    return global.display.sort_windows_by_stacking(windows);
}

function appName(window) {
    return window.get_wm_class() || window.get_gtk_application_id() || window.get_sandboxed_app_id() || '';
}

class WindowsService {
    Version() {
        return 1;
    }

    List() {
        const focus = global.display.get_focus_window();
        return listedWindows().map(window => {
            const frame = window.get_frame_rect();
            return [window.get_id(), window.get_title() || '', appName(window), Math.max(window.get_pid(), 0),
                frame.x, frame.y, frame.width, frame.height, window.minimized, window === focus];
        });
    }

    Activate(id) {
        const window = listedWindows().find(candidate => candidate.get_id() === id);
        if (!window)
            return false;
        if (window.minimized)
            window.unminimize();
        // Switches to the window's workspace and leaves the overview as well.
        Main.activateWindow(window, global.get_current_time());
        return true;
    }

    // Answers once the overview is gone: until then it holds the keyboard. At start-up the
    // shell shows it after its start animation, so a call during start-up waits for that.
    HideOverviewAsync(parameters, invocation) {
        const done = () => invocation.return_value(null);
        const hide = () => {
            if (!Main.overview.visible) {
                done();
                return;
            }
            const id = Main.overview.connect('hidden', () => {
                Main.overview.disconnect(id);
                done();
            });
            Main.overview.hide();
        };
        if (Main.layoutManager._startingUp) {
            const id = Main.layoutManager.connect('startup-complete', () => {
                Main.layoutManager.disconnect(id);
                hide();
            });
        } else {
            hide();
        }
    }
}

class Extension {
    enable() {
        this._exported = Gio.DBusExportedObject.wrapJSObject(INTERFACE_XML, new WindowsService());
        this._exported.export(Gio.DBus.session, OBJECT_PATH);
    }

    disable() {
        this._exported.unexport();
        this._exported = null;
    }
}

function init() {
    return new Extension();
}
