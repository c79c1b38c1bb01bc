"""Recording D-Bus signals on the fixture's private session bus, as a dock would see them."""

import threading

from gi.repository import Gio, GLib

_BUS_FLAGS = (Gio.DBusConnectionFlags.AUTHENTICATION_CLIENT
              | Gio.DBusConnectionFlags.MESSAGE_BUS_CONNECTION)


class SignalRecorder:
    """Every signal of one interface, in arrival order, as (sender path, member, unpacked
    arguments)."""

    def __init__(self, address, interface):
        self.address = address
        self.interface = interface
        self._signals = []
        self._lock = threading.Lock()
        self._ready = threading.Event()
        self._failure = None
        self._loop = None
        self._thread = threading.Thread(target=self._serve, name="signals", daemon=True)

    def start(self, timeout=10):
        self._thread.start()
        if not self._ready.wait(timeout) or self._failure:
            raise RuntimeError(f"cannot listen on the bus: {self._failure}")
        return self

    def stop(self):
        if self._loop is not None:
            self._loop.quit()
        self._thread.join(10)

    def signals(self):
        with self._lock:
            return list(self._signals)

    def _record(self, _connection, _sender, path, _interface, member, parameters):
        with self._lock:
            self._signals.append((path, member, parameters.unpack()))

    def _serve(self):
        context = GLib.MainContext.new()
        context.push_thread_default()
        try:
            connection = Gio.DBusConnection.new_for_address_sync(self.address, _BUS_FLAGS, None, None)
            connection.signal_subscribe(None, self.interface, None, None, None,
                                        Gio.DBusSignalFlags.NONE, self._record)
            self._loop = GLib.MainLoop.new(context, False)
        except GLib.Error as e:
            self._failure = e.message
            self._ready.set()
            return
        self._ready.set()
        self._loop.run()
        connection.close_sync(None)
