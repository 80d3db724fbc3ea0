// SPDX-License-Identifier: GPL-3.0-or-later
// Tells vexlo over the session bus which window has the focus and its title: when a window
// takes the focus and when the focused window retitles itself. Loaded by vexlo itself through
// KWin's scripting interface while automatic profile switching is on. The same report is not
// sent twice; the program waits for a quiet moment before it acts on reports.

// UTF-16 units; the program takes at most 4096 bytes, which 1024 units never exceed.
var MAX_TEXT_UNITS = 1024;
var followed = null;
var sent = null;

function boundedText(text) {
    var bounded = String(text || "");
    if (bounded.length <= MAX_TEXT_UNITS)
        return bounded;
    bounded = bounded.slice(0, MAX_TEXT_UNITS);
    // Never half a surrogate pair.
    var last = bounded.charCodeAt(bounded.length - 1);
    return last >= 0xd800 && last <= 0xdbff ? bounded.slice(0, -1) : bounded;
}

function report() {
    if (!followed)
        return;
    var appId = boundedText(followed.resourceClass);
    var title = boundedText(followed.caption);
    if (sent && sent.appId === appId && sent.title === title)
        return;
    sent = { appId: appId, title: title };
    callDBus("io.github.vexlo.Vexlo", "/io/github/vexlo/Vexlo", "io.github.vexlo.Vexlo1", "FocusChanged",
        appId, title);
}

function focusMoved(window) {
    if (window === followed)
        return;
    if (followed)
        followed.captionChanged.disconnect(report);
    followed = window || null;
    if (followed)
        followed.captionChanged.connect(report);
    report();
}

// Plasma 6 names the signal windowActivated, Plasma 5 clientActivated.
if (workspace.windowActivated)
    workspace.windowActivated.connect(focusMoved);
else
    workspace.clientActivated.connect(focusMoved);
focusMoved(workspace.activeWindow || workspace.activeClient);
