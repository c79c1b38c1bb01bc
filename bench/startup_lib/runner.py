"""One measured run of one program: spawn, first request for the start page, the page's
load report, the process tree's memory a while after load, and a polite close."""

import os
import shutil
import time
import urllib.parse

from harness import ShellProcess
from harness.desktop import DesktopEnv

from .programs import APP_HOST, START_PATH
from .proctree import tree_cpu_ms, tree_memory, tree_unique_kb


class MeasureError(Exception):
    pass


def _wait(fx, proc, find, timeout, what):
    """find(after) looks the event up in the harness's log; waits in short steps so that a
    program that died is noticed at once."""
    deadline = time.monotonic() + timeout
    while True:
        record = find(min(0.5, max(0.0, deadline - time.monotonic())))
        if record is not None:
            return record
        if not proc.running():
            raise MeasureError(f"{what}: the program ended with status {proc.returncode}")
        if time.monotonic() >= deadline:
            raise MeasureError(f"{what}: nothing within {timeout:.0f} s")


class Accounts:
    """Each program has its own throw-away user account (HOME, XDG folders, its profile).
    warm: one account per program, reused by every run after the warm-up (a returning
    user); cold: a new account for every run (the very first start)."""

    def __init__(self, root, warm):
        self.root = root
        self.warm = warm
        self._made = {}

    def for_run(self, program, index):
        if self.warm:
            if program.name not in self._made:
                self._made[program.name] = DesktopEnv(os.path.join(self.root, program.name))
            return self._made[program.name]
        path = os.path.join(self.root, f"{program.name}-{index}")
        shutil.rmtree(path, ignore_errors=True)
        return DesktopEnv(path)

    def done_with(self, account):
        if not self.warm:
            shutil.rmtree(account.root, ignore_errors=True)


def _is_start_page_load(report):
    parts = urllib.parse.urlsplit(report.get("page", ""))
    return (report.get("_host") == APP_HOST and parts.path == START_PATH
            and report.get("framed") == "false")


def measure(fx, program, account, run_dir, *, settle, timeout):
    """The figures of one run (times in ms from the spawn, memory in kB); raises
    MeasureError when one could not be taken. The program is closed in every case."""
    os.makedirs(run_dir, exist_ok=True)
    argv = program.argv(fx, account)
    env = program.env(fx, account)
    fx.server.site.drop_commands()
    mark = fx.mark()
    # One clock for everything: the server's log stamps its records with time.monotonic()
    # in this same process.
    spawned = time.monotonic()
    proc = ShellProcess(argv, env, run_dir)
    run = {"pid": proc.pid, "argv": argv, "spawned_monotonic": spawned}
    try:
        first = _wait(fx, proc, lambda t: fx.wait_for_request(APP_HOST, START_PATH, t, after=mark),
                      timeout, "first request for " + START_PATH)
        run["first_request_ms"] = (first["_time"] - spawned) * 1000.0
        load = _wait(fx, proc, lambda t: fx.wait_for_report("load", t, where=_is_start_page_load,
                                                            after=mark),
                     timeout, "load report of " + START_PATH)
        run["load_ms"] = (load["_time"] - spawned) * 1000.0
        run["cpu_ms_at_load"] = tree_cpu_ms(proc.pid)
        # the page's own clock: ms from its navigation start to the report's sending
        run["page_load_report_t_ms"] = float(load.get("t") or "nan")
        run["viewport"] = f'{load.get("w")}x{load.get("h")}'
        pause = load["_time"] + settle - time.monotonic()
        if pause > 0:
            time.sleep(pause)
        if not proc.running():
            raise MeasureError(f"the program ended with status {proc.returncode} after load")
        try:
            memory = tree_memory(proc.pid)
        except LookupError as e:
            raise MeasureError(str(e)) from None
        run["pss_kb"] = memory["total_kb"]["Pss"]
        run["rss_kb"] = memory["total_kb"]["Rss"]
        run["private_kb"] = (memory["total_kb"]["Private_Clean"]
                             + memory["total_kb"]["Private_Dirty"])
        run["processes"] = memory["processes"]
        run["unique_kb"] = tree_unique_kb([p["pid"] for p in memory["processes"]])
        run["app_requests"] = len(fx.requests(APP_HOST, after=mark))
    except MeasureError as e:
        run["error"] = str(e)
        run["stderr_tail"] = proc.stderr_text()[-3000:]
    finally:
        run["closed_politely"] = close(fx, program, proc)
        run["exit_status"] = proc.returncode
    return run


def close(fx, program, proc, timeout=20):
    """Closes the program's window as a user would, so that a reused profile is written
    out in order; ends whatever is left of the process group after that. True when the
    program ended by itself after the close."""
    polite = False
    if proc.running():
        for wid in fx.x.find_windows(program.window_title):
            try:
                fx.x.close_window(wid)
            except Exception:
                pass
        try:
            proc.wait_exit(timeout)
            polite = True
        except TimeoutError:
            pass
    proc.stop()
    return polite
