// SPDX-License-Identifier: GPL-3.0-or-later
// Small fakes of what the desktop scripts use of GObject, GLib, Gio, GNOME Shell and KWin:
// signals that count their handlers, timeouts that run when the test says time has passed,
// and a session bus that records calls.

// A GObject: connect/disconnect by handler id, notify::property emission.
export class FakeObject {
    constructor(properties = {}) {
        Object.assign(this, properties);
        this._handlers = new Map();
        this._nextId = 1;
    }

    connect(signal, handler) {
        const id = this._nextId++;
        this._handlers.set(id, { signal, handler });
        return id;
    }

    disconnect(id) {
        if (!this._handlers.delete(id))
            throw new Error(`disconnect of unknown handler ${id}`);
    }

    emit(signal) {
        for (const { signal: s, handler } of [...this._handlers.values()])
            if (s === signal)
                handler(this);
    }

    handlerCount() {
        return this._handlers.size;
    }
}

export class FakeWindow extends FakeObject {
    constructor(wmClass, title) {
        super();
        this.wmClass = wmClass;
        this.title = title;
    }

    get_wm_class() {
        return this.wmClass;
    }

    get_title() {
        return this.title;
    }

    setTitle(title) {
        this.title = title;
        this.emit('notify::title');
    }
}

// The shell: the window tracker's focus app and the display's focus window, changed
// together as the shell does (both notify).
export class FakeShell {
    constructor() {
        this.tracker = new FakeObject({ focus_app: null });
        this.display = new FakeObject({ focus_window: null });
        this.Shell = { WindowTracker: { get_default: () => this.tracker } };
    }

    focus(desktopId, window) {
        this.tracker.focus_app = desktopId === null ? null : { get_id: () => desktopId };
        this.display.focus_window = window;
        this.tracker.emit('notify::focus-app');
        this.display.emit('notify::focus-window');
    }

    connectedHandlers(windows) {
        return this.tracker.handlerCount() + this.display.handlerCount()
            + windows.reduce((sum, w) => sum + w.handlerCount(), 0);
    }
}

export class FakeGLib {
    constructor() {
        this.PRIORITY_DEFAULT = 0;
        this.SOURCE_REMOVE = false;
        this.pending = new Map();
        this.nextId = 1;
        const self = this;
        this.Variant = class {
            constructor(signature, values) {
                this.signature = signature;
                this.values = values;
                self.lastVariant = this;
            }
        };
    }

    timeout_add(priority, ms, callback) {
        const id = this.nextId++;
        this.pending.set(id, callback);
        return id;
    }

    source_remove(id) {
        if (!this.pending.delete(id))
            throw new Error(`source_remove of unknown source ${id}`);
        return true;
    }

    // The delay passes: every pending timeout runs once (those asking to stay stay).
    elapse() {
        for (const [id, callback] of [...this.pending]) {
            if (!this.pending.has(id))
                continue;
            if (!callback())
                this.pending.delete(id);
        }
    }
}

export function fakeGio(calls) {
    return {
        DBusCallFlags: { NO_AUTO_START: 1 },
        DBus: {
            session: {
                call(busName, path, iface, method, parameters) {
                    // Copied: the legacy format runs in a context of its own, with its own Array.
                    calls.push({ busName, path, iface, method, values: [...parameters.values] });
                },
            },
        },
    };
}

// KWin's script world: signals with connect/disconnect of functions, callDBus.
export class FakeSignal {
    constructor() {
        this.handlers = [];
    }

    connect(handler) {
        this.handlers.push(handler);
    }

    disconnect(handler) {
        const at = this.handlers.indexOf(handler);
        if (at < 0)
            throw new Error('disconnect of a function not connected');
        this.handlers.splice(at, 1);
    }

    emit(...args) {
        for (const handler of [...this.handlers])
            handler(...args);
    }
}
