// SPDX-License-Identifier: GPL-3.0-or-later
// Module loader hooks that stand in for GNOME Shell's module world: `gi://Name` and
// `resource:///...` imports become modules that hand out the fakes the test put on
// globalThis.vexloFakes, and an extension.js file loads as an ES module.
const kFakeScheme = 'vexlo-fake:';

export async function resolve(specifier, context, nextResolve) {
    if (specifier.startsWith('gi://'))
        return { url: `${kFakeScheme}gi/${specifier.slice('gi://'.length)}`, shortCircuit: true };
    if (specifier.startsWith('resource:///'))
        return { url: `${kFakeScheme}resource/${specifier.slice('resource:///'.length)}`, shortCircuit: true };
    return nextResolve(specifier, context);
}

export async function load(url, context, nextLoad) {
    if (url.startsWith(`${kFakeScheme}gi/`)) {
        const name = JSON.stringify(url.slice(`${kFakeScheme}gi/`.length));
        return {
            format: 'module',
            shortCircuit: true,
            // A module is loaded once; its export forwards to the fakes of the test now running.
            source: `export default new Proxy({}, { get(target, key) {
                         const fake = globalThis.vexloFakes.gi[${name}];
                         if (!fake) throw new Error('no fake for gi://' + ${name});
                         return fake[key];
                     } });`,
        };
    }
    if (url.startsWith(`${kFakeScheme}resource/`)) {
        const path = url.slice(`${kFakeScheme}resource/`.length);
        if (path !== 'org/gnome/shell/extensions/extension.js')
            throw new Error(`no fake for resource:///${path}`);
        return {
            format: 'module',
            shortCircuit: true,
            source: 'export class Extension { constructor(metadata) { this.metadata = metadata; } }',
        };
    }
    if (url.endsWith('/extension.js'))
        return nextLoad(url, { ...context, format: 'module' });
    return nextLoad(url, context);
}
