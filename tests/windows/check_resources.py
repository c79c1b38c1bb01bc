#!/usr/bin/env python3
"""Compiles the shell's Windows resource script with MinGW's windres and reads the compiled
resources back: the icon group (order, sizes, 32-bit PNG images identical to icons/icon.ico),
every value of the version information against the configuration record, and the manifest's
one dependency. The .res reader follows the documented RESOURCEHEADER layout."""

import argparse
import json
import struct
import subprocess
import sys
import unittest
import xml.etree.ElementTree as ET

RT_ICON, RT_GROUP_ICON, RT_VERSION, RT_MANIFEST = 3, 14, 16, 24
PNG_SIGNATURE = b"\x89PNG\r\n\x1a\n"
VS_FIXEDFILEINFO_SIGNATURE = 0xFEEF04BD
VOS_NT_WINDOWS32 = 0x00040004
VFT_APP = 0x1


def read_id(data, at):
    """A resource type or name: 0xFFFF and a number, or a NUL-terminated UTF-16 text."""
    (first,) = struct.unpack_from("<H", data, at)
    if first == 0xFFFF:
        return struct.unpack_from("<H", data, at + 2)[0], at + 4
    end = at
    while struct.unpack_from("<H", data, end)[0] != 0:
        end += 2
    return data[at:end].decode("utf-16-le"), end + 2


def align4(n):
    return (n + 3) & ~3


def read_res(data):
    """Every resource of a .res file as {(type, name): bytes}, with its language."""
    resources = {}
    at = 0
    while at < len(data):
        data_size, header_size = struct.unpack_from("<II", data, at)
        kind, pos = read_id(data, at + 8)
        name, pos = read_id(data, pos)
        pos = align4(pos)
        _version, _flags, language = struct.unpack_from("<IHH", data, pos)
        body = data[at + header_size: at + header_size + data_size]
        if data_size or kind != 0:  # the file starts with an empty entry
            resources[(kind, name)] = (body, language)
        at = align4(at + header_size + data_size)
    return resources


def read_version_block(data, at=0):
    """One VS_VERSIONINFO-style block: (key, value bytes, type, children)."""
    length, value_length, kind = struct.unpack_from("<HHH", data, at)
    end = at + length
    key, pos = read_id(data, at + 6)
    pos = align4(pos)
    value_size = value_length * 2 if kind == 1 else value_length
    value = data[pos: pos + value_size]
    pos = align4(pos + value_size)
    children = []
    while pos < end:
        child = read_version_block(data, pos)
        children.append(child[:4])
        pos = align4(pos + child[4])
    return key, value, kind, children, length


def text_value(value):
    return value.decode("utf-16-le").rstrip("\0")


