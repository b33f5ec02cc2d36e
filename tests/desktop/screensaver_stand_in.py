"""A stand-in for the desktop's screen saver on the session bus: org.freedesktop.ScreenSaver at
/org/freedesktop/ScreenSaver that writes every Inhibit and UnInhibit it is asked for to a file,
one line each ("Inhibit <app>|<reason> <cookie>", "UnInhibit <cookie>"), and answers as the real
one does. Runs until it is ended."""
import sys

import gi

gi.require_version("Gio", "2.0")
from gi.repository import Gio, GLib  # noqa: E402

XML = """<node><interface name="org.freedesktop.ScreenSaver">
  <method name="Inhibit"><arg direction="in" type="s"/><arg direction="in" type="s"/>
    <arg direction="out" type="u"/></method>
  <method name="UnInhibit"><arg direction="in" type="u"/></method>
  <method name="SimulateActivity"/>
</interface></node>"""

log = open(sys.argv[1], "a", buffering=1)
cookies = iter(range(101, 1 << 31))


def on_call(connection, sender, path, interface, method, params, invocation):
    if method == "Inhibit":
        app, reason = params.unpack()
        cookie = next(cookies)
        log.write(f"Inhibit {app}|{reason} {cookie}\n")
        invocation.return_value(GLib.Variant("(u)", (cookie,)))
    elif method == "UnInhibit":
        log.write(f"UnInhibit {params.unpack()[0]}\n")
        invocation.return_value(None)
    else:
        invocation.return_value(None)


def on_bus(connection, name):
    info = Gio.DBusNodeInfo.new_for_xml(XML).interfaces[0]
    connection.register_object("/org/freedesktop/ScreenSaver", info, on_call, None, None)


def on_name(connection, name):
    log.write("ready\n")


Gio.bus_own_name(Gio.BusType.SESSION, "org.freedesktop.ScreenSaver", Gio.BusNameOwnerFlags.NONE, on_bus, on_name,
                 None)
GLib.MainLoop().run()
