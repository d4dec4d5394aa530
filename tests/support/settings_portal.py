"""The desktop's settings as a user's session hands them to its programs, through the settings
portal's interface on the session bus:

    python3 -m support.settings_portal BUTTON_LAYOUT

A toolkit that draws its windows' frames itself, as Qt's does under GNOME on Wayland, reads there
which buttons the user has on title bars. The layout given is what GNOME's own setting would say,
such as "appmenu:minimize,maximize,close" for a user who turned every button on.
"""

import sys

SERVICE = "org.freedesktop.portal.Desktop"
PATH = "/org/freedesktop/portal/desktop"
INTERFACE = "org.freedesktop.portal.Settings"


def serve(layout):
    import dbus
    import dbus.service
    from dbus.mainloop.glib import DBusGMainLoop
    from gi.repository import GLib

    settings = {
        "org.gnome.desktop.wm.preferences": {"button-layout": dbus.String(layout)},
        "org.gnome.desktop.interface": {"color-scheme": dbus.String("default")},
        "org.freedesktop.appearance": {"color-scheme": dbus.UInt32(0)},
    }

    class Settings(dbus.service.Object):
        @dbus.service.method(INTERFACE, in_signature="as", out_signature="a{sa{sv}}")
        def ReadAll(self, namespaces):
            return {name: values for name, values in settings.items()
                    if not namespaces or any(_matches(name, pattern) for pattern in namespaces)}

        @dbus.service.method(INTERFACE, in_signature="ss", out_signature="v")
        def Read(self, namespace, key):
            # The first version of the interface wraps the value once more.
            return dbus.types.Variant(self.ReadOne(namespace, key))

        @dbus.service.method(INTERFACE, in_signature="ss", out_signature="v")
        def ReadOne(self, namespace, key):
            try:
                return settings[namespace][key]
            except KeyError:
                raise dbus.exceptions.DBusException(
                    f"{namespace} {key} is unknown",
                    name="org.freedesktop.portal.Error.NotFound") from None

        @dbus.service.method(dbus.PROPERTIES_IFACE, in_signature="ss", out_signature="v")
        def Get(self, interface, name):
            if interface == INTERFACE and name == "version":
                return dbus.UInt32(2)
            raise dbus.exceptions.DBusException(f"no property {name}")

        @dbus.service.signal(INTERFACE, signature="ssv")
        def SettingChanged(self, namespace, key, value):
            pass

    DBusGMainLoop(set_as_default=True)
    # The object keeps the name, which it holds while the loop runs.
    Settings(bus_name=dbus.service.BusName(SERVICE, dbus.SessionBus()), object_path=PATH)
    GLib.MainLoop().run()


def _matches(name, pattern):
    return name == pattern or (pattern.endswith("*") and name.startswith(pattern[:-1]))


if __name__ == "__main__":
    serve(sys.argv[1])
