"""One shell per user account. A second start while a shell runs hands its deep link to that
shell over a local channel private to the user and ends: the running shell's window goes to
the route and comes to the front. A hostile local client changes nothing. Only when the
running shell does not answer (stopped, hanging) does the second start run on its own, and
then, since the engine serves a storage folder to one process only, on a copy of it taken at
its start: it shows the application logged in, with what the folder held, keeps what it
stores while it runs, and drops its copy when it ends. Whichever of them ends first, the
folder holds what the first stored, intact, for the next start."""

import json
import os
import select
import signal
import socket
import stat
import threading
import time
import unittest

from harness import ShellProcess, ShellTestCase, scaled
from harness.events import wait_until

APP = "app.orvanta.com"
STORAGE = f"https://{APP}/storage"
IN_USE = "Web depolama klasoru baska bir kabukta acik: "
DROPPED = "Ikinci baslatmadan gelen mesaj birakildi: "


class SecondStartTestCase(ShellTestCase):
    def setUp(self):
        super().setUp()
        # each shell's temporary folders, to see the copy come and go
        self.tmp_of = {}

    def temp_env(self, name):
        folder = os.path.join(self.fx.tmp, f"tmp-{name}")
        os.makedirs(folder)
        self.tmp_of[name] = folder
        return {"TMPDIR": folder}

    def start_second(self, name, *args, env=None):
        """A second shell next to the fixture's own, with the same user account."""
        run_dir = os.path.join(self.fx.tmp, f"second{len(self.fx.runs)}")
        os.makedirs(run_dir)
        shell = ShellProcess([self.fx.binary, *args], self.fx.shell_env({**self.temp_env(name), **(env or {})}),
                             run_dir)
        self.fx.runs.append(shell)  # ended with the fixture, whatever happens
        return shell

    def windows_of(self, shell):
        return [wid for wid in self.fx.x.find_windows("Orvanta") if self.fx.x.window_pid(wid) == shell.pid]

    def wait_storage(self, page, after=0):
        report = self.fx.wait_for_report("storage", timeout=scaled(60), after=after, where=lambda r: r["page"] == page)
        self.assertIsNotNone(report, f"no storage report from {page}")
        return report

    def close(self, shell):
        windows = self.windows_of(shell)
        self.assertEqual(len(windows), 1, f"shell {shell.pid} has windows {windows}")
        self.fx.x.close_window(windows[0])
        self.assertEqual(shell.wait_exit(scaled(20)), 0)

    def store(self, value, env=None):
        """A shell alone on the folder stores value, reads it back and ends."""
        self.fx.launch(f"orvanta://storage?set={value}&verify=1", env=env)
        self.wait_storage(f"{STORAGE}?stored={value}")
        self.fx.close_window()
        self.assertEqual(self.fx.wait_exit(), 0)



