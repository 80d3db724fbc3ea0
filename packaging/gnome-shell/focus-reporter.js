// SPDX-License-Identifier: GPL-3.0-or-later
// Tells vexlo over the session bus which application has the focus and the focused window's
// title: once for each change of the focus app, the focused window or that window's title,
// after the changes have been quiet for REPORT_DELAY_MS (alt-tab through several windows, or
// a window retitling itself many times a second, sends one call), and never twice the same.
// The texts are bounded before they leave the shell.

const BUS_NAME = 'io.github.vexlo.Vexlo';
const OBJECT_PATH = '/io/github/vexlo/Vexlo';
const INTERFACE = 'io.github.vexlo.Vexlo1';
const REPORT_DELAY_MS = 100;
// UTF-16 units; the program takes at most 4096 bytes, which 1024 units never exceed.
const MAX_TEXT_UNITS = 1024;

function boundedText(text) {
    let bounded = String(text || '');
    if (bounded.length <= MAX_TEXT_UNITS)
        return bounded;
    bounded = bounded.slice(0, MAX_TEXT_UNITS);
    // Never half a surrogate pair.
    const last = bounded.charCodeAt(bounded.length - 1);
    return last >= 0xd800 && last <= 0xdbff ? bounded.slice(0, -1) : bounded;
}

class FocusReporter {
    enable() {
        this._tracker = Shell.WindowTracker.get_default();
        this._window = null;
        this._titleSignal = 0;
        this._timeout = 0;
        this._sent = null;
        this._appSignal = this._tracker.connect('notify::focus-app', () => this._focusMoved());
        this._windowSignal = global.display.connect('notify::focus-window', () => this._focusMoved());
        this._focusMoved();
    }

    disable() {
        this._followTitle(null);
        if (this._timeout)
            GLib.source_remove(this._timeout);
        this._timeout = 0;
        this._tracker.disconnect(this._appSignal);
        global.display.disconnect(this._windowSignal);
        this._tracker = null;
        this._sent = null;
    }

    _focusMoved() {
        this._followTitle(global.display.focus_window);
        this._schedule();
    }

    // Watches the title of the focused window only.
    _followTitle(window) {
        if (window === this._window)
            return;
        if (this._window && this._titleSignal)
            this._window.disconnect(this._titleSignal);
        this._window = window || null;
        this._titleSignal = this._window ? this._window.connect('notify::title', () => this._schedule()) : 0;
    }

    _schedule() {
        if (this._timeout)
            GLib.source_remove(this._timeout);
        this._timeout = GLib.timeout_add(GLib.PRIORITY_DEFAULT, REPORT_DELAY_MS, () => {
            this._timeout = 0;
            this._report();
            return GLib.SOURCE_REMOVE;
        });
    }

    _report() {
        const app = this._tracker.focus_app;
        const window = global.display.focus_window;
        // In the overview (where the shell starts) nothing has the focus.
        if (!app && !window)
            return;
        // The application id is the desktop file's name without ".desktop", as Wayland's app id;
        // an application without a desktop file ("window:N") is named by its window's class,
        // which is the app id on Wayland.
        const desktopId = app ? app.get_id() : '';
        const appId = boundedText(desktopId && !desktopId.startsWith('window:')
            ? desktopId.replace(/\.desktop$/, '') : ((window && window.get_wm_class()) || ''));
        const title = boundedText(window ? window.get_title() : '');
        if (this._sent && this._sent.appId === appId && this._sent.title === title)
            return;
        this._sent = { appId, title };
        Gio.DBus.session.call(BUS_NAME, OBJECT_PATH, INTERFACE, 'FocusChanged',
            new GLib.Variant('(ss)', [appId, title]), null, Gio.DBusCallFlags.NO_AUTO_START, -1, null, null);
    }
}
