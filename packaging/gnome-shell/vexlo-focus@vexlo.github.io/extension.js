// Tells vexlo over the session bus which application has the focus, whenever
// Shell.WindowTracker's focus app or the focused window's title changes.
const { Gio, GLib, Shell } = imports.gi;

const BUS_NAME = 'io.github.vexlo.Vexlo';
const OBJECT_PATH = '/io/github/vexlo/Vexlo';
const INTERFACE = 'io.github.vexlo.Vexlo1';

class FocusReporter {
    enable() {
        this._tracker = Shell.WindowTracker.get_default();
        this._appSignal = this._tracker.connect('notify::focus-app', () => this._report());
        this._windowSignal = global.display.connect('notify::focus-window', () => this._report());
        this._report();
    }

    disable() {
        this._tracker.disconnect(this._appSignal);
        global.display.disconnect(this._windowSignal);
        this._tracker = null;
    }

    _report() {
        const app = this._tracker.focus_app;
        const window = global.display.focus_window;
        if (!app && !window)
            return;
        // The application id is the desktop file's name without ".desktop", as Wayland's app id;
        // an application without a desktop file ("window:N") is named by its window's class,
        // which is the app id on Wayland.
        const desktopId = app ? app.get_id() : '';
        const appId = desktopId && !desktopId.startsWith('window:')
            ? desktopId.replace(/\.desktop$/, '') : ((window && window.get_wm_class()) || '');
        const title = window ? (window.get_title() || '') : '';
        Gio.DBus.session.call(BUS_NAME, OBJECT_PATH, INTERFACE, 'FocusChanged',
            new GLib.Variant('(ss)', [appId, title]), null, Gio.DBusCallFlags.NO_AUTO_START, -1, null, null);
    }
}

function init() {
    return new FocusReporter();
}
