"""A stand-in for the desktop's tray host on the fixture's private session bus: the
org.kde.StatusNotifierWatcher that tray icons register with (StatusNotifierItem
protocol), saying that a host is there, and a reader of what a registered item shows."""

import threading

from gi.repository import Gio, GLib

from .signals import BusThread

WATCHER = "org.kde.StatusNotifierWatcher"
WATCHER_PATH = "/StatusNotifierWatcher"
ITEM_INTERFACE = "org.kde.StatusNotifierItem"
_WATCHER_XML = """<node><interface name="org.kde.StatusNotifierWatcher">
  <method name="RegisterStatusNotifierItem"><arg type="s" name="service" direction="in"/></method>
  <method name="RegisterStatusNotifierHost"><arg type="s" name="service" direction="in"/></method>
  <property name="RegisteredStatusNotifierItems" type="as" access="read"/>
  <property name="IsStatusNotifierHostRegistered" type="b" access="read"/>
  <property name="ProtocolVersion" type="i" access="read"/>
  <signal name="StatusNotifierItemRegistered"><arg type="s"/></signal>
  <signal name="StatusNotifierItemUnregistered"><arg type="s"/></signal>
  <signal name="StatusNotifierHostRegistered"/>
</interface></node>"""


class StatusNotifierWatcherStandIn(BusThread):
    name = "the StatusNotifierWatcher stand-in"

    def __init__(self, address):
        super().__init__(address)
        self._lock = threading.Lock()
        self._items = {}  # service name -> the connection that registered it
        self.log = []     # ("registered" | "unregistered", service), in order

    def attach(self, connection):
        interface = Gio.DBusNodeInfo.new_for_xml(_WATCHER_XML).interfaces[0]
        connection.register_object(WATCHER_PATH, interface, self._call, self._property, None)
        connection.signal_subscribe("org.freedesktop.DBus", "org.freedesktop.DBus", "NameOwnerChanged",
                                    "/org/freedesktop/DBus", None, Gio.DBusSignalFlags.NONE,
                                    self._owner_changed)
        reply = connection.call_sync(
            "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus",
            "RequestName", GLib.Variant("(su)", (WATCHER, 4)), None, 0, 5000, None)
        if reply.unpack()[0] != 1:
            raise RuntimeError("could not own " + WATCHER)

    def _call(self, connection, sender, _path, _interface, method, parameters, invocation):
        if method == "RegisterStatusNotifierItem":
            (service,) = parameters.unpack()
            # An item may name its object path instead; then its service is the sender.
            name = sender if service.startswith("/") else service
            with self._lock:
                self._items[name] = sender
                self.log.append(("registered", name))
            connection.emit_signal(None, WATCHER_PATH, WATCHER, "StatusNotifierItemRegistered",
                                   GLib.Variant("(s)", (name,)))
        invocation.return_value(None)

    def _property(self, _connection, _sender, _path, _interface, name):
        if name == "IsStatusNotifierHostRegistered":
            return GLib.Variant("b", True)
        if name == "ProtocolVersion":
            return GLib.Variant("i", 0)
        with self._lock:
            return GLib.Variant("as", sorted(self._items))

    def _owner_changed(self, connection, _sender, _path, _interface, _member, parameters):
        name, _old, new = parameters.unpack()
        with self._lock:
            gone = [service for service, owner in self._items.items()
                    if not new and (service == name or owner == name)]
            for service in gone:
                del self._items[service]
                self.log.append(("unregistered", service))
        for service in gone:
            connection.emit_signal(None, WATCHER_PATH, WATCHER, "StatusNotifierItemUnregistered",
                                   GLib.Variant("(s)", (service,)))

    def items(self):
        with self._lock:
            return sorted(self._items)

    def events(self):
        with self._lock:
            return list(self.log)


def item_properties(address, service):
    """{name: unpacked value} of a registered item's org.kde.StatusNotifierItem properties."""
    connection = Gio.DBusConnection.new_for_address_sync(
        address, Gio.DBusConnectionFlags.AUTHENTICATION_CLIENT | Gio.DBusConnectionFlags.MESSAGE_BUS_CONNECTION,
        None, None)
    try:
        reply = connection.call_sync(service, "/StatusNotifierItem", "org.freedesktop.DBus.Properties", "GetAll",
                                     GLib.Variant("(s)", (ITEM_INTERFACE,)), None, 0, 10000, None)
        return reply.unpack()[0]
    finally:
        connection.close_sync(None)


def call_item(address, service, method, x=0, y=0):
    """Calls Activate, SecondaryActivate or ContextMenu on a registered item, as a tray
    host does for a click on it."""
    connection = Gio.DBusConnection.new_for_address_sync(
        address, Gio.DBusConnectionFlags.AUTHENTICATION_CLIENT | Gio.DBusConnectionFlags.MESSAGE_BUS_CONNECTION,
        None, None)
    try:
        connection.call_sync(service, "/StatusNotifierItem", ITEM_INTERFACE, method,
                             GLib.Variant("(ii)", (x, y)), None, 0, 10000, None)
    finally:
        connection.close_sync(None)
