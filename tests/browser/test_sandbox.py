"""The engine's sandbox at work: the shell run as an ordinary user, as people run it, with
nothing switched off. Every renderer process must then sit in user, PID and network
namespaces of its own with a seccomp filter on, as /proc shows. Where the machine cannot
give an ordinary user what the sandbox needs, the test is skipped and says why."""

import os
import unittest

from harness import ShellTestCase, scaled
from harness.events import wait_until
from harness.ordinary_user import Unavailable, ordinary_user
from harness.proctree import renderers, role, tree

NAMESPACES = ("user", "pid", "net")


def status_fields(pid):
    with open(f"/proc/{pid}/status") as f:
        return dict(line.rstrip("\n").split(":\t", 1) for line in f if ":\t" in line)


def namespace(pid, kind):
    return os.readlink(f"/proc/{pid}/ns/{kind}")


class SandboxTest(ShellTestCase):
    def setUp(self):
        try:
            self.user = ordinary_user()
        except Unavailable as e:
            self.skipTest(f"no ordinary user with the engine's sandbox on this machine: {e}")
        self.addCleanup(self.user.close)
        self.fixture_options = {"run_as": self.user}
        super().setUp()

    def test_renderers_of_an_ordinary_user_run_sandboxed(self):
        self.fx.launch()
        self.assertIsNotNone(self.fx.wait_for_report("load"),
                             f"the start page never loaded as {self.user.name}")
        shell = self.fx.shell.pid
        shell_status = status_fields(shell)
        self.assertEqual(shell_status["Uid"].split()[0], str(self.user.uid), "the shell runs as someone else")
        # the reading can tell the two apart: the shell itself is not confined
        self.assertEqual(shell_status["Seccomp"], "0")

        pids = wait_until(lambda: renderers(shell), scaled(10))
        self.assertTrue(pids, "no renderer process: " + str([(p, role(p)) for p in tree(shell)]))
        for pid in pids:
            with self.subTest(renderer=pid):
                status = status_fields(pid)
                self.assertEqual(status["Uid"].split()[0], str(self.user.uid))
                self.assertEqual(status["Seccomp"], "2", "no seccomp filter")  # 2: filter mode
                self.assertEqual(status["NoNewPrivs"], "1")
                for kind in NAMESPACES:
                    self.assertNotEqual(namespace(pid, kind), namespace(shell, kind),
                                        f"the renderer shares the shell's {kind} namespace")
                # inside its own PID namespace the renderer has a pid of its own, low down
                self.assertGreater(len(status["NSpid"].split()), 1, status["NSpid"])
        for pid in tree(shell):
            with open(f"/proc/{pid}/cmdline", "rb") as f:
                self.assertNotIn(b"no-sandbox", f.read(), f"process {pid} ({role(pid)}) runs unsandboxed")

        self.fx.close_window()
        self.assertEqual(self.fx.wait_exit(scaled(15)), 0)


if __name__ == "__main__":
    unittest.main()
