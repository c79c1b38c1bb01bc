"""Runs the shell in front of the stand-in application, for people: on the current X
display (or an own Xvfb when there is none), with the recording default handler in place
of the browser, mail program and file manager.

    python3 -m harness.demo [--playground | --offline] [--screenshot FILE [--menu NAME | --download]] [--xvfb]
                            [--binary PATH]
"""

import argparse
import json
import os
import signal
import sys
import time

from . import config
from .fixture import ShellFixture

# How long --offline keeps the network down before letting the application through.
OFFLINE_SECONDS = 20
# Left to right, as the shell's menu bar shows them.
MENUS = ("Orvanta", "File", "Edit", "View", "Help")

# The page API playground, reached through a deep link as a user's click on one would.
PLAYGROUND_LINK = "orvanta://playground"
# Buttons pressed before a screenshot of the playground, so that it shows answers, an
# error of each kind and events; nothing that asks the user or leaves the page.
PLAYGROUND_PRESSES = ("app-info", "open-opener-in", "open-opener-out", "open-shell-out",
                      "events-listen", "events-emit", "menu-bar", "tray-add", "image-make", "image-wrong",
                      "path-operations", "path-folders")


def main(argv=None):
    parser = argparse.ArgumentParser(prog="demo.sh", description=__doc__.splitlines()[0])
    parser.add_argument("--screenshot", metavar="FILE",
                        help="take a screenshot once the page has loaded, then end")
    parser.add_argument("--menu", choices=MENUS, help="with --screenshot: open this menu first")
    parser.add_argument("--download", action="store_true",
                        help="with --screenshot: take it while a slow download runs")
    parser.add_argument("--playground", action="store_true",
                        help="open the page API playground (with --screenshot: after a few of its buttons)")
    parser.add_argument("--offline", action="store_true",
                        help="start with the network down; it comes back after %d s (with "
                             "--screenshot: take it of the shell's offline page)" % OFFLINE_SECONDS)
    parser.add_argument("--xvfb", action="store_true", help="use an own Xvfb even with $DISPLAY set")
    parser.add_argument("--binary", default=config.binary(), help="the shell binary")
    parser.add_argument("--site", default=config.site_dir(), help="the stand-in site folder")
    parser.add_argument("args", nargs="*", help="argument for the shell (a deep link)")
    options = parser.parse_args(argv)
    if (options.menu or options.download) and not options.screenshot:
        parser.error("--menu and --download need --screenshot")
    if options.playground and options.args:
        parser.error("--playground opens its own deep link; give no other")
    if options.playground and (options.menu or options.download):
        parser.error("--playground shows its own page; --menu and --download are for the start page")
    if options.offline and (options.menu or options.download):
        parser.error("--offline takes no --menu or --download")
    if options.offline and options.playground:
        parser.error("--offline and --playground show different pages; give one")
    if not os.access(options.binary, os.X_OK):
        parser.error(f"no shell binary at {options.binary}")
    if options.playground:
        options.args = [PLAYGROUND_LINK]

    display = None if options.xvfb else os.environ.get("DISPLAY")
    # SIGTERM ends the demo like Ctrl+C: through the clean-up below
    signal.signal(signal.SIGTERM, _interrupt)
    fx = ShellFixture(binary=options.binary, site_dir=options.site, display=display)
    try:
        fx.start()
        where = display or f"{fx.x.name} (Xvfb)"
        print(f"Stand-in application on https://127.0.0.1:{fx.server.port} behind the proxy "
              f"127.0.0.1:{fx.proxy.port}; the shell shows on display {where}.", flush=True)
        if options.offline:
            # every tunnel refused: the engine's requests fail as on a network that is down
            fx.proxy.refusing = True
        shell = fx.launch(*options.args)
        if options.offline:
            return run_offline(fx, shell, options)
        if fx.wait_for_report("load", timeout=60) is None:
            print("The start page did not load; the shell's standard error follows.", file=sys.stderr)
            print(shell.stderr_text()[-4000:], file=sys.stderr)
            return 1
        if options.screenshot:
            return take_screenshot(fx, options)
        print("Close the shell's window to end the demo (or press Ctrl+C).", flush=True)
        while shell.running():
            time.sleep(0.2)
        print(f"The shell ended with status {shell.returncode}.")
        summarise(fx)
        return 0
    except KeyboardInterrupt:
        summarise(fx)
        return 130
    finally:
        fx.close()


