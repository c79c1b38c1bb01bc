"""Reading the shell's widgets as a screen reader does: a stand-in for org.a11y.Bus on the
fixture's private session bus, and the shell's accessible objects over AT-SPI's D-Bus
interfaces. Start the shell with QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1."""

from gi.repository import Gio, GLib

from .events import wait_until
from .signals import BUS_FLAGS as _BUS_FLAGS, BusThread
_A11Y_BUS_XML = """<node><interface name="org.a11y.Bus">
  <method name="GetAddress"><arg type="s" direction="out"/></method>
</interface></node>"""
ACCESSIBLE = "org.a11y.atspi.Accessible"
ROOT = "/org/a11y/atspi/accessible/root"
# AT-SPI state bits
STATE_FOCUSED = 12
STATE_SHOWING = 25
# AT-SPI roles by number, as screen readers tell them apart (the role names are the toolkit's)
ROLE_ALERT = 2


class AccessibilityBusStandIn(BusThread):
    """org.a11y.Bus on the fixture's private session bus, naming that same bus as the
    accessibility bus. Qt's accessibility bridge asks for it at start-up and then publishes
    the widget tree there; no AT-SPI registry is needed to read it."""

    name = "the org.a11y.Bus stand-in"

    def attach(self, connection):
        interface = Gio.DBusNodeInfo.new_for_xml(_A11Y_BUS_XML).interfaces[0]
        connection.register_object(
            "/org/a11y/bus", interface,
            lambda *args: args[-1].return_value(GLib.Variant("(s)", (self.address,))),
            None, None)
        connection.call_sync(
            "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus",
            "RequestName", GLib.Variant("(su)", ("org.a11y.Bus", 4)), None, 0, 5000, None)


_STATUS_XML = """<node><interface name="org.a11y.Status">
  <property name="IsEnabled" type="b" access="readwrite"/>
  <property name="ScreenReaderEnabled" type="b" access="readwrite"/>
</interface></node>"""


class AccessibilityStatusStandIn(AccessibilityBusStandIn):
    """The stand-in for org.a11y.Bus with the desktop's switches as well: the org.a11y.Status
    properties IsEnabled and ScreenReaderEnabled, as the desktop's settings set them, and
    PropertiesChanged when set() changes them."""

    name = "the org.a11y.Bus stand-in with its status"

    def __init__(self, address, is_enabled=False, screen_reader=False):
        super().__init__(address)
        self.status = {"IsEnabled": is_enabled, "ScreenReaderEnabled": screen_reader}

    def attach(self, connection):
        interface = Gio.DBusNodeInfo.new_for_xml(_STATUS_XML).interfaces[0]
        connection.register_object(
            "/org/a11y/bus", interface, None,
            lambda _c, _s, _p, _i, name: GLib.Variant("b", self.status[name]), None)
        super().attach(connection)

    def set(self, **changes):
        """set(IsEnabled=True) and the like, announced as the launcher does."""
        self.status.update(changes)
        self._call_soon(self._announce, dict(changes))

    def _call_soon(self, function, *args):
        source = GLib.idle_source_new()
        source.set_callback(lambda *_: function(*args))
        source.attach(self._loop.get_context())

    def _announce(self, changes):
        self._connection.emit_signal(
            None, "/org/a11y/bus", "org.freedesktop.DBus.Properties", "PropertiesChanged",
            GLib.Variant("(sa{sv}as)", ("org.a11y.Status",
                                        {k: GLib.Variant("b", v) for k, v in changes.items()}, [])))
        return False


_REGISTRY_XML = """<node><interface name="org.a11y.atspi.Registry">
  <method name="GetRegisteredEvents"><arg type="a(ss)" direction="out"/></method>
</interface></node>"""


class EventRegistryStandIn(BusThread):
    """org.a11y.atspi.Registry on the private bus, saying that someone listens to every
    object event: without a registry, Qt's bridge announces nothing (no state changes, so
    no way to find a popup menu, which Qt keeps out of the accessible tree). Start it before
    the shell."""

    name = "the AT-SPI registry stand-in"

    def attach(self, connection):
        interface = Gio.DBusNodeInfo.new_for_xml(_REGISTRY_XML).interfaces[0]
        connection.register_object(
            "/org/a11y/atspi/registry", interface,
            lambda *args: args[-1].return_value(GLib.Variant("(a(ss))", ([(":1.0", "Object:")],))),
            None, None)
        connection.call_sync(
            "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus",
            "RequestName", GLib.Variant("(su)", ("org.a11y.atspi.Registry", 4)), None, 0, 5000, None)


