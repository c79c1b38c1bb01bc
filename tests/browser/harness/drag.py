"""Files dragged in from another program and dropped on a window, by the X drag-and-drop
protocol (XDND 5) that file managers speak: the harness is the drag source, the shell's
window the target. No pointer button is held: XDND is a conversation of client messages
and one selection, which is all a target sees of a real drag."""

import time

from Xlib import X, display as xdisplay
from Xlib.protocol import event

XDND_VERSION = 5


class DropResult:
    def __init__(self, accepted, finished, action):
        self.accepted = accepted  # the target's last XdndStatus said it would take the drop
        self.finished = finished  # the target said XdndFinished
        self.action = action      # the action it performed (an atom name) or None

    def __repr__(self):
        return f"DropResult(accepted={self.accepted}, finished={self.finished}, action={self.action})"


def drop_uris(display_name, window_id, x, y, uris, timeout=10.0):
    """Drags text/uri-list uris over window_id (a top-level window that announces XdndAware)
    to (x, y) in root coordinates and drops them there; returns a DropResult."""
    d = xdisplay.Display(display_name)
    try:
        atom = d.intern_atom
        names = ("XdndAware", "XdndSelection", "XdndEnter", "XdndPosition", "XdndStatus", "XdndDrop",
                 "XdndFinished", "XdndLeave", "XdndActionCopy", "text/uri-list", "TARGETS")
        a = {name: atom(name) for name in names}
        target = d.create_resource_object("window", window_id)
        if target.get_full_property(a["XdndAware"], X.AnyPropertyType) is None:
            raise RuntimeError(f"window {window_id:#x} does not take drops (no XdndAware)")
        source = d.screen().root.create_window(-10, -10, 1, 1, 0, X.CopyFromParent)
        source.set_selection_owner(a["XdndSelection"], X.CurrentTime)
        payload = "".join(u + "\r\n" for u in uris).encode()

        def send(kind, data):
            message = event.ClientMessage(window=target, client_type=a[kind],
                                          data=(32, (source.id, *data)))
            target.send_event(message, event_mask=0)
            d.flush()

        status = {"accepted": False, "finished": False, "action": None, "answered": False}

        def pump(until):
            deadline = time.monotonic() + timeout
            while not until():
                if time.monotonic() > deadline:
                    return False
                if not d.pending_events():
                    time.sleep(0.02)
                    continue
                e = d.next_event()
                if e.type == X.ClientMessage and e.client_type == a["XdndStatus"]:
                    status["answered"] = True
                    status["accepted"] = bool(e.data[1][1] & 1)
                elif e.type == X.ClientMessage and e.client_type == a["XdndFinished"]:
                    status["finished"] = True
                    performed = e.data[1][2]
                    status["action"] = d.get_atom_name(performed) if performed else None
                elif e.type == X.SelectionRequest:
                    answer(e)
            return True

        def answer(request):
            prop = request.property or request.target
            if request.target == a["text/uri-list"]:
                request.requestor.change_property(prop, request.target, 8, payload)
            elif request.target == a["TARGETS"]:
                request.requestor.change_property(prop, d.intern_atom("ATOM"), 32, [a["text/uri-list"]])
            else:
                prop = X.NONE
            notify = event.SelectionNotify(time=request.time, requestor=request.requestor,
                                           selection=request.selection, target=request.target,
                                           property=prop)
            request.requestor.send_event(notify, event_mask=0)
            d.flush()

        send("XdndEnter", (XDND_VERSION << 24, a["text/uri-list"], 0, 0))
        # positions as a moving pointer gives them; the target answers each one
        for step in (8, 4, 0):
            status["answered"] = False
            send("XdndPosition", (0, (int(x) + step) << 16 | int(y), X.CurrentTime, a["XdndActionCopy"]))
            pump(lambda: status["answered"])
            time.sleep(0.2)
        if status["accepted"]:
            send("XdndDrop", (0, X.CurrentTime, 0, 0))
            pump(lambda: status["finished"])
        else:
            send("XdndLeave", (0, 0, 0, 0))
        source.destroy()
        d.flush()
        return DropResult(status["accepted"], status["finished"], status["action"])
    finally:
        d.close()
