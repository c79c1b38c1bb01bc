"""Starting and ending the harness's helper processes so that none outlives a test run."""

import ctypes
import os
import signal
import subprocess
import time

_PR_SET_PDEATHSIG = 1
_libc = ctypes.CDLL(None, use_errno=True)


def _die_with_parent():
    # If the test process is killed (a ctest timeout, Ctrl+C), its helpers go with it.
    _libc.prctl(_PR_SET_PDEATHSIG, signal.SIGKILL, 0, 0, 0)


def spawn(argv, *, env=None, stdout=None, stderr=None, pass_fds=(), new_group=False):
    return subprocess.Popen(argv, env=env, stdin=subprocess.DEVNULL, stdout=stdout, stderr=stderr,
                            pass_fds=pass_fds, start_new_session=new_group,
                            preexec_fn=_die_with_parent)


def stop(proc, grace=5.0, group=False):
    """SIGTERM, then SIGKILL after grace seconds; with group=True the whole process group
    (the engine's helper processes included). Returns the exit status."""
    if proc is None:
        return None
    pgid = proc.pid if group else None

    def send(sig):
        try:
            if pgid is not None:
                os.killpg(pgid, sig)
            elif proc.poll() is None:
                proc.send_signal(sig)
        except (ProcessLookupError, PermissionError):
            pass

    if proc.poll() is None:
        send(signal.SIGTERM)
        try:
            proc.wait(timeout=grace)
        except subprocess.TimeoutExpired:
            send(signal.SIGKILL)
            proc.wait(timeout=grace)
    if pgid is not None:
        # leftovers of the group whose leader has already gone
        send(signal.SIGKILL)
    return proc.returncode


def group_alive(pgid):
    try:
        os.killpg(pgid, 0)
        return True
    except ProcessLookupError:
        return False
    except PermissionError:
        return True


def wait_group_gone(pgid, timeout):
    deadline = time.monotonic() + timeout
    while group_alive(pgid):
        if time.monotonic() >= deadline:
            return False
        time.sleep(0.05)
    return True
