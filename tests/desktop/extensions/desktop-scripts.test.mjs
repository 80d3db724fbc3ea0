// SPDX-License-Identifier: GPL-3.0-or-later
// The GNOME Shell extension (both formats) and the KWin script run here with their imports
// replaced by fakes: every change of focus or of the focused window's title makes exactly one
// FocusChanged(app id, title) call once the changes are quiet, titles are bounded, and
// disabling removes every signal handler and timeout the extension added.
//   VEXLO_GNOME_EXTENSIONS: the built folder with 43/ and 45/<uuid>/extension.js
//   VEXLO_KWIN_SCRIPT: the KWin script's main.js
import assert from 'node:assert/strict';
import { readFileSync } from 'node:fs';
import { register } from 'node:module';
import { describe, test } from 'node:test';
import { pathToFileURL } from 'node:url';
import vm from 'node:vm';
import { FakeGLib, FakeShell, FakeSignal, FakeWindow, fakeGio } from './fakes.mjs';

register('./loader-hooks.mjs', import.meta.url);

const kUuid = 'vexlo-focus@vexlo.github.io';
const kMaxTextUnits = 1024;
const extensionsDir = process.env.VEXLO_GNOME_EXTENSIONS;
const kwinScript = process.env.VEXLO_KWIN_SCRIPT;
assert.ok(extensionsDir && kwinScript, 'VEXLO_GNOME_EXTENSIONS and VEXLO_KWIN_SCRIPT must be set');

// Loads one format of the extension with fresh fakes.
async function loadGnomeExtension(format) {
    const calls = [];
    const shell = new FakeShell();
    const glib = new FakeGLib();
    const gi = { Gio: fakeGio(calls), GLib: glib, Shell: shell.Shell };
    const file = `${extensionsDir}/${format}/${kUuid}/extension.js`;
    let extension;
    if (format === '45') {
        globalThis.vexloFakes = { gi };
        globalThis.display = shell.display; // `global` is globalThis in node, as in gjs
        const module = await import(pathToFileURL(file).href);
        extension = new module.default({ uuid: kUuid });
    } else {
        const sandbox = { imports: { gi }, global: { display: shell.display } };
        vm.runInNewContext(readFileSync(file, 'utf8'), sandbox, { filename: file });
        extension = sandbox.init();
    }
    const reports = () => calls.map(c => {
        assert.equal(c.method, 'FocusChanged');
        assert.equal(c.iface, 'io.github.vexlo.Vexlo1');
        return c.values;
    });
    return { shell, glib, calls, extension, reports };
}

function assertBounded(text) {
    assert.ok(text.length <= kMaxTextUnits, `text of ${text.length} units`);
    const last = text.charCodeAt(text.length - 1);
    assert.ok(!(last >= 0xd800 && last <= 0xdbff), 'ends in half a surrogate pair');
}

