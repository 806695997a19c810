// Quiltmark's GNOME Shell extension: the focused window's title and work
// area, and placing or maximizing it, for the Quiltmark program on the
// session bus, and a signal when the focused window or its title changes.
// GNOME Shell gives other programs no way to read or move windows
// (org.gnome.Shell.Eval is off), so Quiltmark ships this.
//
// It exports exactly that, on the name org.quiltmark.Shell, object
// /org/quiltmark/Shell: nothing that evaluates code, nothing that reaches a
// window other than the focused one, no window ids. Like GNOME Shell's own
// guarded interfaces (Screenshot, Introspect) it answers one program only:
// the connection that owns Quiltmark's own name, org.quiltmark.Quiltmark,
// which Quiltmark holds while it runs. Every other caller gets AccessDenied,
// and the signal goes to that connection alone. Start at QuiltmarkService.
//
// This is the part shared by both extension formats: CMake puts it into
// extension-43.js.in (GNOME 43/44, imports) and extension-45.js.in (GNOME
// 45 and later, ES modules), which supply Gio, GLib and Meta and call
// startService() / stopService() from enable() / disable().

const QuiltmarkBusName = 'org.quiltmark.Shell';
const QuiltmarkObjectPath = '/org/quiltmark/Shell';
const QuiltmarkInterfaceName = 'org.quiltmark.Shell';
const QuiltmarkClientName = 'org.quiltmark.Quiltmark';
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
    <signal name="FocusedWindowChanged">
      <arg type="b" name="found"/>
      <arg type="s" name="title"/>
    </signal>
  </interface>
