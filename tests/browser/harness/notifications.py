"""Stand-in for the desktop's notification service (org.freedesktop.Notifications) on the
fixture's private session bus: records Notify and CloseNotification, and lets a test click
a notification or let it expire, as the desktop's bubble would."""

import threading

from gi.repository import Gio, GLib

from .signals import BusThread

BUS_NAME = "org.freedesktop.Notifications"
OBJECT_PATH = "/org/freedesktop/Notifications"
INTERFACE = "org.freedesktop.Notifications"
_XML = """<node><interface name="org.freedesktop.Notifications">
  <method name="GetCapabilities"><arg type="as" direction="out"/></method>
  <method name="Notify">
    <arg type="s" direction="in"/><arg type="u" direction="in"/><arg type="s" direction="in"/>
    <arg type="s" direction="in"/><arg type="s" direction="in"/><arg type="as" direction="in"/>
    <arg type="a{sv}" direction="in"/><arg type="i" direction="in"/><arg type="u" direction="out"/>
  </method>
  <method name="CloseNotification"><arg type="u" direction="in"/></method>
  <method name="GetServerInformation">
    <arg type="s" direction="out"/><arg type="s" direction="out"/><arg type="s" direction="out"/>
    <arg type="s" direction="out"/>
  </method>
  <signal name="NotificationClosed"><arg type="u"/><arg type="u"/></signal>
  <signal name="ActionInvoked"><arg type="u"/><arg type="s"/></signal>
</interface></node>"""

# NotificationClosed reasons
EXPIRED, DISMISSED, CLOSED_BY_CALL = 1, 2, 3


class NotificationService(BusThread):
    name = "the notification service stand-in"

    def __init__(self, address, body_markup=False):
        super().__init__(address)
        self.capabilities = ["body", "actions", "icon-static"] + (["body-markup"] if body_markup else [])
        self._lock = threading.Lock()
        self._notes = []    # dicts: id, app_name, app_icon, summary, body, actions, hints
        self._closes = []   # ids the shell asked to close
        self._next = 0

    def attach(self, connection):
        interface = Gio.DBusNodeInfo.new_for_xml(_XML).interfaces[0]
        connection.register_object(OBJECT_PATH, interface, self._call, None, None)
        connection.call_sync("org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus",
                             "RequestName", GLib.Variant("(su)", (BUS_NAME, 4)), None, 0, 5000, None)

    def _call(self, connection, _sender, _path, _interface, method, parameters, invocation):
        if method == "GetCapabilities":
            invocation.return_value(GLib.Variant("(as)", (self.capabilities,)))
        elif method == "GetServerInformation":
            invocation.return_value(GLib.Variant("(ssss)", ("stand-in", "orvanta tests", "1", "1.2")))
        elif method == "Notify":
            app_name, _replaces, app_icon, summary, body, actions, hints, _timeout = parameters.unpack()
            with self._lock:
                self._next += 1
                self._notes.append(dict(id=self._next, app_name=app_name, app_icon=app_icon,
                                        summary=summary, body=body, actions=list(actions),
                                        hints=dict(hints)))
                invocation.return_value(GLib.Variant("(u)", (self._next,)))
        elif method == "CloseNotification":
            (note_id,) = parameters.unpack()
            with self._lock:
                self._closes.append(note_id)
            invocation.return_value(None)
            connection.emit_signal(None, OBJECT_PATH, INTERFACE, "NotificationClosed",
                                   GLib.Variant("(uu)", (note_id, CLOSED_BY_CALL)))

    def notifications(self):
        with self._lock:
            return [dict(n) for n in self._notes]

    def closed_by_shell(self):
        with self._lock:
            return list(self._closes)

    def click(self, note_id):
        """The user clicks the bubble: its default action, then it goes."""
        self._connection.emit_signal(None, OBJECT_PATH, INTERFACE, "ActionInvoked",
                                     GLib.Variant("(us)", (note_id, "default")))
        self._connection.emit_signal(None, OBJECT_PATH, INTERFACE, "NotificationClosed",
                                     GLib.Variant("(uu)", (note_id, DISMISSED)))

    def expire(self, note_id):
        self._connection.emit_signal(None, OBJECT_PATH, INTERFACE, "NotificationClosed",
                                     GLib.Variant("(uu)", (note_id, EXPIRED)))
