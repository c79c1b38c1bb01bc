"""An ordinary (non-root) user account to run the shell as, for the tests that must see the
engine's sandbox at work: as root, Chromium starts only with its sandbox switched off.

Run as root, the harness creates the account (and removes it again when it made it) and
starts the shell through setpriv, which changes the user and then executes the shell in the
same process, so the pid the harness holds is the shell's. Run as an ordinary user, that
user is the one."""

import os
import pwd
import shutil
import subprocess
import tempfile

NAME = "orvanta-sandbox"


class Unavailable(Exception):
    """The machine cannot give an ordinary user what the test needs; the text says why."""


class OrdinaryUser:
    def __init__(self, name, uid, gid, created=False):
        self.name, self.uid, self.gid, self.created = name, uid, gid, created
        self._copies = []

    def wrap(self, argv):
        """argv run as this user."""
        if os.geteuid() == self.uid:
            return list(argv)
        # --pdeathsig: the change of user clears the parent-death signal the harness sets
        return ["setpriv", f"--reuid={self.uid}", f"--regid={self.gid}", "--clear-groups",
                "--pdeathsig=SIGKILL", "--", *argv]

    def run(self, argv, timeout=30):
        return subprocess.run(self.wrap(argv), stdin=subprocess.DEVNULL, capture_output=True,
                              text=True, timeout=timeout)

    def give(self, path):
        """Makes path (a folder tree the harness made) the user's own."""
        if os.geteuid() == self.uid:
            return
        for folder, dirs, files in os.walk(path):
            for name in [folder] + [os.path.join(folder, n) for n in dirs + files]:
                os.lchown(name, self.uid, self.gid)

    def executable(self, binary):
        """binary, or a copy of it the user can run when the user cannot reach it where it is
        (a build folder under a private home, say)."""
        if self.run(["test", "-x", binary]).returncode == 0:
            return binary
        folder = tempfile.mkdtemp(prefix="orvanta-shell-")
        os.chmod(folder, 0o755)
        copy = os.path.join(folder, os.path.basename(binary))
        shutil.copy2(binary, copy)
        os.chmod(copy, 0o755)
        self._copies.append(folder)
        return copy

    def close(self):
        for folder in self._copies:
            shutil.rmtree(folder, ignore_errors=True)
        if self.created:
            subprocess.run(["userdel", self.name], capture_output=True)


def _find_tool(name):
    path = shutil.which(name) or shutil.which(name, path="/usr/sbin:/sbin:/usr/bin:/bin")
    if not path:
        raise Unavailable(f"{name} is not installed")
    return path


def ordinary_user():
    """The user the shell is to run as (an OrdinaryUser to close() when done); raises
    Unavailable with the reason when there is none, or when it cannot have the engine's
    sandbox."""
    if os.geteuid() != 0:
        entry = pwd.getpwuid(os.geteuid())
        user = OrdinaryUser(entry.pw_name, entry.pw_uid, entry.pw_gid)
    else:
        _find_tool("setpriv")
        created = False
        try:
            entry = pwd.getpwnam(NAME)
        except KeyError:
            useradd = _find_tool("useradd")
            made = subprocess.run([useradd, "--system", "--user-group", "--no-create-home",
                                   "--home-dir", "/nonexistent", "--shell", "/usr/sbin/nologin", NAME],
                                  capture_output=True, text=True)
            if made.returncode != 0:
                raise Unavailable(f"useradd could not create {NAME}: {made.stderr.strip()}")
            entry = pwd.getpwnam(NAME)
            created = True
        user = OrdinaryUser(NAME, entry.pw_uid, entry.pw_gid, created)
    # What the engine's Linux sandbox needs from the kernel, tried as that user: new user,
    # PID and network namespaces (without them, or a set-uid helper, which Qt WebEngine does
    # not have, the engine refuses to start sandboxed).
    try:
        probe = user.run(["unshare", "--user", "--pid", "--net", "--fork", "true"])
    except FileNotFoundError:
        user.close()
        raise Unavailable("unshare (util-linux) is not installed") from None
    if probe.returncode != 0:
        user.close()
        raise Unavailable("an ordinary user cannot create user, PID and network namespaces here "
                          f"(unshare: {probe.stderr.strip() or probe.returncode}); the engine's "
                          "sandbox needs them")
    return user
