"""Compares the icon a window shows on the X desktop (_NET_WM_ICON, as
`xprop -notype -f _NET_WM_ICON 32c _NET_WM_ICON` prints it) with the 16 x 16
image of an .ico file: the window must carry exactly that one image, pixel
for pixel, so the program's default window icon reached the desktop.

Usage: xprop ... | /usr/bin/python3 x_icon_matches.py ICON_ICO
"""
import struct
import sys


def ico_16x16_argb(path):
    data = open(path, "rb").read()
    _, _, count = struct.unpack_from("<HHH", data, 0)
    for index in range(count):
        width, height, _, _, _, bits, size, offset = struct.unpack_from(
            "<BBBBHHII", data, 6 + 16 * index)
        if (width, height, bits) != (16, 16, 32):
            continue
        pixels = data[offset + 40: offset + 40 + 16 * 16 * 4]  # BGRA, rows bottom up
        rows = [pixels[row * 64: row * 64 + 64] for row in range(16)][::-1]
        argb = []
        for row in rows:
            for b, g, r, a in struct.iter_unpack("<BBBB", row):
                argb.append(a << 24 | r << 16 | g << 8 | b)
        return argb
    raise SystemExit("no 16 x 16 32-bit image in " + path)


def main():
    text = sys.stdin.read()
    values = [int(v, 0) for v in text.split("=", 1)[1].replace(",", " ").split()] if "=" in text else []
    expected = [16, 16] + ico_16x16_argb(sys.argv[1])
    if values == expected:
        print("icon matches")
        return 0
    sizes = []
    rest = values
    while len(rest) >= 2:
        sizes.append(f"{rest[0]}x{rest[1]}")
        rest = rest[2 + rest[0] * rest[1]:]
    print("icon differs: the window shows", ", ".join(sizes) or "no icon")
    if values[:2] == [16, 16]:
        wrong = sum(1 for a, b in zip(values[2:258], expected[2:]) if a != b)
        print(f"{wrong} of 256 pixels differ")
    return 1


if __name__ == "__main__":
    sys.exit(main())