class SharedProfileTest(SecondStartTestCase):
    def test_both_orders(self):
        for first_to_end in ("first", "second"):
            with self.subTest(first_to_end=first_to_end):
                earlier, mine, theirs = (f"{who}-{first_to_end}" for who in ("earlier", "first", "second"))
                self.store(earlier)

                first = self.fx.launch(f"orvanta://storage?set={mine}&verify=1", env=self.temp_env(f"first-{first_to_end}"))
                got_first = self.wait_storage(f"{STORAGE}?stored={mine}")
                # A first shell that does not answer (stopped): the second start waits for it a
                # moment, then runs on its own.
                os.kill(first.pid, signal.SIGSTOP)
                mark = self.fx.mark()
                started = time.monotonic()
                second = self.start_second(first_to_end, f"orvanta://storage?set={theirs}&verify=1")
                self.assertTrue(wait_until(lambda: self.windows_of(second), scaled(30)), "the second shell has no window")
                waited = time.monotonic() - started
                os.kill(first.pid, signal.SIGCONT)
                self.assertLess(waited, scaled(10), "the second start waited too long for the stopped shell")
                found_second = self.wait_storage(f"{STORAGE}?set={theirs}&verify=1", after=mark)
                got_second = self.wait_storage(f"{STORAGE}?stored={theirs}", after=mark)
                self.assertTrue(wait_until(lambda: self.windows_of(second), scaled(30)), "the second shell has no window")
                self.assertTrue(first.running() and second.running())
                self.assertEqual(len(self.fx.x.find_windows("Orvanta")), 2)
                print(f"\n{self.id()} [{first_to_end} ends first]: second found {found_second['cookie']!r} "
                      f"{found_second['local']!r}")

                # The second starts with what the folder held (the earlier run's, or the
                # first's where the engine had written them already): logged in.
                self.assertIn(found_second["local"], (earlier, mine))
                self.assertRegex(found_second["cookie"], rf"ov_server=({earlier}|{mine})")
                # each keeps what it stored, in its cookies and its local storage
                for got, value in ((got_first, mine), (got_second, theirs)):
                    self.assertIn(f"ov_cookie={value}", got["cookie"])
                    self.assertIn(f"ov_server={value}", got["cookie"])
                    self.assertEqual(got["local"], value)
                # the second says once that it works on a copy; the first, running again, read
                # the hand-over too late and did not act on it, and says so
                self.assertEqual([line.startswith(IN_USE) for line in second.diagnostic_lines()], [True],
                                 second.diagnostic_lines())
                self.assertTrue(wait_until(lambda: first.diagnostic_lines(), scaled(10)))
                self.assertEqual([line.startswith(DROPPED) and "after the second start had stopped waiting" in line
                                  for line in first.diagnostic_lines()], [True], first.diagnostic_lines())
                copies = os.listdir(self.tmp_of[first_to_end])
                self.assertEqual(len(copies), 1, copies)
                self.assertTrue(copies[0].startswith("app.orvanta.desktop-"), copies)
                # it holds the user's cookies: no one else may look in
                copy_mode = stat.S_IMODE(os.stat(os.path.join(self.tmp_of[first_to_end], copies[0])).st_mode)
                self.assertEqual(copy_mode, 0o700, oct(copy_mode))

                for shell in ((first, second) if first_to_end == "first" else (second, first)):
                    self.close(shell)
                self.assertEqual(os.listdir(self.tmp_of[first_to_end]), [], "the second's copy was left behind")

                # the next start finds the folder readable, holding what the first stored
                mark = self.fx.mark()
                self.fx.launch("orvanta://storage")
                after = self.wait_storage(STORAGE, after=mark)
                print(f"{self.id()} [{first_to_end} ends first]: next start found {after['cookie']!r} {after['local']!r}")
                self.assertEqual(after["local"], mine)
                self.assertIn(f"ov_cookie={mine}", after["cookie"])
                self.assertIn(f"ov_server={mine}", after["cookie"])
                self.assertEqual(self.fx.diagnostic_lines(), [])
                self.fx.close_window()
                self.assertEqual(self.fx.wait_exit(), 0)


