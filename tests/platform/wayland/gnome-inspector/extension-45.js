// The test inspector for GNOME Shell 45 and later (an ES module);
// with-gnome-shell puts inspector.js in place of the marker line.
import Gio from 'gi://Gio';
import GLib from 'gi://GLib';
import * as Main from 'resource:///org/gnome/shell/ui/main.js';
import {Extension} from 'resource:///org/gnome/shell/extensions/extension.js';

@INSPECTOR@
export default class InspectorExtension extends Extension {
    enable() {
        this._inspector = startInspector();
    }

    disable() {
        stopInspector(this._inspector);
        this._inspector = null;
    }
}
