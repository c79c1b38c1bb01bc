"""A connection to the fixture's private session bus served by a GLib main loop of its own
thread, for the harness's stand-ins and listeners; and one that records signals as a dock
would see them."""

import threading

from gi.repository import Gio, GLib

BUS_FLAGS = (Gio.DBusConnectionFlags.AUTHENTICATION_CLIENT
             | Gio.DBusConnectionFlags.MESSAGE_BUS_CONNECTION)


class BusThread:
    """Subclasses set up their objects or subscriptions in attach(connection), which runs on
    the thread before its loop starts."""

    name = "bus"

    def __init__(self, address):
        self.address = address
        self._ready = threading.Event()
        self._failure = None
        self._loop = None
        self._connection = None
        self._thread = threading.Thread(target=self._serve, name=self.name, daemon=True)

    def attach(self, connection):
        raise NotImplementedError

    def start(self, timeout=10):
        self._thread.start()
        if not self._ready.wait(timeout) or self._failure:
            raise RuntimeError(f"{self.name} did not start: {self._failure}")
        return self

    def stop(self):
        if self._loop is not None:
            self._loop.quit()
        self._thread.join(10)
        if self._connection is not None:
            self._connection.close_sync(None)

    def _serve(self):
        context = GLib.MainContext.new()
        context.push_thread_default()
        try:
            self._connection = Gio.DBusConnection.new_for_address_sync(
                self.address, BUS_FLAGS, None, None)
            self.attach(self._connection)
            self._loop = GLib.MainLoop.new(context, False)
        except GLib.Error as e:
            self._failure = e.message
            self._ready.set()
            return
        self._ready.set()
        self._loop.run()


class SignalRecorder(BusThread):
    """Every signal of one interface, in arrival order, as (sender path, member, unpacked
    arguments)."""

    name = "signal recorder"

    def __init__(self, address, interface):
        super().__init__(address)
        self.interface = interface
        self._signals = []
        self._lock = threading.Lock()

    def attach(self, connection):
        connection.signal_subscribe(None, self.interface, None, None, None,
                                    Gio.DBusSignalFlags.NONE, self._record)

    def signals(self):
        with self._lock:
            return list(self._signals)

    def _record(self, _connection, _sender, path, _interface, member, parameters):
        with self._lock:
            self._signals.append((path, member, parameters.unpack()))
