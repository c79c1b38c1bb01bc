"""The catalogue check: the shell's own sources and catalogues pass it, and each kind of
fault it exists for, shown on a small fixture, fails it with a line that names the text."""

import contextlib
import glob
import io
import os
import tempfile
import unittest
from xml.sax.saxutils import escape

import catalogue_check

SOURCE_DIR = os.environ.get("ORVANTA_SOURCE_DIR", os.path.join(os.path.dirname(__file__), "..", ".."))
LUPDATE = os.environ.get("ORVANTA_LUPDATE", "/usr/lib/qt6/bin/lupdate")

FIXTURE_SOURCE = """
#include <QCoreApplication>
#include <QLabel>
QString greeting(const QString& name) { return QCoreApplication::translate("Strip", "Hello %1").arg(name); }
QString done() { return QCoreApplication::translate("Strip", "Done"); }
void show(QLabel* label) { label->setText(done()); }
"""
GOOD = {("Strip", "Hello %1"): ("Merhaba %1", None), ("Strip", "Done"): ("Bitti", None)}


def catalogue(entries, language="tr"):
    out = [f'<?xml version="1.0" encoding="utf-8"?>\n<!DOCTYPE TS>\n<TS version="2.1" language="{language}" '
           'sourcelanguage="en">']
    for context in sorted({c for c, _ in entries}):
        out.append(f"<context><name>{context}</name>")
        for (c, source), (text, kind) in entries.items():
            if c != context:
                continue
            kind_attr = f' type="{kind}"' if kind else ""
            out.append(f"<message><source>{escape(source)}</source>"
                       f"<translation{kind_attr}>{escape(text)}</translation></message>")
        out.append("</context>")
    out.append("</TS>\n")
    return "\n".join(out)


class CatalogueCheckTest(unittest.TestCase):
    def run_check(self, *args):
        output = io.StringIO()
        with contextlib.redirect_stdout(output):
            status = catalogue_check.main(["--lupdate", LUPDATE, *args])
        return status, output.getvalue()

    def test_the_shells_catalogues_match_its_sources(self):
        src = os.path.join(SOURCE_DIR, "src")
        english = os.path.join(SOURCE_DIR, "translations", "orvanta_en.ts")
        # every language but the sources' own must be complete, Turkish and any added later
        others = sorted(set(glob.glob(os.path.join(SOURCE_DIR, "translations", "orvanta_*.ts"))) - {english})
        self.assertIn(os.path.join(SOURCE_DIR, "translations", "orvanta_tr.ts"), others)
        status, output = self.run_check(
            "--sources", src, "--screen-sources", os.path.join(src, "toolkit", "qt"),
            *(arg for path in others for arg in ("--ts", path)), "--source-language-ts", english)
        self.assertEqual(output, "")
        self.assertEqual(status, 0)

    def test_each_fault_fails_the_check_and_is_named(self):
        untouched = dict(GOOD)
        cases = [
            # (what is wrong, Turkish entries, extra source text, the line's words)
            ("all well", untouched, "", None),
            ("a new text the catalogue lacks", {k: v for k, v in GOOD.items() if k[1] != "Done"}, "",
             "missing Strip: 'Done'"),
            ("an entry left unfinished", {**GOOD, ("Strip", "Done"): ("Bitti", "unfinished")}, "",
             "Strip: 'Done' is not translated"),
            ("an entry left empty", {**GOOD, ("Strip", "Done"): ("", None)}, "",
             "Strip: 'Done' is not translated"),
            ("a translation that lost its placeholder", {**GOOD, ("Strip", "Hello %1"): ("Merhaba", None)}, "",
             "placeholders differ"),
            ("a text the sources no longer have", {**GOOD, ("Strip", "Gone"): ("Gitti", None)}, "",
             "Strip: 'Gone' is no longer in the sources"),
            ("an on-screen text written in place", untouched,
             'void cancel(QLabel* l) { l->setText(QStringLiteral("Cancelled")); }\n',
             "setText is given the text 'Cancelled'"),
        ]
        for what, entries, extra, expected in cases:
            with self.subTest(what), tempfile.TemporaryDirectory() as tmp:
                with open(os.path.join(tmp, "strip.cpp"), "w", encoding="utf-8") as f:
                    f.write(FIXTURE_SOURCE + extra)
                turkish = os.path.join(tmp, "tr.ts")
                with open(turkish, "w", encoding="utf-8") as f:
                    f.write(catalogue(entries))
                # English, the sources' language, may leave its entries empty
                english = os.path.join(tmp, "en.ts")
                with open(english, "w", encoding="utf-8") as f:
                    f.write(catalogue({k: ("", "unfinished") for k in GOOD}, "en"))
                status, output = self.run_check("--sources", tmp, "--screen-sources", tmp,
                                                "--ts", turkish, "--source-language-ts", english)
                if expected is None:
                    self.assertEqual((status, output), (0, ""))
                else:
                    self.assertEqual(status, 1, output)
                    self.assertIn(expected, output)


if __name__ == "__main__":
    unittest.main()
