"""Fatal start-up failures of the real program: a configuration that cannot be made, a build
that fails on a service's unreadable settings, and a failing set-up step each end the
process with an abort, one exact report on standard error and no window.

They run the test-only build of the same program, orvanta-desktop-faults, which makes
the step named by ORVANTA_TEST_FAULT fail."""

import os
import signal
import unittest

from harness import ShellTestCase, config, scaled
from harness.procs import wait_group_gone

APP = "app.orvanta.com"
START_PATH = "/projeler"


def faults_binary():
    return os.environ.get("ORVANTA_DESKTOP_FAULTS_BIN") or os.path.join(
        os.path.dirname(config.binary()), "orvanta-desktop-faults")


class FatalReportTest(ShellTestCase):
    fixture_options = {"binary": faults_binary()}

    def setUp(self):
        binary = faults_binary()
        if not os.access(binary, os.X_OK):
            self.fail(f"no test-only shell binary at {binary}: it is built with the shell "
                      f"(cmake --build build) or named in ORVANTA_DESKTOP_FAULTS_BIN")
        super().setUp()

    def test_each_failure_aborts_with_its_report_and_leaves_no_window(self):
        cases = [
            # fault, the report, written by the shell's own report path
            ("build", 'Qt uygulamasi calistirilirken hata olustu: deep-link: invalid desktop '
                      'scheme "Orvanta:" in its settings', True),
            ("setup", "Failed to setup app: error encountered during setup hook: "
                      "injected set-up failure", True),
            # the configuration's own failure, reported as it is
            ("config", "injected configuration failure", False),
        ]
        for fault, report, shell_line in cases:
            with self.subTest(fault=fault):
                mark = self.fx.mark()
                shell = self.fx.launch(env={"ORVANTA_TEST_FAULT": fault})
                self.assertEqual(self.fx.wait_exit(scaled(30)), -signal.SIGABRT)
                self.assertEqual(self.fx.stderr_text().splitlines().count(report), 1,
                                 f"no single line {report!r} on standard error")
                # nothing else of the shell's own, and after a configuration failure not
                # even the build's report: the main thread does not go on
                self.assertEqual(self.fx.diagnostic_lines(), [report] if shell_line else [])
                self.assertTrue(wait_group_gone(shell.pid, scaled(10)),
                                "engine processes outlived the shell")
                self.assertEqual(self.fx.x.find_windows("Orvanta", viewable=False), [])
                self.assertEqual(self.fx.navigations(after=mark), [], "a page was loaded")

    def test_without_a_fault_the_same_program_starts_and_ends_normally(self):
        shell = self.fx.launch(env={"ORVANTA_TEST_FAULT": ""})
        self.assertIsNotNone(self.fx.wait_for_request(APP, START_PATH), "the start page was never requested")
        self.assertIsNotNone(self.fx.wait_for_report("load"))
        self.fx.close_window()
        self.assertEqual(shell.wait_exit(scaled(15)), 0)
        self.assertEqual(self.fx.diagnostic_lines(), [])


if __name__ == "__main__":
    unittest.main()
