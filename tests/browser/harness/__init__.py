"""Browser-test harness for the Orvanta desktop shell: the stand-in web application and
everything needed to run the real shell binary in front of it with no network."""

from .fixture import (DIAGNOSTIC_PREFIXES, ShellFixture, ShellProcess, ShellTestCase,
                      StartPageTestCase, scaled)

__all__ = ["DIAGNOSTIC_PREFIXES", "ShellFixture", "ShellProcess", "ShellTestCase",
           "StartPageTestCase", "scaled"]
