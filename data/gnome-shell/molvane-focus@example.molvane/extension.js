// Tells Molvane which window has the keyboard focus: publishes the focused window's app id,
// WM class, WM class instance and process id on the session bus, as a property to read at start
// and a signal on every change. GNOME Shell 45 and later (ES modules).
import GLib from 'gi://GLib';
import Gio from 'gi://Gio';
import Shell from 'gi://Shell';
import {Extension} from 'resource:///org/gnome/shell/extensions/extension.js';

const BUS_NAME = 'example.molvane.Molvane.ShellFocus';
const OBJECT_PATH = '/example/molvane/Molvane/ShellFocus';
const INTERFACE = `
<node>
  <interface name="example.molvane.Molvane.ShellFocus">
    <property name="Focused" type="(sssu)" access="read"/>
    <signal name="FocusChanged">
      <arg name="focused" type="(sssu)"/>
    </signal>
  </interface>
</node>`;

// What Molvane matches its profiles against; empty strings and 0 when nothing has the focus.
function describe(window) {
    if (!window)
        return ['', '', '', 0];
    const app = Shell.WindowTracker.get_default().get_window_app(window);
    return [
        app?.get_id() ?? '',
        window.get_wm_class() ?? '',
        window.get_wm_class_instance() ?? '',
        Math.max(window.get_pid(), 0),
    ];
}

class FocusExport {
    constructor() {
        this._focused = describe(global.display.focus_window);
        this._object = Gio.DBusExportedObject.wrapJSObject(INTERFACE, this);
        this._object.export(Gio.DBus.session, OBJECT_PATH);
        // The bus name is taken last: Molvane takes its owner's arrival to mean the object is ready.
        this._nameId = Gio.bus_own_name_on_connection(Gio.DBus.session, BUS_NAME,
            Gio.BusNameOwnerFlags.NONE, null, null);
        this._focusId = global.display.connect('notify::focus-window', () => this._update());
    }

    get Focused() {
        return this._focused;
    }

    _update() {
        const focused = describe(global.display.focus_window);
        if (focused.every((value, i) => value === this._focused[i]))
            return;
        this._focused = focused;
        this._object.emit_signal('FocusChanged', new GLib.Variant('((sssu))', [focused]));
    }

    destroy() {
        global.display.disconnect(this._focusId);
        Gio.bus_unown_name(this._nameId);
        this._object.unexport();
    }
}

// Stays enabled on the lock screen ("unlock-dialog" in metadata.json): a disable there would take
// the bus name away, and until the unlock the keys would follow the profile chosen by hand.
export default class MolvaneFocusExtension extends Extension {
    enable() {
        this._export = new FocusExport();
    }

    disable() {
        this._export?.destroy();
        this._export = null;
    }
}
