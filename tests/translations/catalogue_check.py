"""Checks the shell's catalogues against its sources: every text the sources hand to Qt's
translation system has a finished Turkish translation with the same placeholders, no
catalogue keeps a text the sources no longer have, and no on-screen text in the Qt layer
skips the translation system.

    python3 catalogue_check.py --lupdate /usr/lib/qt6/bin/lupdate --sources src \
        --screen-sources src/toolkit/qt --ts translations/orvanta_tr.ts \
        --source-language-ts translations/orvanta_en.ts

Every --ts catalogue must be complete; the --source-language-ts one (English, the sources'
own language) may leave an entry empty, which then reads as written. Prints one line per
fault and exits 1 when there is any."""

import argparse
import os
import re
import subprocess
import sys
import tempfile
import xml.etree.ElementTree as ET

# The calls that put a text on the screen or give it to a screen reader.
SCREEN_CALL = re.compile(
    r"\b(setText|setWindowTitle|setToolTip|setStatusTip|setWhatsThis|setAccessibleName|"
    r"setAccessibleDescription|setPlaceholderText|setTitle|setLabelText|setInformativeText|"
    r"setDetailedText|showMessage|addButton|addAction|addMenu|QLabel|QPushButton|QCheckBox|"
    r"QMessageBox::(?:about|information|warning|critical|question))\s*\(")
# A text written into the call's arguments as it stands, not through tr()/translate().
LITERAL = re.compile(r'(?:QStringLiteral|QLatin1String|QLatin1StringView|QString::fromLatin1|'
                     r'QString::fromUtf8|u8?)?\(?\s*"((?:[^"\\]|\\.)*)"')
# Texts the behaviour fixes in every language: the standard menu items' labels.
FIXED = {"About %1", "Quit %1", "Close Window"}
PLACEHOLDER = re.compile(r"%(?:L?\d+|n)")


def messages(path):
    """{(context, source, disambiguation): {"type", "translations", "numerus"}} of a .ts file."""
    found = {}
    for context in ET.parse(path).getroot().iter("context"):
        name = context.findtext("name")
        for message in context.iter("message"):
            key = (name, message.findtext("source"), message.findtext("comment") or "")
            translation = message.find("translation")
            forms = translation.findall("numerusform")
            texts = [f.text or "" for f in forms] if forms else [translation.text or ""]
            found[key] = {"type": translation.get("type", ""), "translations": texts,
                          "numerus": message.get("numerus") == "yes"}
    return found


def source_messages(lupdate, sources):
    """What lupdate finds in the sources, as a fresh catalogue would hold it."""
    with tempfile.TemporaryDirectory() as tmp:
        ts = os.path.join(tmp, "fresh.ts")
        result = subprocess.run([lupdate, "-locations", "none", "-source-language", "en",
                                 "-target-language", "tr", *sources, "-ts", ts],
                                capture_output=True, text=True)
        if result.returncode != 0:
            raise RuntimeError(f"lupdate failed: {result.stderr}")
        return messages(ts)


def describe(key):
    context, source, comment = key
    return f"{context}: {source!r}" + (f" ({comment})" if comment else "")


def catalogue_faults(fresh, path, complete):
    faults = []
    name = os.path.basename(path)
    kept = messages(path)
    for key in fresh:
        if key not in kept:
            faults.append(f"{name}: missing {describe(key)} (run: cmake --build build --target update_translations)")
    for key, entry in kept.items():
        if key not in fresh:
            faults.append(f"{name}: {describe(key)} is no longer in the sources")
            continue
        filled = [t for t in entry["translations"] if t]
        if complete and (entry["type"] in ("unfinished", "vanished", "obsolete") or len(filled) != len(entry["translations"])
                         or not filled):
            faults.append(f"{name}: {describe(key)} is not translated (or not marked finished)")
            continue
        wanted = sorted(set(PLACEHOLDER.findall(key[1])))
        for text in filled:
            if sorted(set(PLACEHOLDER.findall(text))) != wanted:
                faults.append(f"{name}: {describe(key)} has {text!r}, whose placeholders differ from {wanted}")
    return faults


def screen_faults(folders):
    """On-screen calls in the Qt layer (the folders and every folder below them) given a written
    text instead of a translated one."""
    faults = []
    paths = sorted(os.path.join(where, file) for folder in folders for where, _, files in os.walk(folder)
                   for file in files if file.endswith((".cpp", ".h", ".mm")))
    for path in paths:
        with open(path, encoding="utf-8") as f:
            text = f.read()
        for call in SCREEN_CALL.finditer(text):
            literal = LITERAL.match(text, call.end())
            if not literal or not re.search(r"[^\W\d_]", literal.group(1)) or literal.group(1) in FIXED:
                continue
            line = text.count("\n", 0, call.start()) + 1
            faults.append(f"{path}:{line}: {call.group(1)} is given the text {literal.group(1)!r}, "
                          "which skips the translation system")
    return faults


def main(argv=None):
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--lupdate", required=True)
    parser.add_argument("--sources", action="append", required=True)
    parser.add_argument("--screen-sources", action="append", default=[])
    parser.add_argument("--ts", action="append", required=True)
    parser.add_argument("--source-language-ts", action="append", default=[])
    args = parser.parse_args(argv)
    fresh = source_messages(args.lupdate, args.sources)
    faults = [] if fresh else ["lupdate found no translatable text in the sources"]
    for path in args.ts:
        faults += catalogue_faults(fresh, path, complete=True)
    for path in args.source_language_ts:
        faults += catalogue_faults(fresh, path, complete=False)
    faults += screen_faults(args.screen_sources)
    for fault in faults:
        print(fault)
    return 1 if faults else 0


if __name__ == "__main__":
    sys.exit(main())
