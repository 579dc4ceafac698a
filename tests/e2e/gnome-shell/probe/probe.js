// The end-to-end cases' eyes and hands inside gnome-shell, on the session bus
// at /org/zym/E2eProbe of org.gnome.Shell: what a person at the screen sees
// (the windows, which has the focus, keys that reached the lock screen) and
// does (a click into a window, the screen-sharing indicator's stop, pressed
// as the indicator does when clicked).
//
// A headless seat has no keyboard but the remote-desktop sessions', which
// the lock screen closes: the probe plugs one in, as every real seat has,
// so that windows keep their keyboard through a lock.
//
// gnome-shell inhibits remote access while the session mode forbids screen
// casts (the lock screen's), except when headless, where a remote session is
// the only way in. The cases run it headless but stand for a seat, so the
// probe applies the seat's rule: the same calls on the same mode changes.
//
// gnome-shell 43 forks ibus-daemon itself unless systemd started the session
// (ours is not systemd's), and forks it with a child-setup function written in
// JavaScript: the child, a copy of one thread of a threaded process, runs the
// script engine, which looks up GLib's type data under a lock. When another
// thread (D-Bus, dconf, a loader) held that lock at the fork, the child waits
// for it for ever, and gnome-shell, waiting for the child to start the
// program, stops in the middle of its start-up with no message: about one
// start in ten on a loaded machine. Later versions fork it from C
// (Shell.util_spawn_async). Where that is missing the probe, once loaded,
// forks it through GSubprocess instead, with no script in the child; it is
// loaded before the fork, which comes a turn of the main loop later.
//
// The probe's body for every gnome-shell: the session puts the imports and
// the entry point of the extension system of the version it runs around it
// (gnome_shell_session.py), as GNOME 45 moved extensions to modules.
/* global Clutter, Gio, GLib, IBusManager, Main, Shell */

const INTERFACE = `
<node>
  <interface name="org.zym.E2eProbe">
    <method name="StopSharing"/>
    <method name="Activate">
      <arg type="s" direction="in" name="title"/>
    </method>
    <property name="StartedUp" type="b" access="read"/>
    <property name="Windows" type="as" access="read"/>
    <property name="FocusWindow" type="s" access="read"/>
    <property name="Sharing" type="u" access="read"/>
    <property name="RemoteAccessInhibited" type="b" access="read"/>
    <property name="Locked" type="b" access="read"/>
    <property name="LockScreenKeys" type="u" access="read"/>
    <property name="UnlockToldAt" type="x" access="read"/>
  </interface>
</node>`;

function forkIBusWithoutScript() {
    if (Shell.util_spawn_async)
        return;
    IBusManager.getIBusManager()._spawn = (extraArgs = []) => {
        try {
            const launcher = new Gio.SubprocessLauncher();
            launcher.set_environ(global.create_app_launch_context(0, -1).get_environment());
            launcher.spawnv(['ibus-daemon', '--panel', 'disable', ...extraArgs]);
        } catch (e) {
            log(`Failed to launch ibus-daemon: ${e.message}`);
        }
    };
}

class Probe {
    constructor() {
        forkIBusWithoutScript();
    }

    enable() {
        this._controller = global.backend.get_remote_access_controller();
        this._inhibited = false;
        this._lockScreenKeys = 0;
        this._keyboard = Clutter.get_default_backend().get_default_seat()
            .create_virtual_device(Clutter.InputDeviceType.KEYBOARD_DEVICE);
        this._modeChanged = Main.sessionMode.connect('updated', () => this._applySeatRule());
        this._applySeatRule();
        this._captured = global.stage.connect('captured-event', (_stage, event) => {
            if (event.type() === Clutter.EventType.KEY_PRESS && Main.screenShield?.locked)
                this._lockScreenKeys++;
            return Clutter.EVENT_PROPAGATE;
        });
        // When gnome-shell last told the unlock (ActiveChanged), on the
        // monotonic clock in microseconds.
        this._unlockToldAt = 0;
        this._shieldChanged = Main.screenShield?.connect('active-changed', shield => {
            if (!shield.active)
                this._unlockToldAt = GLib.get_monotonic_time();
        });
        this._object = Gio.DBusExportedObject.wrapJSObject(INTERFACE, this);
        this._object.export(Gio.DBus.session, '/org/zym/E2eProbe');
    }

    disable() {
        this._object.unexport();
        global.stage.disconnect(this._captured);
        if (this._shieldChanged)
            Main.screenShield.disconnect(this._shieldChanged);
        Main.sessionMode.disconnect(this._modeChanged);
        if (this._inhibited)
            this._controller.uninhibit_remote_access();
        this._inhibited = false;
        this._keyboard = null;
    }

    _applySeatRule() {
        const allowed = Main.sessionMode.allowScreencast;
        if (!allowed && !this._inhibited) {
            this._controller.inhibit_remote_access();
            this._inhibited = true;
        } else if (allowed && this._inhibited) {
            this._controller.uninhibit_remote_access();
            this._inhibited = false;
        }
    }

    StopSharing() {
        Main.panel.statusArea.screenSharing._stopSharing();
    }

    // A click on the window: it is raised and takes the focus.
    Activate(title) {
        const actor = global.get_window_actors().find(a => a.meta_window.get_title() === title);
        actor?.meta_window.activate(global.get_current_time());
    }

    // gnome-shell opens its overview at the end of its start-up.
    get StartedUp() {
        return !Main.layoutManager._startingUp;
    }

    get Windows() {
        return global.get_window_actors().map(actor => actor.meta_window.get_title() ?? '');
    }

    get FocusWindow() {
        return global.display.focus_window?.get_title() ?? '';
    }

    get Sharing() {
        return Main.panel.statusArea.screenSharing._handles.size;
    }

    get RemoteAccessInhibited() {
        return this._inhibited;
    }

    get Locked() {
        return Main.screenShield?.locked ?? false;
    }

    get LockScreenKeys() {
        return this._lockScreenKeys;
    }

    get UnlockToldAt() {
        return this._unlockToldAt;
    }
}
