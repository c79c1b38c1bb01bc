"""The project's Markdown documents as a reader follows them: every relative link leads to a
file of the repository (and, with a #fragment, to a heading of it), the README's table of
contents lists exactly its second-level headings, in order, and the layer map of
docs/development.md names exactly the folders of src/ that hold code.

    python3 tests/docs/check_docs.py [REPOSITORY]"""

import os
import re
import sys
import unittest

ROOT = os.path.abspath(sys.argv[1] if len(sys.argv) > 1 else os.path.join(os.path.dirname(__file__), "..", ".."))
DOCUMENTS = ["README.md", "CHANGELOG.md", "bench/README.md", "tests/browser/README.md"] + [
    "docs/" + name for name in sorted(os.listdir(os.path.join(ROOT, "docs"))) if name.endswith(".md")]

LINK = re.compile(r"\[[^\]]*\]\(([^)\s]+)\)|<img [^>]*src=\"([^\"]+)\"")


def read(path):
    with open(os.path.join(ROOT, path), encoding="utf-8") as f:
        return f.read()


def prose(text):
    """The text without code blocks, where a bracket is code, not a link."""
    lines, fenced = [], False
    for line in text.splitlines():
        if line.startswith("```"):
            fenced = not fenced
            continue
        if not fenced and not line.startswith("    "):
            lines.append(re.sub(r"`[^`]*`", "", line))
    return lines


def anchor(heading):
    """The fragment a heading gets on the code hosts that show these files."""
    text = re.sub(r"[`*_]", "", heading.strip().lower())
    text = re.sub(r"[^\w\- ]", "", text)
    return text.replace(" ", "-")


def anchors(path):
    return {anchor(line.lstrip("#")) for line in prose(read(path)) if re.match(r"#{1,6} ", line)}


class Documents(unittest.TestCase):
    def test_relative_links_lead_somewhere(self):
        broken = []
        for document in DOCUMENTS:
            folder = os.path.dirname(document)
            for number, line in enumerate(prose(read(document)), 1):
                for match in LINK.finditer(line):
                    target = match.group(1) or match.group(2)
                    if re.match(r"[a-z]+:", target):
                        continue
                    path, _, fragment = target.partition("#")
                    resolved = os.path.normpath(os.path.join(folder, path)) if path else document
                    if not os.path.exists(os.path.join(ROOT, resolved)):
                        broken.append(f"{document}: {target} (no file {resolved})")
                    elif fragment and resolved.endswith(".md") and fragment not in anchors(resolved):
                        broken.append(f"{document}: {target} (no heading #{fragment} in {resolved})")
        self.assertEqual(broken, [])

    def test_the_readmes_contents_are_its_headings(self):
        lines = prose(read("README.md"))
        start = lines.index("## Contents")
        listed = []
        for line in lines[start + 1:]:
            if line.startswith("## "):
                break
            found = re.match(r"- \[([^\]]+)\]\(#([^)]+)\)", line)
            if found:
                listed.append((found.group(1), found.group(2)))
        headings = [line[3:] for line in lines[start + 1:] if line.startswith("## ")]
        self.assertEqual([title for title, _ in listed], headings)
        self.assertEqual([fragment for _, fragment in listed], [anchor(h) for h in headings])

    def test_the_layer_map_names_every_folder_of_the_code(self):
        # The rows of the table under "## Layers": each names its folders in backticks.
        text = read("docs/development.md")
        table = text[text.index("## Layers"):].split("\n\n| folder")[1].split("\n\n")[0]
        named = set(re.findall(r"`(src(?:/[^`]+)?)`", table))
        oses = {os.path.join("src", "platform", name) for name in ("linux", "macos", "windows", "posix")}
        folders = set()
        for where, _, files in os.walk(os.path.join(ROOT, "src")):
            if any(file.endswith((".cpp", ".h", ".mm")) for file in files):
                folders.add(os.path.relpath(where, ROOT))
        covered = {folder for folder in folders if folder in named or (folder in oses and "src/platform/<os>" in named)}
        self.assertEqual(sorted(folders - covered), [], "folders of src/ the layer map does not name")
        missing = sorted(name for name in named if "<" not in name and not os.path.isdir(os.path.join(ROOT, name)))
        self.assertEqual(missing, [], "folders the layer map names that do not exist")


if __name__ == "__main__":
    unittest.main(argv=sys.argv[:1], verbosity=2)