class HandOverTest(SecondStartTestCase):
    fixture_options = {"window_manager": True}

    def channel(self):
        return os.path.join(self.fx.desktop.runtime_dir, "app.orvanta.desktop.handover")

    def start_first(self):
        self.fx.launch()
        self.assertIsNotNone(self.fx.wait_for_report("load"), "the start page did not load")
        return self.fx.window_id()

    def put_something_else_in_front(self, shell_window):
        other = self.fx.x.map_window("Something else")
        self.assertTrue(wait_until(lambda: self.fx.x.active_window() == other, scaled(10)),
                        "the other window did not become active")
        self.assertNotEqual(self.fx.x.active_window(), shell_window)

    def test_a_second_start_hands_its_link_over_and_ends(self):
        window = self.start_first()
        channel_mode = stat.S_IMODE(os.stat(self.channel()).st_mode)
        self.assertEqual(channel_mode & 0o077, 0, oct(channel_mode))
        for args, route in ((("orvanta://projeler/42?tab=notes",), "/projeler/42?tab=notes"), ((), None)):
            with self.subTest(args=args):
                self.put_something_else_in_front(window)
                mark = self.fx.mark()
                second = self.start_second(f"handover-{len(args)}", *args)
                self.assertEqual(second.wait_exit(scaled(20)), 0)
                self.assertEqual(self.windows_of(second), [])
                self.assertEqual(second.diagnostic_lines(), [])
                if route:
                    load = self.fx.wait_for_report("load", after=mark, where=lambda r: r["page"] == f"https://{APP}{route}")
                    self.assertIsNotNone(load, "the running shell did not go to the route")
                else:
                    time.sleep(scaled(1))
                    self.assertEqual(self.fx.reports("load", after=mark), [], "a plain start moved the window")
                self.assertTrue(wait_until(lambda: self.fx.x.active_window() == window, scaled(10)),
                                "the running shell's window did not come to the front")
                self.assertTrue(self.fx.shell.running())
                self.assertEqual(self.fx.x.find_windows("Orvanta"), [window], "one window, one shell")
        self.assertEqual(self.fx.diagnostic_lines(), [])

    def test_a_killed_shell_leaves_nothing_in_the_way(self):
        self.start_first()
        os.kill(self.fx.shell.pid, signal.SIGKILL)
        self.fx.wait_exit()
        self.assertTrue(os.path.exists(self.channel()), "the killed shell's socket is still there")
        # the next start holds the folder and serves the channel again
        window = self.start_first()
        self.assertEqual(self.fx.diagnostic_lines(), [])
        mark = self.fx.mark()
        second = self.start_second("after-kill", "orvanta://projeler/7")
        self.assertEqual(second.wait_exit(scaled(20)), 0)
        self.assertIsNotNone(self.fx.wait_for_report("load", after=mark,
                                                     where=lambda r: r["page"] == f"https://{APP}/projeler/7"))
        self.assertEqual(self.fx.x.find_windows("Orvanta"), [window])

    def test_hostile_local_clients_change_nothing(self):
        self.start_first()
        mark = self.fx.mark()

        def send(payload, wait_answer=True):
            with socket.socket(socket.AF_UNIX, socket.SOCK_STREAM) as client:
                client.settimeout(scaled(5))
                client.connect(self.channel())
                try:
                    client.sendall(payload)
                    return client.recv(64) if wait_answer else b""
                except (BrokenPipeError, ConnectionResetError, socket.timeout):
                    return b"(closed)"

        far = int(time.time() * 1000) + 60000
        answers = [
            send(b"orvanta://projeler/666\n"),
            send(b"x" * (1 << 20)),
            send(json.dumps({"link": "orvanta://projeler/667", "activation_token": "t", "deadline_ms": far,
                             "also": 1}).encode() + b"\n"),
            send(json.dumps({"link": "orvanta://projeler/668", "activation_token": "", "deadline_ms": 1}).encode()
                 + b"\n"),
            # a link of another scheme is taken and goes nowhere, like one on the command line
            send(json.dumps({"link": "https://example.org/", "activation_token": "", "deadline_ms": far}).encode()
                 + b"\n"),
        ]
        for answer in answers[:4]:
            self.assertIn(answer, (b"", b"(closed)"), "dropped without an answer")
        self.assertEqual(answers[4], b"taken\n")
        # many idle connections at once: the shell goes on answering its page and the next start
        idle = []
        for _ in range(40):
            client = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)
            try:
                client.connect(self.channel())
            except OSError:
                client.close()
                continue
            idle.append(client)
        self.addCleanup(lambda: [c.close() for c in idle])
        self.assertEqual(self.fx.run_js("return document.title"), self.fx.run_js("return document.title"))
        for client in idle:
            client.close()
        time.sleep(scaled(3))  # the shell's deadline for the idle ones has passed
        second = self.start_second("after-hostile", "orvanta://projeler/9")
        self.assertEqual(second.wait_exit(scaled(20)), 0)
        self.assertIsNotNone(self.fx.wait_for_report("load", after=mark,
                                                     where=lambda r: r["page"] == f"https://{APP}/projeler/9"))
        pages = [r["page"] for r in self.fx.reports("load", after=mark)]
        self.assertEqual(pages, [f"https://{APP}/projeler/9"], "only the real hand-over moved the window")
        self.assertEqual(self.fx.recorded_opens(), [])
        dropped = [line for line in self.fx.diagnostic_lines() if line.startswith(DROPPED)]
        self.assertGreaterEqual(len(dropped), 4, self.fx.diagnostic_lines())
        self.assertTrue(self.fx.shell.running())

    def test_the_activation_tokens_are_not_left_to_programs_the_shell_starts(self):
        self.fx.launch(env={"XDG_ACTIVATION_TOKEN": "start-token", "DESKTOP_STARTUP_ID": "start-id"})
        self.assertIsNotNone(self.fx.wait_for_report("load"), "the start page did not load")
        mark = self.fx.mark()
        second = self.start_second("token", "orvanta://projeler/5", env={"XDG_ACTIVATION_TOKEN": "handed-over-token"})
        self.assertEqual(second.wait_exit(scaled(20)), 0)
        # the page the link led to runs what follows
        self.assertIsNotNone(self.fx.wait_for_report("load", after=mark,
                                                     where=lambda r: r["page"] == f"https://{APP}/projeler/5"))
        for address in ("mailto:ilk@orvanta.com", "mailto:ikinci@orvanta.com"):
            self.fx.run_js(f"__ovOpenExternal({address!r}); return 'ok'")
            self.fx.wait_for_open(address)
        # the handler notes its variables just after the address
        tokens = self.fx.desktop.recorded_activation_tokens
        self.assertTrue(wait_until(lambda: len(tokens()) == 2, scaled(10)), tokens())
        self.assertEqual(tokens(), ["XDG_ACTIVATION_TOKEN=(unset) DESKTOP_STARTUP_ID=(unset)"] * 2)

    def send_handover(self, token, link=""):
        """One hand-over as a second start sends it; the shell's answer."""
        message = json.dumps({"link": link, "activation_token": token,
                              "deadline_ms": int(time.time() * 1000) + 60000}).encode() + b"\n"
        with socket.socket(socket.AF_UNIX, socket.SOCK_STREAM) as client:
            client.settimeout(scaled(5))
            client.connect(self.channel())
            client.sendall(message)
            return client.recv(64)

    def test_many_hand_overs_with_large_tokens_keep_no_memory(self):
        self.start_first()

        def resident_kib():
            with open(f"/proc/{self.fx.shell.pid}/status") as f:
                return int(next(line for line in f if line.startswith("VmRSS:")).split()[1])

        def hand_over(count, start):
            for i in range(start, start + count):
                # every token another, each 15 KB
                self.assertEqual(self.send_handover(f"{i:08d}-" + "t" * (15 * 1024)), b"taken\n")

        hand_over(200, 0)  # the first ones warm up what any hand-over uses
        before = resident_kib()
        hand_over(3000, 200)
        grown = (resident_kib() - before) / 1024
        print(f"{self.id()}: 3000 hand-overs of 15 KB tokens: resident memory grew {grown:.1f} MiB")
        # each one kept would be 15 KB: 44 MiB in all
        self.assertLess(grown, 10)
        self.assertTrue(self.fx.shell.running())
        self.assertEqual(self.fx.diagnostic_lines(), [])

    def test_idle_local_clients_do_not_keep_a_second_start_out(self):
        self.start_first()
        for idle_count in (8, 40):
            with self.subTest(idle=idle_count):
                idle = IdleClients(self.channel(), idle_count)
                self.addCleanup(idle.stop)
                # each connected once (more than the shell serves at once cannot all stay)
                self.assertTrue(wait_until(lambda: idle.connections >= idle_count, scaled(10)),
                                "the idle clients did not all connect")
                mark = self.fx.mark()
                started = time.monotonic()
                second = self.start_second(f"idle-{idle_count}", f"orvanta://projeler/{idle_count}")
                self.assertEqual(second.wait_exit(scaled(30)), 0)
                took = time.monotonic() - started
                windows = self.windows_of(second)
                print(f"{self.id()}: with {idle_count} idle clients the second start ended after {took:.2f} s, "
                      f"windows of its own: {len(windows)}")
                self.assertEqual(windows, [], "the second start opened a window of its own")
                self.assertIsNotNone(self.fx.wait_for_report(
                    "load", after=mark, where=lambda r: r["page"] == f"https://{APP}/projeler/{idle_count}"),
                    "the running shell did not take the link")
                self.assertEqual([line for line in second.diagnostic_lines() if line.startswith(IN_USE)], [])
                idle.stop()
        self.assertTrue(self.fx.shell.running())


