"""A thread-safe, append-only event log with bounded waits.

The TLS server, the proxy and the fixture's watchers all append here; tests wait on it.
"""

import itertools
import threading
import time


class EventLog:
    def __init__(self):
        self._cond = threading.Condition()
        self._records = []
        self._seq = itertools.count(1)

    def append(self, record):
        with self._cond:
            record["_seq"] = next(self._seq)
            record.setdefault("_time", time.monotonic())
            self._records.append(record)
            self._cond.notify_all()
        return record

    def snapshot(self, predicate=None):
        with self._cond:
            records = list(self._records)
        return [r for r in records if predicate is None or predicate(r)]

    def last_seq(self):
        with self._cond:
            return self._records[-1]["_seq"] if self._records else 0

    def wait_for(self, predicate, timeout):
        """The first record matching predicate, waiting up to timeout seconds; None if none came."""
        deadline = time.monotonic() + timeout
        seen = 0
        with self._cond:
            while True:
                for record in self._records[seen:]:
                    if predicate(record):
                        return record
                seen = len(self._records)
                remaining = deadline - time.monotonic()
                if remaining <= 0:
                    return None
                self._cond.wait(remaining)

    def wake(self):
        with self._cond:
            self._cond.notify_all()


def wait_until(check, timeout, interval=0.05):
    """Polls check() until it returns something truthy or timeout passes; returns its last value."""
    deadline = time.monotonic() + timeout
    while True:
        value = check()
        if value or time.monotonic() >= deadline:
            return value
        time.sleep(interval)
