"""Reads a Windows executable's resource directory with pefile (Debian's
python3-pefile, a reader nobody here wrote) and compares every field of the
icon group, the icon images, the version record and the manifest with what
Quiltmark's executable must carry.

Usage: /usr/bin/python3 check_resources.py EXE ICON_ICO
"""
import struct
import sys
import xml.etree.ElementTree as ET

import pefile

RT_ICON, RT_GROUP_ICON, RT_VERSION, RT_MANIFEST = 3, 14, 16, 24
EN_US = 1033
PNG_SIGNATURE = b"\x89PNG\r\n\x1a\n"

failures = []


def check(condition, message):
    if not condition:
        failures.append(message)


def entries_by_type(pe):
    types = {}
    for type_entry in pe.DIRECTORY_ENTRY_RESOURCE.entries:
        names = {}
        for name_entry in type_entry.directory.entries:
            languages = {}
            for lang_entry in name_entry.directory.entries:
                data = lang_entry.data.struct
                languages[lang_entry.id] = pe.get_data(data.OffsetToData, data.Size)
            names[name_entry.id if name_entry.id is not None else str(name_entry.name)] = languages
        types[type_entry.id] = names
    return types


def only_resource(types, rtype, name):
    names = types.get(rtype, {})
    check(list(names) == [name], f"type {rtype}: names {list(names)}, expected [{name}]")
    return resource(types, rtype, name)


def resource(types, rtype, name):
    """The data of one resource, which must exist in US English only."""
    languages = types.get(rtype, {}).get(name, {})
    check(list(languages) == [EN_US], f"type {rtype} name {name}: languages {list(languages)}")
    return languages.get(EN_US, b"")


def ico_images(path):
    data = open(path, "rb").read()
    _, _, count = struct.unpack_from("<HHH", data, 0)
    images = []
    for i in range(count):
        size, offset = struct.unpack_from("<II", data, 6 + 16 * i + 8)
        images.append(data[offset:offset + size])
    return images


def check_bitmap(image, side, expected_size):
    check(len(image) == expected_size, f"{side}px icon: {len(image)} bytes, {expected_size} expected")
    (header_size, width, height, planes, bits, compression) = struct.unpack_from("<IiiHHI", image, 0)
    check((header_size, width, height, planes, bits, compression) == (40, side, 2 * side, 1, 32, 0),
          f"{side}px icon header: {(header_size, width, height, planes, bits, compression)}")
    mask_row = ((side + 31) // 32) * 4
    check(len(image) == 40 + side * side * 4 + mask_row * side, f"{side}px icon: size != header + pixels + mask")


def check_png(image):
    check(image.startswith(PNG_SIGNATURE), "256px icon is not a PNG")
    width, height, depth, colour = struct.unpack_from(">IIBB", image, 16)
    check((width, height, depth, colour) == (256, 256, 8, 6),
          f"256px PNG: {width}x{height}, depth {depth}, colour type {colour}; 256x256 RGBA 8 expected")


def check_icons(types, ico_path):
    group = only_resource(types, RT_GROUP_ICON, 32512)
    reserved, kind, count = struct.unpack_from("<HHH", group, 0)
    check((reserved, kind, count) == (0, 1, 4), f"icon group header {(reserved, kind, count)}")
    check(len(group) == 6 + 14 * count, f"icon group is {len(group)} bytes")
    from_ico = ico_images(ico_path)
    expected = [(16, 1128), (32, 4264), (128, 67624), (256, len(from_ico[3]) if len(from_ico) > 3 else 0)]
    icons = types.get(RT_ICON, {})
    check(sorted(icons) == [1, 2, 3, 4], f"icon resources {sorted(icons)}, expected 1-4")
    for i, (side, size) in enumerate(expected):
        width, height, colours, _, planes, bits, nbytes, icon_id = struct.unpack_from(
            "<BBBBHHIH", group, 6 + 14 * i)
        byte_side = 0 if side == 256 else side
        check((width, height, colours, planes, bits, nbytes, icon_id) ==
              (byte_side, byte_side, 0, 1, 32, size, i + 1),
              f"group entry {i}: {(width, height, colours, planes, bits, nbytes, icon_id)}")
        image = resource(types, RT_ICON, i + 1)
        check(i < len(from_ico) and image == from_ico[i], f"icon {i + 1} differs from icon.ico image {i}")
        if side == 256:
            check_png(image)
        else:
            check_bitmap(image, side, size)


def check_version(pe, types):
    only_resource(types, RT_VERSION, 1)
    fixed = pe.VS_FIXEDFILEINFO[0]
    actual = (fixed.FileVersionMS, fixed.FileVersionLS, fixed.ProductVersionMS, fixed.ProductVersionLS,
              fixed.FileFlagsMask, fixed.FileFlags, fixed.FileOS, fixed.FileType, fixed.FileSubtype,
              fixed.FileDateMS, fixed.FileDateLS)
    check(actual == (0x00000001, 0, 0x00000001, 0, 0x3F, 0, 0x00040004, 1, 0, 0, 0),
          f"fixed version fields {[hex(v) for v in actual]}")
    tables, translations = [], []
    for info in pe.FileInfo[0]:
        if info.Key == b"StringFileInfo":
            tables += [(t.LangID, dict(t.entries)) for t in info.StringTable]
        elif info.Key == b"VarFileInfo":
            translations += [var.entry for var in info.Var]
    check(tables == [(b"000004b0", {
        b"CompanyName": b"quiltmark",
        b"FileDescription": b"quiltmark",
        b"FileVersion": b"0.1.0",
        b"ProductName": b"quiltmark",
        b"ProductVersion": b"0.1.0",
    })], f"string tables {tables}")
    check(translations == [{b"Translation": "0x0000 0x04b0"}], f"translations {translations}")


def check_manifest(types):
    text = only_resource(types, RT_MANIFEST, 1)
    ns = "{urn:schemas-microsoft-com:asm.v1}"
    root = ET.fromstring(text)
    check(root.tag == ns + "assembly" and root.get("manifestVersion") == "1.0",
          f"manifest root {root.tag} {root.attrib}")
    check([child.tag for child in root] == [ns + "dependency"],
          f"manifest sections {[child.tag for child in root]}, only one dependency expected")
    identities = root.findall(f"{ns}dependency/{ns}dependentAssembly/{ns}assemblyIdentity")
    check(len(identities) == 1 and identities[0].attrib == {
        "type": "win32",
        "name": "Microsoft.Windows.Common-Controls",
        "version": "6.0.0.0",
        "processorArchitecture": "*",
        "publicKeyToken": "6595b64144ccf1df",
        "language": "*",
    }, f"manifest dependency {[i.attrib for i in identities]}")
    lowered = text.lower()
    for word in (b"requestedexecutionlevel", b"trustinfo", b"dpiaware", b"dpiawareness",
                 b"compatibility", b"supportedos"):
        check(word not in lowered, f"manifest mentions {word.decode()}")


def main():
    exe, ico_path = sys.argv[1], sys.argv[2]
    pe = pefile.PE(exe)
    types = entries_by_type(pe)
    check(sorted(types) == [RT_ICON, RT_GROUP_ICON, RT_VERSION, RT_MANIFEST],
          f"resource types {sorted(types)}, expected icon, group icon, version, manifest")
    check_icons(types, ico_path)
    check_version(pe, types)
    check_manifest(types)
    for failure in failures:
        print("FAIL:", failure)
    if failures:
        sys.exit(1)
    print("resources of", exe, "match")


if __name__ == "__main__":
    main()