for (const format of ['43', '45']) {
    describe(`GNOME Shell extension, format ${format}`, () => {
        test('each focus change and each title change of the focused window is one call', async () => {
            const { shell, glib, extension, reports } = await loadGnomeExtension(format);
            const terminal = new FakeWindow('org.gnome.Terminal', 'bash');
            const editor = new FakeWindow('gedit', 'notes.txt');
            shell.focus('org.gnome.Terminal.desktop', terminal);
            extension.enable();
            glib.elapse();
            assert.deepEqual(reports(), [['org.gnome.Terminal', 'bash']]);

            // focus-app and focus-window both notify for one change: one call.
            shell.focus('org.gnome.gedit.desktop', editor);
            glib.elapse();
            assert.deepEqual(reports().slice(1), [['org.gnome.gedit', 'notes.txt']]);

            // Several quick title changes: one call with the last title.
            editor.setTitle('a.txt');
            editor.setTitle('b.txt');
            glib.elapse();
            assert.deepEqual(reports().slice(2), [['org.gnome.gedit', 'b.txt']]);

            // A window that lost the focus may retitle itself unheard; the same title again is
            // no change.
            terminal.setTitle('make');
            editor.setTitle('b.txt');
            glib.elapse();
            assert.equal(reports().length, 3);

            // Alt-tab through windows: only where the focus settled.
            shell.focus('org.gnome.Terminal.desktop', terminal);
            shell.focus('org.gnome.gedit.desktop', editor);
            shell.focus('org.gnome.Terminal.desktop', terminal);
            glib.elapse();
            assert.deepEqual(reports().slice(3), [['org.gnome.Terminal', 'make']]);
            extension.disable();
        });

        test('names a window without a desktop file by its class, and says nothing in the overview', async () => {
            const { shell, glib, extension, reports } = await loadGnomeExtension(format);
            extension.enable();
            glib.elapse();
            assert.deepEqual(reports(), [], 'the overview has no focus to report');
            shell.focus('window:12', new FakeWindow('xterm', 'shell'));
            glib.elapse();
            assert.deepEqual(reports(), [['xterm', 'shell']]);
            extension.disable();
        });

        test('bounds long titles without cutting a character in half', async () => {
            const { shell, glib, extension, reports } = await loadGnomeExtension(format);
            extension.enable();
            // An emoji (a surrogate pair) across the bound.
            const title = 'x'.repeat(kMaxTextUnits - 1) + '\u{1F600}' + 'y'.repeat(5000);
            shell.focus('org.example.Long.desktop', new FakeWindow('long', title));
            glib.elapse();
            const [[appId, sent]] = reports();
            assert.equal(appId, 'org.example.Long');
            assertBounded(sent);
            assert.equal(sent, 'x'.repeat(kMaxTextUnits - 1));
            extension.disable();
        });

        test('disable removes every handler and timeout it added', async () => {
            const { shell, glib, extension, calls } = await loadGnomeExtension(format);
            const first = new FakeWindow('a', 'A');
            const second = new FakeWindow('b', 'B');
            shell.focus('a.desktop', first);
            extension.enable();
            shell.focus('b.desktop', second);
            second.setTitle('B2');
            assert.ok(glib.pending.size > 0, 'a report waits for the quiet time');
            extension.disable();
            assert.equal(shell.connectedHandlers([first, second]), 0);
            assert.equal(glib.pending.size, 0);
            glib.elapse();
            second.setTitle('B3');
            shell.focus('a.desktop', first);
            glib.elapse();
            assert.equal(calls.length, 0, 'a disabled extension calls nothing');

            // Enabled again (GNOME does so after the screen lock): reports as new.
            extension.enable();
            glib.elapse();
            assert.equal(calls.length, 1);
            extension.disable();
            assert.equal(shell.connectedHandlers([first, second]), 0);
        });
    });
}

describe('KWin script', () => {
    function loadKWinScript(active) {
        const calls = [];
        const workspace = { windowActivated: new FakeSignal(), activeWindow: active };
        const sandbox = {
            workspace,
            callDBus: (service, path, iface, method, appId, title) => calls.push([method, appId, title]),
        };
        vm.runInNewContext(readFileSync(kwinScript, 'utf8'), sandbox, { filename: kwinScript });
        return { workspace, calls };
    }
    const kwinWindow = (resourceClass, caption) => ({ resourceClass, caption, captionChanged: new FakeSignal() });

    test('reports activations and title changes of the active window once each, bounded', () => {
        const konsole = kwinWindow('konsole', 'bash');
        const { workspace, calls } = loadKWinScript(konsole);
        assert.deepEqual(calls, [['FocusChanged', 'konsole', 'bash']]);

        const kate = kwinWindow('kate', 'notes.txt');
        workspace.windowActivated.emit(kate);
        workspace.windowActivated.emit(kate);
        assert.deepEqual(calls.slice(1), [['FocusChanged', 'kate', 'notes.txt']]);
        assert.equal(konsole.captionChanged.handlers.length, 0, 'the inactive window is not followed');

        kate.caption = 'todo.txt';
        kate.captionChanged.emit();
        kate.captionChanged.emit();
        assert.deepEqual(calls.slice(2), [['FocusChanged', 'kate', 'todo.txt']]);

        konsole.caption = 'make';
        konsole.captionChanged.emit();
        assert.equal(calls.length, 3);

        kate.caption = 'z'.repeat(kMaxTextUnits - 1) + '\u{1F600}';
        kate.captionChanged.emit();
        assertBounded(calls[3][2]);
        assert.equal(calls[3][2].length, kMaxTextUnits - 1);

        // No window active (the desktop): nothing to say, nothing followed.
        workspace.windowActivated.emit(null);
        assert.equal(kate.captionChanged.handlers.length, 0);
        assert.equal(calls.length, 4);
    });
});