</node>`;

// Quiltmark shows at most 255 UTF-16 units of a title; a few more are sent
// so that its own cut decides, and no more, so that a window with a title of
// megabytes costs the bus nothing. A pair is never split. (The number is
// Quiltmark's title_read_limit, put in when the extension is built.)
const QuiltmarkTitleUnits = @QM_TITLE_READ_LIMIT@;

// After leaving maximized or fullscreen, how long and how often the frame is
// checked and asked for again (see quiltmarkFollowUp).
const QuiltmarkFollowUpMs = 1000;
const QuiltmarkFollowUpTries = 3;

// D-Bus int32 holds every value; the sums are clamped so that a monitor at
// the edge of the coordinate space cannot make the reply fail.
function quiltmarkClampInt32(value) {
    return Math.max(-2147483648, Math.min(2147483647, value));
}

function quiltmarkTitle(window) {
    let title = window.get_title() ?? '';
    if (title.length > QuiltmarkTitleUnits) {
        title = title.slice(0, QuiltmarkTitleUnits);
        const last = title.charCodeAt(title.length - 1);
        if (last >= 0xD800 && last <= 0xDBFF)
            title = title.slice(0, -1);
    }
    return title;
}

function quiltmarkInside(rect, box) {
    return rect.x >= box.x && rect.y >= box.y &&
        rect.x + rect.width <= box.x + box.width && rect.y + rect.height <= box.y + box.height;
}

// A rectangle Quiltmark may ask for: at least 1x1, and on screen: within the
// focused window's monitor, or within the union of all monitors (a window
// may change monitors between Quiltmark's read and its request). Anything
// else would put the window where the user cannot reach it, or ask a client
// for a buffer it cannot allocate.
function quiltmarkRectAllowed(window, rect) {
    if (rect.width < 1 || rect.height < 1)
        return false;
    const display = global.display;
    const own = window.get_monitor();
    if (own >= 0 && quiltmarkInside(rect, display.get_monitor_geometry(own)))
        return true;
    // Every int32 sum is exact in a double; the areas are computed only for
    // a rectangle within the monitors' bounding box, so they stay small.
    const monitors = [];
    for (let i = 0; i < display.get_n_monitors(); ++i) {
        const m = display.get_monitor_geometry(i);
        if (!monitors.some(o => o.x === m.x && o.y === m.y && o.width === m.width &&
            o.height === m.height))
            monitors.push(m);
    }
    if (monitors.length === 0)
        return false;
    const left = Math.min(...monitors.map(m => m.x));
    const top = Math.min(...monitors.map(m => m.y));
    const right = Math.max(...monitors.map(m => m.x + m.width));
    const bottom = Math.max(...monitors.map(m => m.y + m.height));
    if (!quiltmarkInside(rect, {x: left, y: top, width: right - left, height: bottom - top}))
        return false;
    let covered = 0;
    for (const m of monitors) {
        const w = Math.min(rect.x + rect.width, m.x + m.width) - Math.max(rect.x, m.x);
        const h = Math.min(rect.y + rect.height, m.y + m.height) - Math.max(rect.y, m.y);
        if (w > 0 && h > 0)
            covered += w * h;
    }
    return covered === rect.width * rect.height;
}

// Mutter's maximized state as each GNOME Shell has it: up to 48,
// get_maximized() answers the directions and maximize() / unmaximize() take
// them; from 49 on, get_maximize_flags() answers them and both take none.
const QuiltmarkMutterTakesDirections = 'get_maximized' in Meta.Window.prototype;

function quiltmarkMaximized(window) {
    return QuiltmarkMutterTakesDirections ? window.get_maximized() !== 0
        : window.get_maximize_flags() !== 0;
}

function quiltmarkMaximize(window) {
    if (QuiltmarkMutterTakesDirections)
        window.maximize(Meta.MaximizeFlags.BOTH);
    else
        window.maximize();
}

function quiltmarkUnmaximize(window) {
    if (QuiltmarkMutterTakesDirections)
        window.unmaximize(Meta.MaximizeFlags.BOTH);
    else
        window.unmaximize();
}

// Who may call: the owner of QuiltmarkClientName, as the bus reports it
// (the way GNOME Shell's DBusSenderChecker guards its own interfaces). The
// bus delivers the name's change of owner before any call the new owner
// makes after taking it, so a check never sees an owner older than the
// caller.
class QuiltmarkSenderChecker {
    constructor(onOwner) {
        this.owner = null;
        this._watchId = Gio.bus_watch_name_on_connection(Gio.DBus.session, QuiltmarkClientName,
            Gio.BusNameWatcherFlags.NONE,
            (connection, name, owner) => {
                this.owner = owner;
                onOwner();
            },
            () => {
                this.owner = null;
            });
    }

    allows(invocation) {
        if (this.owner !== null && invocation.get_sender() === this.owner)
            return true;
        invocation.return_error_literal(Gio.DBusError, Gio.DBusError.ACCESS_DENIED,
            `${invocation.get_method_name()} is allowed to Quiltmark only`);
        return false;
    }

    destroy() {
        Gio.bus_unwatch_name(this._watchId);
    }
}

// Mutter applies a Wayland client's new size only once the client has drawn
// it, and a client that has just been asked to maximize may still draw its
// maximized size after the request to leave that state and move: the move
// then lands with the old size. So after a placement that leaves maximized or
// fullscreen, the frame is checked whenever the window's size or position
// changes, for a short time, and asked for again if it differs, a few times
// at most. A later request for the same window ends the follow-up.
const quiltmarkFollowUps = new Map();

function quiltmarkStopFollowUp(window) {
    const followUp = quiltmarkFollowUps.get(window);
    if (!followUp)
        return;
    quiltmarkFollowUps.delete(window);
    for (const id of followUp.signals)
        window.disconnect(id);
    if (followUp.timeout)
        GLib.source_remove(followUp.timeout);
}

function quiltmarkStopAllFollowUps() {
    for (const window of [...quiltmarkFollowUps.keys()])
        quiltmarkStopFollowUp(window);
}

function quiltmarkFollowUp(window, rect) {
    quiltmarkStopFollowUp(window);
    const followUp = {signals: [], timeout: 0, tries: QuiltmarkFollowUpTries};
    const check = () => {
        if (quiltmarkMaximized(window) || window.is_fullscreen()) {
            // Maximized or fullscreen again since: not ours to undo.
            quiltmarkStopFollowUp(window);
            return;
        }
        const frame = window.get_frame_rect();
        if (frame.x === rect.x && frame.y === rect.y && frame.width === rect.width &&
            frame.height === rect.height)
            return;
        if (followUp.tries-- <= 0) {
            quiltmarkStopFollowUp(window);
            return;
        }
        window.move_resize_frame(false, rect.x, rect.y, rect.width, rect.height);
    };
    followUp.signals.push(window.connect('size-changed', check));
    followUp.signals.push(window.connect('position-changed', check));
    followUp.signals.push(window.connect('unmanaged', () => quiltmarkStopFollowUp(window)));
    followUp.timeout = GLib.timeout_add(GLib.PRIORITY_DEFAULT, QuiltmarkFollowUpMs, () => {
        followUp.timeout = 0;
        quiltmarkStopFollowUp(window);
        return GLib.SOURCE_REMOVE;
    });
    quiltmarkFollowUps.set(window, followUp);
}

// The frame rectangle (decorations included). Mutter will not move a
// maximized or fullscreen window, so it leaves that state first. user_op is
// false: as a user operation Mutter resizes some X11 clients (xterm) without
// moving them. A window that cannot take the size (fixed size, a maximum)
// keeps what its hints allow, at the rectangle's top-left: Mutter's own
// constraints.
function quiltmarkPlace(window, rect) {
    // An earlier placement's follow-up would pull the window back to its rectangle.
    quiltmarkStopFollowUp(window);
    const leaving = window.is_fullscreen() || quiltmarkMaximized(window);
    if (window.is_fullscreen())
        window.unmake_fullscreen();
    if (quiltmarkMaximized(window))
        quiltmarkUnmaximize(window);
    window.move_resize_frame(false, rect.x, rect.y, rect.width, rect.height);
    if (leaving)
        quiltmarkFollowUp(window, rect);
}

class QuiltmarkService {
    constructor() {
        this._checker = new QuiltmarkSenderChecker(() => this._emitFocus());
        this._exported = Gio.DBusExportedObject.wrapJSObject(QuiltmarkInterface, this);
        this._exported.export(Gio.DBus.session, QuiltmarkObjectPath);
        this._nameId = Gio.bus_own_name_on_connection(Gio.DBus.session, QuiltmarkBusName,
            Gio.BusNameOwnerFlags.NONE, null, null);
        this._window = null;
        this._titleId = 0;
        this._focusId = global.display.connect('notify::focus-window', () => this._followFocus());
        this._followFocus();
    }

    destroy() {
        global.display.disconnect(this._focusId);
        this._watchTitle(null);
        quiltmarkStopAllFollowUps();
        Gio.bus_unown_name(this._nameId);
        this._exported.unexport();
        this._checker.destroy();
    }

    _watchTitle(window) {
        if (this._window && this._titleId)
            this._window.disconnect(this._titleId);
        this._window = window;
        this._titleId = window ? window.connect('notify::title', () => this._emitFocus()) : 0;
    }

    _followFocus() {
        this._watchTitle(global.display.focus_window);
        this._emitFocus();
    }

    // To Quiltmark's connection only, and only while it runs.
    _emitFocus() {
        const owner = this._checker.owner;
        if (owner === null)
            return;
        const window = global.display.focus_window;
        Gio.DBus.session.emit_signal(owner, QuiltmarkObjectPath, QuiltmarkInterfaceName,
            'FocusedWindowChanged',
            new GLib.Variant('(bs)', [window !== null, window ? quiltmarkTitle(window) : '']));
    }

    FocusedWindowAsync(params, invocation) {
        if (!this._checker.allows(invocation))
            return;
        const window = global.display.focus_window;
        if (!window) {
            invocation.return_value(new GLib.Variant('(bsiiii)', [false, '', 0, 0, 0, 0]));
            return;
        }
        const area = window.get_work_area_current_monitor();
        invocation.return_value(new GLib.Variant('(bsiiii)', [true, quiltmarkTitle(window),
            area.x, area.y, quiltmarkClampInt32(area.x + area.width),
            quiltmarkClampInt32(area.y + area.height)]));
    }

    PlaceFocusedWindowAsync([x, y, width, height], invocation) {
        if (!this._checker.allows(invocation))
            return;
        const window = global.display.focus_window;
        const rect = {x, y, width, height};
        if (window && !quiltmarkRectAllowed(window, rect)) {
            invocation.return_error_literal(Gio.DBusError, Gio.DBusError.INVALID_ARGS,
                `${width}x${height} at ${x},${y} is not on a monitor`);
            return;
        }
        if (window)
            quiltmarkPlace(window, rect);
        invocation.return_value(null);
    }

    MaximizeFocusedWindowAsync(params, invocation) {
        if (!this._checker.allows(invocation))
            return;
        const window = global.display.focus_window;
        if (window) {
            quiltmarkStopFollowUp(window);
            quiltmarkMaximize(window);
        }
        invocation.return_value(null);
    }
}

function startService() {
    return new QuiltmarkService();
}

function stopService(service) {
    service.destroy();
}
