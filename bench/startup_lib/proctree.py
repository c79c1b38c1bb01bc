"""Memory of a whole process tree and the machine's load, read from /proc."""

import os

_TICKS = os.sysconf("SC_CLK_TCK")

# smaps_rollup fields summed over the tree, in kB as the kernel gives them.
ROLLUP_FIELDS = ("Rss", "Pss", "Private_Clean", "Private_Dirty", "Swap")


def _all_processes():
    """{pid: (ppid, sid)} for every process we can read."""
    table = {}
    for name in os.listdir("/proc"):
        if not name.isdigit():
            continue
        try:
            with open(f"/proc/{name}/stat", "rb") as f:
                stat = f.read().decode("utf-8", "replace")
        except OSError:
            continue
        # the command name is in parentheses and may itself hold blanks or parentheses
        fields = stat[stat.rfind(")") + 2:].split()
        table[int(name)] = (int(fields[1]), int(fields[3]))
    return table


def tree_pids(root):
    """The root process and every descendant. The engine's helpers are children of its
    zygote, and a helper could in principle be reparented to init; the programs run in a
    session of their own (the root's pid is the session id), so the session's members are
    taken too."""
    table = _all_processes()
    children = {}
    for pid, (ppid, _) in table.items():
        children.setdefault(ppid, []).append(pid)
    found = {root} if root in table else set()
    stack = [root]
    while stack:
        for child in children.get(stack.pop(), ()):
            if child not in found:
                found.add(child)
                stack.append(child)
    found.update(pid for pid, (_, sid) in table.items() if sid == root)
    return sorted(found)


def _rollup(pid):
    values = dict.fromkeys(ROLLUP_FIELDS, 0)
    with open(f"/proc/{pid}/smaps_rollup", encoding="ascii", errors="replace") as f:
        for line in f:
            name, _, rest = line.partition(":")
            if name in values:
                values[name] = int(rest.split()[0])
    return values


def _command(pid):
    try:
        with open(f"/proc/{pid}/cmdline", "rb") as f:
            argv = f.read().split(b"\0")
    except OSError:
        return "?"
    name = os.path.basename(argv[0].decode("utf-8", "replace")) if argv and argv[0] else "?"
    role = next((a.decode() for a in argv if a.startswith(b"--type=")), "")
    return f"{name} {role}".strip()


def tree_memory(root):
    """Sums of the smaps_rollup fields (kB) over the tree, and one entry per process.
    Raises LookupError when the root is gone."""
    total = dict.fromkeys(ROLLUP_FIELDS, 0)
    processes = []
    for pid in tree_pids(root):
        try:
            values = _rollup(pid)
        except (FileNotFoundError, ProcessLookupError):
            continue  # ended between the listing and the read
        for name in ROLLUP_FIELDS:
            total[name] += values[name]
        processes.append({"pid": pid, "command": _command(pid), "pss_kb": values["Pss"],
                          "rss_kb": values["Rss"]})
    if not any(p["pid"] == root for p in processes):
        raise LookupError(f"process {root} has ended")
    return {"total_kb": total, "processes": processes}


class CpuLoad:
    """How busy the machine's CPUs were between two readings of /proc/stat, and how much
    of that was not this process and the children it has waited for (the programs under
    test, their helpers, Xvfb): the other users of a shared machine."""

    def __init__(self):
        self._start = self._read()
        self._own_start = self._own()

    @staticmethod
    def _read():
        with open("/proc/stat") as f:
            values = [int(v) for v in f.readline().split()[1:]]
        idle = values[3] + (values[4] if len(values) > 4 else 0)  # idle + iowait
        return sum(values), idle

    @staticmethod
    def _own():
        t = os.times()
        return t.user + t.system + t.children_user + t.children_system

    def busy_fraction(self):
        total, idle = self._read()
        d_total = total - self._start[0]
        return (1.0 - (idle - self._start[1]) / d_total) if d_total > 0 else 0.0

    def others_fraction(self):
        """Share of all CPU time that went to other processes; call after the children
        have been waited for."""
        total, idle = self._read()
        d_total = (total - self._start[0]) / _TICKS
        busy = d_total - (idle - self._start[1]) / _TICKS
        own = self._own() - self._own_start
        return max(0.0, (busy - own) / d_total) if d_total > 0 else 0.0


def load_average():
    return os.getloadavg()


_PAGE = os.sysconf("SC_PAGE_SIZE")
_PFN_MASK = (1 << 55) - 1
_PRESENT = 1 << 63


def _resident_ranges(pid):
    """(start, end) of the mappings of pid that have resident pages, from smaps."""
    ranges = []
    current = None
    with open(f"/proc/{pid}/smaps", encoding="ascii", errors="replace") as f:
        for line in f:
            head = line.split(None, 1)[0]
            if "-" in head and not head.endswith(":"):
                start, end = head.split("-")
                current = (int(start, 16), int(end, 16))
            elif head == "Rss:" and current is not None and int(line.split()[1]) > 0:
                ranges.append(current)
    return ranges


def tree_unique_kb(pids):
    """Resident memory of the tree with every physical page counted once, however many of
    the tree's processes map it, and whatever other processes on the machine share it.
    PSS shares a library's pages with every process on the machine that maps it, so it
    drops when someone else runs the same engine; this figure does not. Needs root (the
    kernel hides page frame numbers from others); None without it."""
    if os.geteuid() != 0:
        return None
    from array import array
    frames = set()
    for pid in pids:
        try:
            ranges = _resident_ranges(pid)
            with open(f"/proc/{pid}/pagemap", "rb", buffering=0) as pagemap:
                for start, end in ranges:
                    pagemap.seek(start // _PAGE * 8)
                    entries = array("Q")
                    entries.frombytes(pagemap.read((end - start) // _PAGE * 8))
                    frames.update(e & _PFN_MASK for e in entries if e & _PRESENT)
        except (FileNotFoundError, ProcessLookupError):
            continue
    frames.discard(0)
    return len(frames) * _PAGE // 1024



def tree_cpu_ms(root):
    """CPU time (user + system) the tree's live processes have used so far, in ms; the
    clock-tick resolution (usually 10 ms) per process."""
    total = 0
    for pid in tree_pids(root):
        try:
            with open(f"/proc/{pid}/stat", "rb") as f:
                stat = f.read().decode("utf-8", "replace")
        except OSError:
            continue
        fields = stat[stat.rfind(")") + 2:].split()
        total += int(fields[11]) + int(fields[12])  # utime, stime
    return total * 1000.0 / _TICKS
