"""A throw-away user account for the shell: HOME, the XDG folders, and a recording program
registered (desktop file + mimeapps.list) as the default handler that GIO launches for
web addresses, mail, telephone, WhatsApp and folders."""

import os
import stat

HANDLED_TYPES = (
    "x-scheme-handler/https",
    "x-scheme-handler/http",
    "x-scheme-handler/mailto",
    "x-scheme-handler/tel",
    "x-scheme-handler/whatsapp",
    "inode/directory",
)

DESKTOP_ID = "orvanta-recorder.desktop"

_RECORDER = """#!/bin/sh
# Stand-in for the user's browser, mail program, dialer and file manager: it only notes
# what it was asked to open, one argument a line, in a single append.
out=""
for a in "$@"; do out="$out$a
"; done
printf '%s' "$out" >> '{log}'
# and the desktop's activation tokens it inherited, one line a start
printf '%s\n' "XDG_ACTIVATION_TOKEN=${XDG_ACTIVATION_TOKEN-(unset)} DESKTOP_STARTUP_ID=${DESKTOP_STARTUP_ID-(unset)}" >> '{tokens}'
"""


class DesktopEnv:
    """root is a folder that is kept for as long as the caller wants: start the shell twice
    with the same DesktopEnv and its web storage is still there."""

    def __init__(self, root, unhandled=(), broken_handler=False):
        self.root = os.path.abspath(root)
        self.home = os.path.join(self.root, "home")
        self.data_home = os.path.join(self.root, "data")
        self.config_home = os.path.join(self.root, "config")
        self.cache_home = os.path.join(self.root, "cache")
        self.runtime_dir = os.path.join(self.root, "runtime")
        self.data_dirs = os.path.join(self.root, "system-data")
        self.downloads = os.path.join(self.home, "Downloads")
        self.bin_dir = os.path.join(self.root, "bin")
        self.open_log = os.path.join(self.root, "opened.log")
        self.token_log = os.path.join(self.root, "opened-tokens.log")
        self.recorder = os.path.join(self.bin_dir, "record-open")
        self.unhandled = set(unhandled)
        self.broken_handler = broken_handler
        self._write()

    def _write(self):
        for d in (self.home, self.data_home, self.config_home, self.cache_home,
                  self.data_dirs, self.downloads, self.bin_dir,
                  os.path.join(self.data_home, "applications")):
            os.makedirs(d, exist_ok=True)
        os.makedirs(self.runtime_dir, mode=0o700, exist_ok=True)
        os.chmod(self.runtime_dir, 0o700)
        # GIO and Qt find the MIME database and GSettings schemas through XDG_DATA_DIRS; the
        # system's applications are left out so that no real handler can answer instead.
        for sub in ("mime", "glib-2.0"):
            link = os.path.join(self.data_dirs, sub)
            if os.path.isdir("/usr/share/" + sub) and not os.path.lexists(link):
                os.symlink("/usr/share/" + sub, link)

        with open(self.recorder, "w") as f:
            f.write(_RECORDER.replace("{log}", self.open_log.replace("'", "'\\''"))
                    .replace("{tokens}", self.token_log.replace("'", "'\\''")))
        os.chmod(self.recorder, os.stat(self.recorder).st_mode | stat.S_IXUSR | stat.S_IXGRP | stat.S_IXOTH)
        open(self.open_log, "a").close()

        types = [t for t in HANDLED_TYPES if self._scheme(t) not in self.unhandled
                 and "all" not in self.unhandled]
        program = (os.path.join(self.bin_dir, "no-such-program") if self.broken_handler
                   else self.recorder)
        with open(os.path.join(self.data_home, "applications", DESKTOP_ID), "w") as f:
            f.write("[Desktop Entry]\nType=Application\nName=Orvanta test recorder\n"
                    f"Exec={program} %u\nNoDisplay=true\nTerminal=false\n"
                    f"MimeType={';'.join(types)};\n")
        with open(os.path.join(self.config_home, "mimeapps.list"), "w") as f:
            for section in ("Default Applications", "Added Associations"):
                f.write(f"[{section}]\n")
                for t in types:
                    f.write(f"{t}={DESKTOP_ID};\n")
        with open(os.path.join(self.config_home, "user-dirs.dirs"), "w") as f:
            f.write('XDG_DOWNLOAD_DIR="$HOME/Downloads"\n')

    @staticmethod
    def _scheme(mime_type):
        if mime_type.startswith("x-scheme-handler/"):
            return mime_type[len("x-scheme-handler/"):]
        return mime_type  # inode/directory

    def env(self):
        return {
            "HOME": self.home,
            "XDG_DATA_HOME": self.data_home,
            "XDG_CONFIG_HOME": self.config_home,
            "XDG_CACHE_HOME": self.cache_home,
            "XDG_RUNTIME_DIR": self.runtime_dir,
            "XDG_DATA_DIRS": self.data_dirs,
            "XDG_CONFIG_DIRS": os.path.join(self.root, "system-config"),
            # no gvfs daemons: GIO's local implementation is all the shell needs
            "GIO_USE_VFS": "local",
            "GIO_USE_VOLUME_MONITOR": "unix",
        }

    def recorded_opens(self):
        with open(self.open_log, encoding="utf-8", errors="replace") as f:
            return [line for line in f.read().split("\n") if line]

    def recorded_activation_tokens(self):
        """Per start of the recording program: the activation variables it inherited."""
        if not os.path.exists(self.token_log):
            return []
        with open(self.token_log, encoding="utf-8", errors="replace") as f:
            return [line for line in f.read().split("\n") if line]

    def storage_dir(self, identifier="app.orvanta.desktop"):
        return os.path.join(self.data_home, identifier)

    def downloaded_files(self):
        return sorted(os.listdir(self.downloads))
