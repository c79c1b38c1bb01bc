"""Browser-test harness for the Orvanta desktop shell: the stand-in web application and
everything needed to run the real shell binary in front of it with no network."""

from .fixture import (DIAGNOSTIC_PREFIXES, WAYLAND, NotOnWayland, ShellFixture, ShellProcess,
                      ShellTestCase, StartPageTestCase, needs_x, scaled)

__all__ = ["DIAGNOSTIC_PREFIXES", "WAYLAND", "NotOnWayland", "ShellFixture", "ShellProcess",
           "ShellTestCase", "StartPageTestCase", "needs_x", "scaled"]
