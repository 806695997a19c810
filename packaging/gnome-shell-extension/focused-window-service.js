// Quiltmark's GNOME Shell extension: the focused window's title and work
// area, and placing or maximizing it, for the Quiltmark program on the
// session bus. GNOME Shell gives other programs no way to read or move
// windows (org.gnome.Shell.Eval is off), so Quiltmark ships this.
//
// It exports exactly that, on the name org.quiltmark.Shell, object
// /org/quiltmark/Shell: nothing that evaluates code, nothing that reaches a
// window other than the focused one, no window ids.
//
// This is the part shared by both extension formats: CMake puts it into
// extension-43.js.in (GNOME 43/44, imports) and extension-45.js.in (GNOME
// 45 and later, ES modules), which supply Gio and Meta and call
// startService() / stopService() from enable() / disable().

const QuiltmarkBusName = 'org.quiltmark.Shell';
const QuiltmarkObjectPath = '/org/quiltmark/Shell';
const QuiltmarkInterface = `
<node>
  <interface name="org.quiltmark.Shell">
    <method name="FocusedWindow">
      <arg type="b" name="found" direction="out"/>
      <arg type="s" name="title" direction="out"/>
      <arg type="i" name="left" direction="out"/>
      <arg type="i" name="top" direction="out"/>
      <arg type="i" name="right" direction="out"/>
      <arg type="i" name="bottom" direction="out"/>
    </method>
    <method name="PlaceFocusedWindow">
      <arg type="i" name="x" direction="in"/>
      <arg type="i" name="y" direction="in"/>
      <arg type="i" name="width" direction="in"/>
      <arg type="i" name="height" direction="in"/>
    </method>
    <method name="MaximizeFocusedWindow"/>
  </interface>
</node>`;

// D-Bus int32 holds every value; the sums are clamped so that a monitor at
// the edge of the coordinate space cannot make the reply fail.
function quiltmarkClampInt32(value) {
    return Math.max(-2147483648, Math.min(2147483647, value));
}

class QuiltmarkFocusedWindow {
    FocusedWindow() {
        const window = global.display.focus_window;
        if (!window)
            return [false, '', 0, 0, 0, 0];
        const area = window.get_work_area_current_monitor();
        return [true, window.get_title() ?? '', area.x, area.y,
            quiltmarkClampInt32(area.x + area.width), quiltmarkClampInt32(area.y + area.height)];
    }

    // The frame rectangle (decorations included). Mutter will not move a
    // maximized window, so it is unmaximized first. user_op is false: as a
    // user operation Mutter resizes some X11 clients (xterm) without moving
    // them.
    PlaceFocusedWindow(x, y, width, height) {
        const window = global.display.focus_window;
        if (!window || width <= 0 || height <= 0)
            return;
        if (window.get_maximized())
            window.unmaximize(Meta.MaximizeFlags.BOTH);
        window.move_resize_frame(false, x, y, width, height);
    }

    MaximizeFocusedWindow() {
        const window = global.display.focus_window;
        if (window)
            window.maximize(Meta.MaximizeFlags.BOTH);
    }
}

function startService() {
    const exported = Gio.DBusExportedObject.wrapJSObject(
        QuiltmarkInterface, new QuiltmarkFocusedWindow());
    exported.export(Gio.DBus.session, QuiltmarkObjectPath);
    const nameId = Gio.bus_own_name_on_connection(Gio.DBus.session, QuiltmarkBusName,
        Gio.BusNameOwnerFlags.NONE, null, null);
    return {exported, nameId};
}

function stopService(service) {
    Gio.bus_unown_name(service.nameId);
    service.exported.unexport();
}
