// Tells vexlo over the session bus which window took the focus. Loaded by vexlo itself
// through KWin's scripting interface while automatic profile switching is on.
function reportFocus(window) {
    if (!window)
        return;
    callDBus("io.github.vexlo.Vexlo", "/io/github/vexlo/Vexlo", "io.github.vexlo.Vexlo1", "FocusChanged",
        String(window.resourceClass || ""), String(window.caption || ""));
}

// Plasma 6 names the signal windowActivated, Plasma 5 clientActivated.
if (workspace.windowActivated)
    workspace.windowActivated.connect(reportFocus);
else
    workspace.clientActivated.connect(reportFocus);
reportFocus(workspace.activeWindow || workspace.activeClient);
