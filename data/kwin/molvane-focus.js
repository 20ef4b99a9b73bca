// Tells Molvane which window has the keyboard focus. Molvane loads a copy of this script through
// KWin's scripting interface with its own bus name in place of the placeholder below, and unloads
// it when it quits. Written for both the Plasma 5 and the Plasma 6 script engines (plain ES5).
var molvaneService = "@MOLVANE_SERVICE@";

function molvaneText(value) {
    return value === undefined || value === null ? "" : String(value);
}

// Everything goes as text: KWin hands JavaScript numbers to D-Bus as doubles on some versions.
function molvaneReport(window) {
    callDBus(molvaneService, "/example/molvane/Molvane/KWinFocus", "example.molvane.Molvane.KWinFocus",
             "Activated", window ? molvaneText(window.resourceClass) : "",
             window ? molvaneText(window.resourceName) : "", window ? molvaneText(window.pid) : "");
}

if (workspace.windowActivated !== undefined) {
    // Plasma 6
    workspace.windowActivated.connect(molvaneReport);
    molvaneReport(workspace.activeWindow);
} else {
    // Plasma 5
    workspace.clientActivated.connect(molvaneReport);
    molvaneReport(workspace.activeClient);
}
