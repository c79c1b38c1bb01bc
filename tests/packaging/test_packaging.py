"""The shell as it is installed: the tree `cmake --install` writes, and the Debian package
built by scripts/package-deb.sh, with the desktop's validators and lintian."""

import os
import subprocess
import tempfile
import unittest

SOURCE = os.environ["ORVANTA_SOURCE_DIR"]
BUILD = os.environ["ORVANTA_BUILD_DIR"]
DEB_BUILD = os.environ["ORVANTA_DEB_BUILD_DIR"]
DEB_FILE = os.environ["ORVANTA_DEB_FILE"]
BINARY = os.path.join(BUILD, "orvanta-desktop")
IDENTIFIER = os.environ["ORVANTA_IDENTIFIER"]
VERSION = os.environ["ORVANTA_VERSION"]
DEB_VERSION = os.environ["ORVANTA_DEB_VERSION"]


def os_release():
    fields = {}
    with open("/etc/os-release", encoding="utf-8") as f:
        for line in f:
            name, _, value = line.strip().partition("=")
            fields[name] = value.strip('"')
    return fields


def owning_package(library):
    """The package of this system that holds the library the shell links to (its name
    without the architecture)."""
    linked = [line.split("=>")[1].split()[0] for line in run("ldd", BINARY).stdout.splitlines()
              if line.strip().startswith(library) and "=>" in line]
    if not linked:
        raise AssertionError(f"{BINARY} does not link {library}")
    done = run("dpkg-query", "--search", os.path.realpath(linked[0]))
    if done.returncode != 0:
        raise AssertionError(f"no package holds {linked[0]}: {done.stderr}")
    return done.stdout.split(":")[0]


def installed_files(prefix):
    """The files of the install layout below prefix (no leading slash)."""
    return {
        f"{prefix}/bin/orvanta-desktop",
        f"{prefix}/share/applications/{IDENTIFIER}.desktop",
        f"{prefix}/share/metainfo/{IDENTIFIER}.metainfo.xml",
        f"{prefix}/share/icons/hicolor/32x32/apps/{IDENTIFIER}.png",
        f"{prefix}/share/icons/hicolor/128x128/apps/{IDENTIFIER}.png",
        f"{prefix}/share/icons/hicolor/256x256/apps/{IDENTIFIER}.png",
        f"{prefix}/share/icons/hicolor/scalable/apps/{IDENTIFIER}.svg",
        f"{prefix}/share/doc/orvanta-desktop/copyright",
        f"{prefix}/share/doc/orvanta-desktop/changelog.gz",
        f"{prefix}/share/man/man1/orvanta-desktop.1.gz",
        # the spelling dictionaries, converted from Debian's hunspell files at build time
        f"{prefix}/share/orvanta-desktop/qtwebengine_dictionaries/tr-TR.bdic",
        f"{prefix}/share/orvanta-desktop/qtwebengine_dictionaries/en-US.bdic",
    }


def files_below(root):
    found = set()
    for directory, _dirs, files in os.walk(root):
        for name in files:
            found.add(os.path.relpath(os.path.join(directory, name), root))
    return found


def run(*argv, **kwargs):
    return subprocess.run(argv, capture_output=True, text=True, **kwargs)


class InstallTreeTest(unittest.TestCase):
    def test_cmake_install_honours_prefix_and_destdir(self):
        with tempfile.TemporaryDirectory() as destdir:
            done = run("cmake", "--install", BUILD, "--prefix", "/usr/local",
                       env=dict(os.environ, DESTDIR=destdir))
            self.assertEqual(done.returncode, 0, done.stderr)
            self.assertEqual(files_below(destdir), installed_files("usr/local"))
            binary = os.path.join(destdir, "usr/local/bin/orvanta-desktop")
            self.assertTrue(os.access(binary, os.X_OK))

            desktop = os.path.join(destdir, f"usr/local/share/applications/{IDENTIFIER}.desktop")
            done = run("desktop-file-validate", desktop)
            self.assertEqual((done.returncode, done.stdout + done.stderr), (0, ""))
            with open(desktop, encoding="utf-8") as f:
                entry = dict(line.split("=", 1) for line in f.read().splitlines() if "=" in line)
            self.assertEqual(entry["Exec"], "orvanta-desktop %u")
            self.assertEqual(entry["MimeType"], "x-scheme-handler/orvanta;")
            self.assertEqual(entry["Icon"], IDENTIFIER)
            # the class of the window's WM_CLASS, which the browser tests read off the window
            self.assertEqual(entry["StartupWMClass"], IDENTIFIER)

            metainfo = os.path.join(destdir, f"usr/local/share/metainfo/{IDENTIFIER}.metainfo.xml")
            done = run("appstreamcli", "validate", "--no-net", "--pedantic", metainfo)
            self.assertEqual(done.returncode, 0, done.stdout + done.stderr)


class DebianPackageTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        done = run(os.path.join(SOURCE, "scripts", "package-deb.sh"), DEB_BUILD)
        if done.returncode != 0:
            raise RuntimeError("scripts/package-deb.sh failed:\n" + done.stderr[-4000:])
        cls.deb = done.stdout.strip().splitlines()[-1]

    def test_file_name_and_control_fields(self):
        # The package is for the release it was built on: its version and file name say so,
        # as 0.1.6~deb12 on Debian 12 and 0.1.6~deb13 on Debian 13.
        release = os_release()
        expected_version = VERSION
        if release.get("ID") == "debian" and release.get("VERSION_ID", "").isdigit():
            expected_version = f"{VERSION}~deb{release['VERSION_ID']}"
        self.assertEqual(DEB_VERSION, expected_version)
        self.assertEqual(self.deb, DEB_FILE)
        self.assertEqual(os.path.basename(self.deb), f"orvanta-desktop_{expected_version}_amd64.deb")
        fields = {}
        for name in ("Package", "Version", "Architecture", "Maintainer", "Depends", "Recommends",
                     "Description", "Section"):
            done = run("dpkg-deb", "--field", self.deb, name)
            fields[name] = done.stdout.strip()
        self.assertEqual(fields["Package"], "orvanta-desktop")
        self.assertEqual(fields["Version"], expected_version)
        self.assertEqual(fields["Architecture"], "amd64")
        self.assertRegex(fields["Maintainer"], r"^.+ <[^@ ]+@[^@ ]+>$")
        self.assertTrue(fields["Description"])
        # computed from the binary's libraries, plus the engine's helper process: the library
        # packages of this release (libicu72 and libqt6core6 on Debian 12, libicu76 and
        # libqt6core6t64 on Debian 13), as this system's package database names them
        depends = {d.strip().split(" ")[0] for d in fields["Depends"].split(",")}
        owners = {owning_package(library) for library in ("libQt6Core.so.6", "libicuuc.so", "libglib-2.0.so.0")}
        for package in ("libc6", "libqt6webenginecore6", "libqt6webenginewidgets6",
                        "libqt6webenginecore6-bin", *owners):
            self.assertIn(package, depends)
        # Qt's own Wayland platform, for a window native to a Wayland session, and Qt's own
        # texts in the user's language
        self.assertEqual(fields["Recommends"], "qt6-wayland, qt6-translations-l10n")

    def test_contents_are_the_install_layout_below_usr(self):
        done = run("dpkg-deb", "--contents", self.deb)
        self.assertEqual(done.returncode, 0, done.stderr)
        files = set()
        for line in done.stdout.splitlines():
            if line.startswith("-"):
                files.add(line.split()[-1].lstrip("./"))
        self.assertEqual(files, installed_files("usr"))

    def test_lintian_finds_no_errors_or_warnings(self):
        done = run("lintian", "--no-tag-display-limit", self.deb)
        # neither errors nor warnings, on either release
        tags = [line for line in done.stdout.splitlines() if line[:2] in ("E:", "W:")]
        self.assertEqual(tags, [], done.stdout)

    @unittest.skipUnless(os.environ.get("CI") == "true" and (os.geteuid() == 0 or run("sudo", "-n", "true").returncode == 0),
                         "installs into the system: only on a CI machine (CI=true), as root or through sudo")
    def test_the_readmes_install_and_remove_on_this_system(self):
        # The README's two commands, as a user types them on a fresh machine: apt fetches
        # what the package depends on, the desktop learns the orvanta: scheme.
        self.assertNotEqual(run("dpkg-query", "-W", "-f=${Status}", "orvanta-desktop").stdout,
                            "install ok installed", "the package is installed already; remove it first")
        root = [] if os.geteuid() == 0 else ["sudo", "-n", "DEBIAN_FRONTEND=noninteractive"]
        self.addCleanup(run, *root, "apt-get", "purge", "-y", "orvanta-desktop")
        env = dict(os.environ, DEBIAN_FRONTEND="noninteractive")
        done = run(*root, "apt", "install", "-y", "./" + os.path.relpath(self.deb), env=env)
        self.assertEqual(done.returncode, 0, done.stdout[-3000:] + done.stderr[-3000:])
        self.assertEqual(run("dpkg-query", "-W", "-f=${Status}", "orvanta-desktop").stdout, "install ok installed")
        for path in installed_files("/usr"):
            self.assertTrue(os.path.isfile(path), path)
        missing = [line for line in run("ldd", "/usr/bin/orvanta-desktop").stdout.splitlines() if "not found" in line]
        self.assertEqual(missing, [], "libraries the package's dependencies did not bring")
        with open("/usr/share/applications/mimeinfo.cache", encoding="utf-8") as cache:
            self.assertIn(f"x-scheme-handler/orvanta={IDENTIFIER}.desktop;", cache.read().splitlines())

        done = run(*root, "apt", "remove", "-y", "orvanta-desktop", env=env)
        self.assertEqual(done.returncode, 0, done.stderr[-3000:])
        self.assertEqual([path for path in installed_files("/usr") if os.path.exists(path)], [])
        with open("/usr/share/applications/mimeinfo.cache", encoding="utf-8") as cache:
            self.assertNotIn("x-scheme-handler/orvanta", cache.read())
