"""Where things are. CMake sets these variables for ctest; the defaults fit a checkout with
the shell built in build/."""

import os
import sys

_HERE = os.path.dirname(os.path.abspath(__file__))
BROWSER_DIR = os.path.dirname(_HERE)
REPO_ROOT = os.path.dirname(os.path.dirname(BROWSER_DIR))


def binary():
    return os.environ.get("ORVANTA_DESKTOP_BIN") or os.path.join(REPO_ROOT, "build", "orvanta-desktop")


def site_dir():
    return os.environ.get("ORVANTA_BROWSER_SITE") or os.path.join(BROWSER_DIR, "site")


def python():
    return os.environ.get("ORVANTA_PYTHON") or sys.executable


def app_host():
    return os.environ.get("ORVANTA_APP_HOST") or "app.orvanta.com"


def timeout_scale():
    """Slower machines (or a sanitizer build) stretch every wait by this factor."""
    try:
        return max(1.0, float(os.environ.get("ORVANTA_BROWSER_TIMEOUT_SCALE") or 1))
    except ValueError:
        return 1.0


def run_cap():
    """Seconds one test class may run before the process is stopped with a traceback."""
    try:
        return float(os.environ.get("ORVANTA_BROWSER_RUN_CAP") or 600)
    except ValueError:
        return 600.0


def artifacts_dir():
    # The same folder whether ctest or a person runs the tests (ctest names it).
    return os.environ.get("ORVANTA_BROWSER_ARTIFACTS") or os.path.join(REPO_ROOT, "build", "browser-artifacts")


def wayland():
    """Run the shell on Qt's Wayland platform under a headless weston instead of Xvfb
    (ORVANTA_BROWSER_WAYLAND=1): the ctest entries browser.wayland.<module> set it."""
    return os.environ.get("ORVANTA_BROWSER_WAYLAND") == "1"
