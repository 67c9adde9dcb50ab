#!/usr/bin/env python3
"""Draws the program's icon (kestunpack.ico: 32x32 and 16x16) and the browse button's bitmap
(folder.bmp: 16x16), both 4 bits per pixel with the standard 16-colour palette.
Run it from anywhere; it writes next to itself. The outputs are committed with it."""
import os
import struct

PALETTE = [
    (0, 0, 0), (128, 0, 0), (0, 128, 0), (128, 128, 0),
    (0, 0, 128), (128, 0, 128), (0, 128, 128), (192, 192, 192),
    (128, 128, 128), (255, 0, 0), (0, 255, 0), (255, 255, 0),
    (0, 0, 255), (255, 0, 255), (0, 255, 255), (255, 255, 255),
]
BLACK, DARK_RED, OLIVE, NAVY, SILVER, GREY, RED, YELLOW, BLUE, WHITE = 0, 1, 3, 4, 7, 8, 9, 11, 12, 15


def blank(size, colour):
    return [[colour] * size for _ in range(size)]


def rect(img, x0, y0, x1, y1, fill, outline):
    """Filled rectangle with corners (x0, y0) and (x1, y1), both inclusive."""
    for y in range(y0, y1 + 1):
        for x in range(x0, x1 + 1):
            edge = x in (x0, x1) or y in (y0, y1)
            img[y][x] = outline if edge else fill


def outline_red(img, ground):
    """A dark red edge where the arrow meets the ground."""
    size = len(img)
    out = [row[:] for row in img]
    for y in range(size):
        for x in range(size):
            if img[y][x] != RED:
                continue
            for dx, dy in ((1, 0), (-1, 0), (0, 1), (0, -1)):
                nx, ny = x + dx, y + dy
                if 0 <= nx < size and 0 <= ny < size and img[ny][nx] == ground:
                    out[ny][nx] = DARK_RED
    return out


def framed_ground(size):
    img = blank(size, BLUE)
    for i in range(size):
        img[0][i] = img[size - 1][i] = NAVY
        img[i][0] = img[i][size - 1] = NAVY
    return img


def draw_icon(size):
    """A stack of three pages above a red downward arrow, on a blue ground."""
    if size == 16:
        return draw_icon16()
    img = framed_ground(size)
    for i, (x0, y0) in enumerate([(5, 2), (8, 4), (11, 6)]):
        rect(img, x0, y0, x0 + 14, y0 + 10, WHITE, BLACK)
        if i == 2:  # lines of text on the front page
            for ly in range(y0 + 2, y0 + 9, 2):
                for lx in range(x0 + 2, x0 + 13):
                    img[ly][lx] = GREY
    cx = size / 2.0
    for y in range(18, 23):  # the shaft
        for x in range(size):
            if abs(x + 0.5 - cx) <= 3:
                img[y][x] = RED
    for y in range(23, 31):  # the head, narrowing to a point
        half = 8.0 * (31 - y) / 8
        for x in range(size):
            if abs(x + 0.5 - cx) <= half:
                img[y][x] = RED
    return outline_red(img, BLUE)


def draw_icon16():
    """The same picture drawn for 16 pixels: pages in rows 1-8, the arrow in rows 9-14."""
    img = framed_ground(16)
    rect(img, 1, 1, 8, 5, WHITE, BLACK)
    rect(img, 3, 2, 10, 6, WHITE, BLACK)
    rect(img, 5, 3, 13, 8, WHITE, BLACK)
    for x in range(7, 12):
        img[5][x] = img[7][x] = GREY
    for y, (x0, x1) in zip(range(9, 15), [(6, 9), (3, 12), (4, 11), (5, 10), (6, 9), (7, 8)]):
        for x in range(x0, x1 + 1):
            img[y][x] = RED
    return outline_red(img, BLUE)


FOLDER = [
    "................",
    "................",
    "................",
    ".KKKK...........",
    "KWWWWK..........",
    "KWYYYWKKKKKKK...",
    "KWYYYYYYYYYYK...",
    "KWYYYYYYYYYYK...",
    "KWYYYKKKKKKKKKKK",
    "KWYYKYYYYYYYYYOK",
    "KWYKYYYYYYYYYOK.",
    "KWKYYYYYYYYYOK..",
    "KKYYYYYYYYYOK...",
    "KKKKKKKKKKKK....",
    "................",
    "................",
]


def draw_folder():
    """An open yellow folder with a dark outline on the button face."""
    codes = {".": SILVER, "K": BLACK, "Y": YELLOW, "O": OLIVE, "W": WHITE}
    return [[codes[c] for c in row] for row in FOLDER]


def palette_bytes():
    return b"".join(struct.pack("<BBBB", b, g, r, 0) for (r, g, b) in PALETTE)


def pixels_4bpp(img):
    """Bottom-up rows of 4-bit indices, each row padded to 4 bytes."""
    size = len(img[0])
    stride = ((size * 4 + 31) // 32) * 4
    out = b""
    for row in reversed(img):
        data = bytes((row[x] << 4) | row[x + 1] for x in range(0, size, 2))
        out += data + b"\0" * (stride - len(data))
    return out


def info_header(width, height, image_bytes):
    return struct.pack("<IiiHHIIiiII", 40, width, height, 1, 4, 0, image_bytes, 0, 0, 16, 0)


def icon_image(img):
    size = len(img)
    xor = pixels_4bpp(img)
    and_stride = ((size + 31) // 32) * 4
    mask = b"\0" * (and_stride * size)  # every pixel opaque
    return info_header(size, size * 2, len(xor) + len(mask)) + palette_bytes() + xor + mask


def write_ico(path, images):
    header = struct.pack("<HHH", 0, 1, len(images))
    offset = len(header) + 16 * len(images)
    entries, blobs = b"", b""
    for img in images:
        blob = icon_image(img)
        size = len(img)
        entries += struct.pack("<BBBBHHII", size % 256, size % 256, 16, 0, 1, 4, len(blob), offset)
        blobs += blob
        offset += len(blob)
    with open(path, "wb") as f:
        f.write(header + entries + blobs)


def write_bmp(path, img):
    size = len(img)
    bits = pixels_4bpp(img)
    body = info_header(size, size, len(bits)) + palette_bytes()
    file_header = struct.pack("<2sIHHI", b"BM", 14 + len(body) + len(bits), 0, 0, 14 + len(body))
    with open(path, "wb") as f:
        f.write(file_header + body + bits)


if __name__ == "__main__":
    here = os.path.dirname(os.path.abspath(__file__))
    write_ico(os.path.join(here, "kestunpack.ico"), [draw_icon(32), draw_icon(16)])
    write_bmp(os.path.join(here, "folder.bmp"), draw_folder())
