"""Checks the built Windows installer with pefile (Debian's python3-pefile)
for what Wine does not enforce and so the install test cannot see: a 64-bit
program whose manifest asks for no elevation (asInvoker), so that the
per-user install never shows a UAC prompt, and a version record naming the
product, its version and its copyright, which Windows shows in the file's
properties.

Usage: /usr/bin/python3 check_installer.py INSTALLER VERSION COPYRIGHT
"""
import re
import sys

import pefile

IMAGE_FILE_MACHINE_AMD64 = 0x8664
RT_MANIFEST = 24


def manifest_text(pe):
    for type_entry in pe.DIRECTORY_ENTRY_RESOURCE.entries:
        if type_entry.id != RT_MANIFEST:
            continue
        for name_entry in type_entry.directory.entries:
            for lang_entry in name_entry.directory.entries:
                data = lang_entry.data.struct
                return pe.get_data(data.OffsetToData, data.Size).decode("utf-8", "replace")
    return ""


def version_strings(pe):
    strings = {}
    for file_info in getattr(pe, "FileInfo", []):
        for entry in file_info:
            for table in getattr(entry, "StringTable", []):
                for key, value in table.entries.items():
                    strings[key.decode()] = value.decode()
    return strings


def main():
    installer, version, copyright_line = sys.argv[1], sys.argv[2], sys.argv[3]
    pe = pefile.PE(installer)
    failures = []
    if pe.FILE_HEADER.Machine != IMAGE_FILE_MACHINE_AMD64:
        failures.append(f"machine {pe.FILE_HEADER.Machine:#x}, expected x64")

    levels = re.findall(r'requestedExecutionLevel\s+level="([^"]+)"', manifest_text(pe))
    if levels != ["asInvoker"]:
        failures.append(f"requested execution levels {levels}, expected ['asInvoker']")

    strings = version_strings(pe)
    expected = {"ProductName": "Quiltmark", "ProductVersion": version, "CompanyName": "Quiltmark",
                "LegalCopyright": copyright_line}
    for key, value in expected.items():
        if strings.get(key) != value:
            failures.append(f"version record {key} is {strings.get(key)!r}, expected {value!r}")

    for failure in failures:
        print("FAIL:", failure)
    print("execution level:", levels, "version record:", strings)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
