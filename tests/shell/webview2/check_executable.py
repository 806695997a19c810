"""Checks the linked quiltmark.exe with pefile (Debian's python3-pefile):
a 64-bit GUI-subsystem executable that imports from Windows system DLLs
only, so that it runs from its own folder with nothing installed beside it
(no MinGW runtime DLL, no WebView2Loader.dll as a load-time import: the
loader, when present, is loaded at run time).

Usage: /usr/bin/python3 check_executable.py EXE
"""
import sys

import pefile

IMAGE_FILE_MACHINE_AMD64 = 0x8664
PE32_PLUS = 0x20B
SUBSYSTEM_WINDOWS_GUI = 2

# DLLs that every Windows 10/11 installation carries in System32.
SYSTEM_DLLS = {
    "advapi32.dll", "comctl32.dll", "comdlg32.dll", "gdi32.dll", "kernel32.dll",
    "msvcrt.dll", "ole32.dll", "oleaut32.dll", "shell32.dll", "shlwapi.dll",
    "user32.dll", "uxtheme.dll", "version.dll", "ws2_32.dll", "bcrypt.dll",
    "shcore.dll", "dwmapi.dll", "ntdll.dll",
}


def imported_dlls(pe):
    names = [entry.dll.decode("ascii").lower() for entry in pe.DIRECTORY_ENTRY_IMPORT]
    if hasattr(pe, "DIRECTORY_ENTRY_DELAY_IMPORT"):
        names += [entry.dll.decode("ascii").lower() for entry in pe.DIRECTORY_ENTRY_DELAY_IMPORT]
    return names


def main():
    pe = pefile.PE(sys.argv[1])
    failures = []
    if pe.FILE_HEADER.Machine != IMAGE_FILE_MACHINE_AMD64:
        failures.append(f"machine {pe.FILE_HEADER.Machine:#x}, expected x64 ({IMAGE_FILE_MACHINE_AMD64:#x})")
    if pe.OPTIONAL_HEADER.Magic != PE32_PLUS:
        failures.append(f"optional header magic {pe.OPTIONAL_HEADER.Magic:#x}, expected PE32+")
    if pe.OPTIONAL_HEADER.Subsystem != SUBSYSTEM_WINDOWS_GUI:
        failures.append(f"subsystem {pe.OPTIONAL_HEADER.Subsystem}, expected Windows GUI (2)")
    dlls = imported_dlls(pe)
    outside = sorted(dll for dll in dlls
                     if dll not in SYSTEM_DLLS and not dll.startswith("api-ms-win-"))
    if outside:
        failures.append("imports from DLLs that Windows does not carry: " + ", ".join(outside))
    if "kernel32.dll" not in dlls or "user32.dll" not in dlls:
        failures.append("import table unreadable or incomplete: " + ", ".join(dlls))
    for failure in failures:
        print("FAIL:", failure)
    print("imports:", ", ".join(sorted(dlls)))
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