class IdleClients:
    """count connections to the channel that never send anything, each made again a moment
    after the shell closes it, as a local process bent on keeping a second start out would."""

    def __init__(self, path, count):
        self.path = path
        self.sockets = [None] * count
        self.connections = 0
        self.stopping = threading.Event()
        self.thread = threading.Thread(target=self._run, daemon=True)
        self.thread.start()

    def _connect(self, index):
        client = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)
        try:
            client.connect(self.path)
        except OSError:
            client.close()
            client = None
        else:
            self.connections += 1
        self.sockets[index] = client

    def _run(self):
        while not self.stopping.is_set():
            for index, client in enumerate(self.sockets):
                if client is None:
                    self._connect(index)
            live = [c for c in self.sockets if c is not None]
            readable, _, _ = select.select(live, [], [], 0.05) if live else ([], [], [])
            for client in readable:
                try:
                    closed = client.recv(64) == b""
                except OSError:
                    closed = True
                if closed:
                    client.close()
                    self.sockets[self.sockets.index(client)] = None
            if readable:
                time.sleep(0.2)  # a moment before connecting again
        for client in self.sockets:
            if client is not None:
                client.close()

    def stop(self):
        self.stopping.set()
        self.thread.join(scaled(5))


if __name__ == "__main__":
    unittest.main()
