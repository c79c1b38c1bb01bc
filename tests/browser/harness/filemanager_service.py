"""Stand-in for the desktop's file manager on the session bus: answers
org.freedesktop.FileManager1 and notes every call as one JSON line.

Run as a program: filemanager_service.py LOG [--fail] [--delay SECONDS]. Prints "ready" once
it owns the name. With --delay it answers each call that many seconds after it came, as a slow
file manager does; "received" in the log is when the call came (time.time()).
"""

import json
import signal
import sys
import time

from gi.repository import Gio, GLib

BUS_NAME = "org.freedesktop.FileManager1"
OBJECT_PATH = "/org/freedesktop/FileManager1"
INTERFACE_XML = """
<node>
  <interface name="org.freedesktop.FileManager1">
    <method name="ShowFolders"><arg type="as" name="URIs" direction="in"/><arg type="s" name="StartupId" direction="in"/></method>
    <method name="ShowItems"><arg type="as" name="URIs" direction="in"/><arg type="s" name="StartupId" direction="in"/></method>
    <method name="ShowItemProperties"><arg type="as" name="URIs" direction="in"/><arg type="s" name="StartupId" direction="in"/></method>
  </interface>
</node>
"""


def main():
    log_path = sys.argv[1]
    fail = "--fail" in sys.argv[2:]
    delay = float(sys.argv[sys.argv.index("--delay") + 1]) if "--delay" in sys.argv else 0.0
    loop = GLib.MainLoop()
    node = Gio.DBusNodeInfo.new_for_xml(INTERFACE_XML)

    def on_call(connection, sender, path, interface, method, parameters, invocation):
        uris, startup_id = parameters.unpack()
        with open(log_path, "a", encoding="utf-8") as f:
            f.write(json.dumps({"method": method, "uris": list(uris), "startup_id": startup_id,
                                "sender": sender, "received": time.time()}) + "\n")

        def answer():
            if fail:
                invocation.return_dbus_error("org.freedesktop.DBus.Error.Failed",
                                             "the stand-in file manager refuses")
            else:
                invocation.return_value(None)
            return False

        if delay > 0:
            GLib.timeout_add(int(delay * 1000), answer)
        else:
            answer()

    connection = Gio.bus_get_sync(Gio.BusType.SESSION, None)
    connection.register_object(OBJECT_PATH, node.interfaces[0], on_call, None, None)

    def acquired(_connection, _name):
        print("ready", flush=True)

    def lost(_connection, _name):
        print("name lost", flush=True)
        loop.quit()

    Gio.bus_own_name_on_connection(connection, BUS_NAME, Gio.BusNameOwnerFlags.NONE,
                                   acquired, lost)
    GLib.unix_signal_add(GLib.PRIORITY_DEFAULT, signal.SIGTERM, loop.quit)
    loop.run()


if __name__ == "__main__":
    main()
