// The test inspector for GNOME Shell 43 and 44 (imports-style); with-gnome-shell
// puts inspector.js in place of the marker line.
/* exported init */
const {Gio, GLib} = imports.gi;
const Main = imports.ui.main;

@INSPECTOR@
class InspectorExtension {
    enable() {
        this._inspector = startInspector();
    }

    disable() {
        stopInspector(this._inspector);
        this._inspector = null;
    }
}

function init() {
    return new InspectorExtension();
}
