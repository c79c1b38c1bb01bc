"""docs/orvanta-page-api.d.ts and the snippets of docs/page-guide.md compile together under
`tsc --strict`: every ```js and ```ts block of the guide, and the script of each ```html
block, as the guide shows them, checked as JavaScript against the declarations, both ways the
guide says to include them (in the compiler's files, and by a triple-slash reference).
TypeScript comes from npm at the version pinned below, installed into TOOLS once.

    python3 tests/docs/check_typescript.py REPOSITORY TOOLS"""

import json
import os
import re
import shutil
import subprocess
import sys
import tempfile
import unittest

TYPESCRIPT = "5.9.3"
ROOT = os.path.abspath(sys.argv[1] if len(sys.argv) > 1 else os.path.join(os.path.dirname(__file__), "..", ".."))
TOOLS = os.path.abspath(sys.argv[2] if len(sys.argv) > 2 else os.path.join(ROOT, "build", "typescript"))
DECLARATIONS = os.path.join(ROOT, "docs", "orvanta-page-api.d.ts")
OPTIONS = ["--strict", "--noEmit", "--allowJs", "--checkJs", "--target", "es2022", "--module", "es2022",
           "--lib", "es2022,dom", "--pretty", "false"]


def tsc():
    """The pinned compiler, installed from npm into TOOLS when it is not there yet."""
    package = os.path.join(TOOLS, "node_modules", "typescript", "package.json")
    installed = None
    if os.path.exists(package):
        with open(package, encoding="utf-8") as f:
            installed = json.load(f)["version"]
    if installed != TYPESCRIPT:
        os.makedirs(TOOLS, exist_ok=True)
        subprocess.run(["npm", "install", "--prefix", TOOLS, "--no-audit", "--no-fund", "--no-save",
                        f"typescript@{TYPESCRIPT}"], check=True, stdout=sys.stderr)
    return [shutil.which("node") or "node", os.path.join(TOOLS, "node_modules", "typescript", "bin", "tsc")]


def snippets(markdown):
    """(line, language, code) of each JavaScript-bearing code block; an html block gives its scripts."""
    found = []
    for match in re.finditer(r"^```(\w+)\n(.*?)^```$", markdown, re.S | re.M):
        language, code = match.group(1), match.group(2)
        line = markdown.count("\n", 0, match.start()) + 1
        if language in ("js", "javascript", "ts", "typescript"):
            found.append((line, language, code))
        elif language == "html":
            found += [(line, "html", script) for script in re.findall(r"<script>(.*?)</script>", code, re.S)]
    return found


def compile_snippets(codes, reference):
    """tsc's output and status for the snippets, each a module of its own (they are separate pages)."""
    with tempfile.TemporaryDirectory(prefix="orvanta-ts-") as folder:
        shutil.copy(DECLARATIONS, folder)
        files = [] if reference else [os.path.join(folder, "orvanta-page-api.d.ts")]
        for number, code in enumerate(codes):
            path = os.path.join(folder, f"snippet{number}.js")
            with open(path, "w", encoding="utf-8") as f:
                if reference:
                    f.write('/// <reference path="orvanta-page-api.d.ts" />\n')
                f.write(code + "\nexport {};\n")
            files.append(path)
        done = subprocess.run(tsc() + OPTIONS + files, capture_output=True, text=True, cwd=folder)
        return done.returncode, done.stdout + done.stderr


class GuideSnippets(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        with open(os.path.join(ROOT, "docs", "page-guide.md"), encoding="utf-8") as f:
            cls.snippets = snippets(f.read())

    def test_the_guide_has_its_examples(self):
        # the first call, the version check, the events: an extraction that finds nothing tests nothing
        self.assertGreaterEqual({language for _, language, _ in self.snippets}, {"html", "js"})

    def test_the_snippets_compile_with_the_declarations(self):
        for reference in (False, True):
            with self.subTest(included="triple-slash reference" if reference else "compiler's files"):
                status, output = compile_snippets([code for _, _, code in self.snippets], reference)
                lines = ", ".join(str(line) for line, _, _ in self.snippets)
                self.assertEqual((status, output), (0, ""), f"snippets at lines {lines} of docs/page-guide.md")

    def test_the_declarations_catch_what_a_page_gets_wrong(self):
        cases = [
            ("an operation the shell does not offer", 'window.__ovInvoke?.("app.nmae");', "TS2345"),
            ("a call that forgets the primitive is absent in a browser tab", '__ovInvoke("app.name");', "TS2722"),
            ("the version read as always there", "const v = window.__ovInvoke?.apiVersion; v.toFixed();", "TS18048"),
            ("an error code the shell never gives", "/** @type {OrvantaError} */ let e; e.code === 'denied';",
             "TS2367"),
        ]
        # one compiler run for all: each case is a file of its own, its errors named by it
        status, output = compile_snippets([code for _, code, _ in cases], reference=False)
        self.assertNotEqual(status, 0)
        for number, (name, _, error) in enumerate(cases):
            with self.subTest(name):
                self.assertRegex(output, rf"snippet{number}\.js\(\d+,\d+\): error {error}:")

if __name__ == "__main__":
    unittest.main(argv=sys.argv[:1], verbosity=2)