class ShellAccessibility:
    """The shell's accessible objects, read over AT-SPI's D-Bus interfaces."""

    def __init__(self, address, pid, timeout):
        self.bus = Gio.DBusConnection.new_for_address_sync(address, _BUS_FLAGS, None, None)
        self.app = wait_until(lambda: self._find_application(pid), timeout, interval=0.2)
        if not self.app:
            raise LookupError("the shell published no accessible objects")

    def close(self):
        self.bus.close_sync(None)

    def _call(self, name, path, interface, method, args=None):
        return self.bus.call_sync(name, path, interface, method, args, None, 0, 10000,
                                  None).unpack()

    def _find_application(self, pid):
        names = self._call("org.freedesktop.DBus", "/org/freedesktop/DBus",
                           "org.freedesktop.DBus", "ListNames")[0]
        for name in names:
            if not name.startswith(":") or name == self.bus.get_unique_name():
                continue
            try:
                owner = self._call("org.freedesktop.DBus", "/org/freedesktop/DBus",
                                   "org.freedesktop.DBus", "GetConnectionUnixProcessID",
                                   GLib.Variant("(s)", (name,)))[0]
                if owner == pid and self._call(name, ROOT, ACCESSIBLE, "GetRoleName"):
                    return name
            except GLib.Error:
                continue  # another connection of the shell's, or one that just left
        return None

    def children(self, path):
        return [child for _, child in self._call(self.app, path, ACCESSIBLE, "GetChildren")[0]]

    def role(self, path):
        return self._call(self.app, path, ACCESSIBLE, "GetRoleName")[0]

    def role_number(self, path):
        return self._call(self.app, path, ACCESSIBLE, "GetRole")[0]

    def name(self, path):
        return self._call(self.app, path, "org.freedesktop.DBus.Properties", "Get",
                          GLib.Variant("(ss)", (ACCESSIBLE, "Name")))[0]

    def has_state(self, path, bit):
        low, high = self._call(self.app, path, ACCESSIBLE, "GetState")[0]
        return bool((low | high << 32) >> bit & 1)

    def extents(self, path):
        """(x, y, width, height) on the screen."""
        return self._call(self.app, path, "org.a11y.atspi.Component", "GetExtents",
                          GLib.Variant("(u)", (0,)))[0]

    def menu_bar(self, window_title="Orvanta"):
        """[(label, bar item, its popup menu)] of the window's menu bar, left to right."""
        frames = [p for p in self.children(ROOT)
                  if self.role(p) == "frame" and self.name(p) == window_title]
        if len(frames) != 1:
            raise LookupError(f"{len(frames)} accessible windows titled {window_title!r}")
        bars = [p for p in self.children(frames[0]) if self.role(p) == "menu bar"]
        if len(bars) != 1:
            raise LookupError(f"{len(bars)} menu bars in the window")
        menus = []
        for item in self.children(bars[0]):
            popups = self.children(item)
            menus.append((self.name(item), item, popups[0] if popups else None))
        return menus

    def visible_entries(self, popup):
        """[(text, path)] of an open menu as it is drawn: separators as "-"; entries that
        take no room (a separator collapsed into its neighbour) are left out."""
        entries = []
        for path in self.children(popup):
            _, _, width, height = self.extents(path)
            if width <= 0 or height <= 0:
                continue
            entries.append(("-" if self.role(path) == "separator" else self.name(path), path))
        return entries

    def descendants(self, path, role=None):
        """Every accessible object below path, depth first; with role, only those."""
        found = []
        for child in self.children(path):
            if role is None or self.role(child) == role:
                found.append(child)
            found.extend(self.descendants(child, role))
        return found

    def value(self, path):
        """The current value of an object with a value (a progress bar)."""
        return self._call(self.app, path, "org.freedesktop.DBus.Properties", "Get",
                          GLib.Variant("(ss)", ("org.a11y.atspi.Value", "CurrentValue")))[0]