def _interrupt(*_):
    raise KeyboardInterrupt


def take_screenshot(fx, options):
    # a deep link loads a second page after the start page: wait for the loads to settle,
    # then a little more, since the load report comes before the first paint
    deadline = time.monotonic() + 15
    while time.monotonic() < deadline:
        mark = fx.mark()
        if fx.wait_for_report("load", timeout=1.5, after=mark) is None:
            break
    time.sleep(1.0)
    if options.menu:
        fx.open_menu(MENUS.index(options.menu))
        time.sleep(1.0)
    if options.playground:
        press_playground_buttons(fx)
    if options.download:
        # the stand-in server sends it slowly (harness/server.py, /__trickle)
        fx.run_js("""
            const link = document.createElement('a');
            link.href = '/__trickle?name=proje-raporu.pdf&size=4200000&seconds=10';
            link.download = '';
            link.click();
            return 'started';""")
        time.sleep(4.0)
    return screenshot_and_close(fx, options.screenshot)


def screenshot_and_close(fx, screenshot):
    path = os.path.abspath(screenshot)
    fx.screenshot(path, whole_screen=False)
    print(f"Screenshot: {path}")
    fx.close_window()
    try:
        fx.wait_exit(20)
    except TimeoutError:
        pass
    return 0


def press_playground_buttons(fx):
    # one after the other, each once the calls of the one before have answered
    fx.run_js(f"""return (async () => {{
        const settled = () => [...document.querySelectorAll('.log')].every(log =>
            log.querySelectorAll('.call').length === log.querySelectorAll('.answer, .error').length);
        for (const id of {json.dumps(PLAYGROUND_PRESSES)}) {{
            document.getElementById(id).click();
            for (let i = 0; i < 50 && (i < 2 || !settled()); i++) await new Promise(r => setTimeout(r, 100));
        }}
        return 'pressed';
    }})();""", timeout=60)
    time.sleep(1.0)


def run_offline(fx, shell, options):
    deadline = time.monotonic() + 30
    while not fx.proxy.refused() and time.monotonic() < deadline:
        time.sleep(0.2)
    # the shell's page replaces the engine's once the load has failed
    time.sleep(3.0)
    if options.screenshot:
        return screenshot_and_close(fx, options.screenshot)
    print(f"The network is down for {OFFLINE_SECONDS} s; then the shell loads the application "
          "by itself.", flush=True)
    time.sleep(OFFLINE_SECONDS)
    fx.proxy.refusing = False
    print("The network is back.", flush=True)
    print("Close the shell's window to end the demo (or press Ctrl+C).", flush=True)
    while shell.running():
        time.sleep(0.2)
    summarise(fx)
    return 0


def summarise(fx):
    opens = fx.recorded_opens()
    print("Handed to the default handler (browser, mail, phone, WhatsApp, folders):")
    print("\n".join("  " + o for o in opens) if opens else "  nothing")
    reveals = fx.recorded_reveals()
    print("Shown in the file manager:")
    print("\n".join("  " + " ".join(r["uris"]) for r in reveals) if reveals else "  nothing")
    downloads = fx.desktop.downloaded_files()
    if downloads:
        print(f"Downloaded into {fx.desktop.downloads}: " + ", ".join(downloads))
    lines = fx.shell.diagnostic_lines() if fx.shell else []
    if lines:
        print("The shell's diagnostics:")
        print("\n".join("  " + line for line in lines))


if __name__ == "__main__":
    sys.exit(main())
