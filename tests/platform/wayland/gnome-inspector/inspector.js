// Test only, loaded by with-gnome-shell and never installed: what the
// window-control tests read from GNOME Shell, independently of Quiltmark's
// own extension (another name, another object, its own reads):
//   Focused() -> (found, title, frame x, y, width, height,
//                 work area left, top, right, bottom)
//   HideOverview()       the shell starts in the overview, with no focus
//   Activate(title) -> found   focuses a window, as a click on it would
//   Titles() -> titles of every window, for diagnostics
//   XDisplay() -> (DISPLAY, XAUTHORITY) of the shell's XWayland
//
// This is the part both extension formats share: with-gnome-shell puts it
// into extension-43.js (GNOME 43/44, imports) or extension-45.js (GNOME 45
// and later, ES modules), whichever the running shell loads; they supply
// Gio, GLib and Main and call startInspector() / stopInspector().

const InspectorXml = `
<node>
  <interface name="org.quiltmark.TestInspector">
    <method name="Focused">
      <arg type="b" direction="out"/><arg type="s" direction="out"/>
      <arg type="i" direction="out"/><arg type="i" direction="out"/>
      <arg type="i" direction="out"/><arg type="i" direction="out"/>
      <arg type="i" direction="out"/><arg type="i" direction="out"/>
      <arg type="i" direction="out"/><arg type="i" direction="out"/>
    </method>
    <method name="HideOverview"/>
    <method name="Activate">
      <arg type="s" direction="in"/><arg type="b" direction="out"/>
    </method>
    <method name="Titles">
      <arg type="as" direction="out"/>
    </method>
    <method name="XDisplay">
      <arg type="s" direction="out"/><arg type="s" direction="out"/>
    </method>
  </interface>
</node>`;

class Inspector {
    Focused() {
        const w = global.display.focus_window;
        if (!w)
            return [false, '', 0, 0, 0, 0, 0, 0, 0, 0];
        const f = w.get_frame_rect();
        const ws = global.workspace_manager.get_active_workspace();
        const a = ws.get_work_area_for_monitor(w.get_monitor());
        return [true, w.get_title() ?? '', f.x, f.y, f.width, f.height,
            a.x, a.y, a.x + a.width, a.y + a.height];
    }

    HideOverview() {
        Main.overview.hide();
    }

    Activate(title) {
        const actor = global.get_window_actors().find(a => a.meta_window.get_title() === title);
        if (!actor)
            return false;
        actor.meta_window.activate(global.get_current_time());
        return true;
    }

    Titles() {
        return global.get_window_actors().map(a => a.meta_window.get_title() ?? '');
    }

    XDisplay() {
        return [GLib.getenv('DISPLAY') ?? '', GLib.getenv('XAUTHORITY') ?? ''];
    }
}

function startInspector() {
    const object = Gio.DBusExportedObject.wrapJSObject(InspectorXml, new Inspector());
    object.export(Gio.DBus.session, '/org/quiltmark/TestInspector');
    const name = Gio.bus_own_name_on_connection(Gio.DBus.session,
        'org.quiltmark.TestInspector', Gio.BusNameOwnerFlags.NONE, null, null);
    return {object, name};
}

function stopInspector(inspector) {
    Gio.bus_unown_name(inspector.name);
    inspector.object.unexport();
}