class WindowsResources(unittest.TestCase):
    args = None

    @classmethod
    def setUpClass(cls):
        subprocess.run([cls.args.windres, "--input", cls.args.script, "--output", cls.args.output,
                        "--output-format", "res"], check=True)
        with open(cls.args.output, "rb") as f:
            cls.resources = read_res(f.read())
        with open(cls.args.config, encoding="utf-8") as f:
            cls.config = json.load(f)

    def of_type(self, kind):
        return {name: body for (k, name), (body, _lang) in self.resources.items() if k == kind}

    def test_icon_group(self):
        groups = self.of_type(RT_GROUP_ICON)
        self.assertEqual(len(groups), 1, "one icon group, the application icon")
        group = next(iter(groups.values()))
        reserved, kind, count = struct.unpack_from("<HHH", group, 0)
        self.assertEqual((reserved, kind), (0, 1))
        icons = self.of_type(RT_ICON)
        with open(self.args.icon, "rb") as f:
            ico = f.read()
        sizes = []
        for i in range(count):
            width, height, colours, _r, planes, bits, size, ident = struct.unpack_from(
                "<BBBBHHIH", group, 6 + 14 * i)
            sizes.append(width or 256)
            self.assertEqual(width, height)
            self.assertEqual((colours, planes, bits), (0, 1, 32))
            image = icons[ident]
            self.assertEqual(len(image), size)
            self.assertTrue(image.startswith(PNG_SIGNATURE), f"image {i} is stored as PNG")
            # The same bytes as the i-th image of the icon file.
            ico_size, ico_offset = struct.unpack_from("<II", ico, 6 + 16 * i + 8)
            self.assertEqual(image, ico[ico_offset: ico_offset + ico_size])
        self.assertEqual(sizes, [32, 16, 24, 48, 64, 256])

    def test_version_information(self):
        versions = self.of_type(RT_VERSION)
        self.assertEqual(len(versions), 1)
        key, fixed, _kind, children, _length = read_version_block(next(iter(versions.values())))
        self.assertEqual(key, "VS_VERSION_INFO")

        identity = self.config["identity"]
        major, minor, patch = (int(p) for p in identity["version"].split("."))
        (signature, _struct_version, file_ms, file_ls, product_ms, product_ls, flags_mask, flags,
         file_os, file_type, file_subtype, _date_ms, _date_ls) = struct.unpack("<13I", fixed)
        self.assertEqual(signature, VS_FIXEDFILEINFO_SIGNATURE)
        expected = ((major << 16) | minor, patch << 16)
        self.assertEqual((file_ms, file_ls), expected, "file version major.minor.patch.0")
        self.assertEqual((product_ms, product_ls), expected, "product version major.minor.patch.0")
        self.assertEqual(flags & flags_mask, 0, "no flags set")
        self.assertEqual(file_os, VOS_NT_WINDOWS32)
        self.assertEqual(file_type, VFT_APP)
        self.assertEqual(file_subtype, 0)

        by_key = {child[0]: child for child in children}
        self.assertEqual(set(by_key), {"StringFileInfo", "VarFileInfo"})
        tables = by_key["StringFileInfo"][3]
        self.assertEqual([t[0] for t in tables], ["000004b0"])
        strings = {s[0]: text_value(s[1]) for s in tables[0][3]}
        product = identity["productName"]
        self.assertEqual(strings, {
            "CompanyName": identity["authors"][0],
            "FileDescription": product,
            "ProductName": product,
            "FileVersion": identity["version"],
            "ProductVersion": identity["version"],
        })
        self.assertEqual(product, "Orvanta")
        translation = by_key["VarFileInfo"][3][0]
        self.assertEqual(translation[0], "Translation")
        self.assertEqual(struct.unpack("<HH", translation[1]), (0x0000, 0x04B0))

    def test_manifest(self):
        manifests = self.of_type(RT_MANIFEST)
        self.assertEqual(list(manifests), [1], "the process manifest, resource 1")
        ns = {"asm": "urn:schemas-microsoft-com:asm.v1"}
        root = ET.fromstring(manifests[1])
        self.assertEqual(root.tag, "{urn:schemas-microsoft-com:asm.v1}assembly")
        self.assertEqual([child.tag for child in root],
                         ["{urn:schemas-microsoft-com:asm.v1}dependency"], "declares nothing else")
        identities = root.findall("asm:dependency/asm:dependentAssembly/asm:assemblyIdentity", ns)
        self.assertEqual(len(identities), 1)
        self.assertEqual(identities[0].attrib, {
            "type": "win32",
            "name": "Microsoft.Windows.Common-Controls",
            "version": "6.0.0.0",
            "processorArchitecture": "*",
            "publicKeyToken": "6595b64144ccf1df",
            "language": "*",
        })


def main():
    parser = argparse.ArgumentParser()
    for option in ("--windres", "--script", "--config", "--icon", "--output"):
        parser.add_argument(option, required=True)
    args, rest = parser.parse_known_args()
    WindowsResources.args = args
    unittest.main(argv=[sys.argv[0], "-v"] + rest)


if __name__ == "__main__":
    main()
