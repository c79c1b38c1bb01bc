"""The shell's process tree as /proc shows it: the engine's helper processes (zygote, GPU,
renderers, utility) with their roles and resident memory."""

import os
import signal


def _stat(pid):
    """(ppid, session) of pid, or None once it has gone."""
    try:
        with open(f"/proc/{pid}/stat", "rb") as f:
            text = f.read().decode("latin-1")
    except OSError:
        return None
    # the command name is in parentheses and may hold blanks or parentheses itself
    fields = text[text.rindex(")") + 2:].split()
    return int(fields[1]), int(fields[3])


def tree(root):
    """Pids of root and every process below it or in its session (the shell is started as
    a session leader, and a helper that is re-parented stays in the session)."""
    parents = {}
    members = {root}
    for name in os.listdir("/proc"):
        if not name.isdigit():
            continue
        info = _stat(int(name))
        if info is None:
            continue
        parents[int(name)] = info[0]
        if info[1] == root:
            members.add(int(name))
    changed = True
    while changed:
        changed = False
        for pid, ppid in parents.items():
            if ppid in members and pid not in members:
                members.add(pid)
                changed = True
    return sorted(pid for pid in members if pid == root or pid in parents)


def role(pid):
    """The engine's --type= of a helper process ("renderer", "gpu-process", "zygote", ...),
    "" for the shell itself, None once it has gone."""
    try:
        with open(f"/proc/{pid}/cmdline", "rb") as f:
            # a process the zygote forked has rewritten its arguments into one blank-separated text
            args = f.read().replace(b"\0", b" ").split()
    except OSError:
        return None
    for arg in args:
        if arg.startswith(b"--type="):
            return arg[len(b"--type="):].decode("latin-1")
    return ""


def renderers(root):
    return [pid for pid in tree(root) if role(pid) == "renderer"]


def resident_kib(pid):
    try:
        with open(f"/proc/{pid}/status") as f:
            for line in f:
                if line.startswith("VmRSS:"):
                    return int(line.split()[1])
    except OSError:
        pass
    return 0


def tree_resident_mib(root):
    """Resident memory of the whole tree in MiB (shared pages counted in each process, so
    an upper bound that is steady enough to compare before and after)."""
    return sum(resident_kib(pid) for pid in tree(root)) / 1024


def kill(pids, sig=signal.SIGKILL):
    for pid in pids:
        try:
            os.kill(pid, sig)
        except ProcessLookupError:
            pass
