#!/usr/bin/env python3
"""Draws the program's pictures: the icon (16x16 to 64x64, 32-bit colour with
alpha) and the two button pictures (16x16 to 48x48, 24-bit, magenta is
transparent), each size drawn for itself so that none is stretched.
Run it from anywhere; it writes next to itself. Only the standard library."""
import os
import struct

HERE = os.path.dirname(os.path.abspath(__file__))
KEY = (255, 0, 255)  # transparent colour of the button pictures


def blank(size, colour):
    return [[colour for _ in range(size)] for _ in range(size)]


def rect(img, x0, y0, x1, y1, colour):
    """Fills the inclusive rectangle."""
    for y in range(y0, y1 + 1):
        for x in range(x0, x1 + 1):
            img[y][x] = colour


def frame(img, x0, y0, x1, y1, colour):
    for x in range(x0, x1 + 1):
        img[y0][x] = colour
        img[y1][x] = colour
    for y in range(y0, y1 + 1):
        img[y][x0] = colour
        img[y][x1] = colour


# --- pictures -------------------------------------------------------------
# Drawn for each size on a 16-unit grid, with outlines of whole pixels
# (1 up to 24 pixels, 2 above), so every size is sharp rather than stretched.

def outline_width(size):
    return 1 if size <= 24 else 2


def box(img, size, x0, y0, x1, y1, fill, edge=None):
    """The grid rectangle [x0, x1) x [y0, y1), filled, with an outline."""
    s = size / 16.0
    X0, Y0, X1, Y1 = (int(v * s + 0.5) for v in (x0, y0, x1, y1))
    rect(img, X0, Y0, X1 - 1, Y1 - 1, fill)
    if edge:
        t = outline_width(size)
        rect(img, X0, Y0, X1 - 1, Y0 + t - 1, edge)
        rect(img, X0, Y1 - t, X1 - 1, Y1 - 1, edge)
        rect(img, X0, Y0, X0 + t - 1, Y1 - 1, edge)
        rect(img, X1 - t, Y0, X1 - 1, Y1 - 1, edge)


def slanted(img, size, top, bottom, y0, y1, fill, edge):
    """A four-sided shape between grid rows y0 and y1 whose left and right
    ends run from `top` (left, right) to `bottom`, with an outline."""
    s = size / 16.0
    t = outline_width(size)
    Y0, Y1 = int(y0 * s + 0.5), int(y1 * s + 0.5)
    for Y in range(Y0, Y1):
        f = (Y + 0.5 - Y0) / (Y1 - Y0)
        left = int((top[0] + (bottom[0] - top[0]) * f) * s + 0.5)
        right = int((top[1] + (bottom[1] - top[1]) * f) * s + 0.5)
        edge_row = Y < Y0 + t or Y >= Y1 - t
        for X in range(max(0, left), min(size, right)):
            img[Y][X] = edge if edge_row or X < left + t or X >= right - t else fill


def open_folder(size=16):
    img = blank(size, KEY)
    dark, back, front = (128, 96, 0), (224, 176, 48), (255, 216, 96)
    box(img, size, 1, 3, 6, 5, back, dark)      # the tab
    box(img, size, 1, 4, 13, 14, back, dark)    # the back
    slanted(img, size, (5, 16), (1.5, 13), 7, 14, front, dark)  # the opened front flap
    return img


def diskette(size=16):
    img = blank(size, KEY)
    body, dark, label, shutter = (40, 60, 150), (10, 20, 70), (250, 250, 250), (180, 180, 190)
    box(img, size, 1, 1, 15, 15, body, dark)
    box(img, size, 4, 1, 12, 6, shutter, dark)
    box(img, size, 9, 2, 11, 5, dark)
    box(img, size, 3, 8, 13, 15, label, dark)
    s = size / 16.0
    t = outline_width(size)
    for y in (10.5, 12.5):
        Y = int(y * s)
        rect(img, int(5 * s + 0.5), Y, int(11 * s + 0.5) - 1, Y + t - 1, (120, 120, 120))
    # the clipped corner at the top right
    X1, Y0 = int(15 * s + 0.5), int(s + 0.5)
    rect(img, X1 - t, Y0, X1 - 1, Y0 + t - 1, KEY)
    return img


def icon_image(size):
    """Two stacked pages with an orange arrow between them: a copy."""
    s = size / 32.0
    img = [[(0, 0, 0, 0) for _ in range(size)] for _ in range(size)]

    def page(x0, y0, x1, y1, fill, edge):
        X0, Y0, X1, Y1 = (int(round(v * s)) for v in (x0, y0, x1, y1))
        for y in range(Y0, Y1 + 1):
            for x in range(X0, X1 + 1):
                img[y][x] = edge + (255,) if x in (X0, X1) or y in (Y0, Y1) else fill + (255,)

    page(2, 2, 19, 25, (225, 235, 250), (40, 70, 140))
    page(12, 6, 29, 29, (255, 255, 255), (40, 70, 140))
    # lines of text on the front page
    for yy in (12, 16, 20, 24):
        y = int(round(yy * s))
        for x in range(int(round(15 * s)), int(round(26 * s)) + 1):
            img[y][x] = (150, 160, 180, 255)
    # orange arrow pointing right-down
    orange = (255, 128, 0, 255)
    for i in range(int(round(11 * s))):
        x, y = int(round(4 * s)) + i, int(round(14 * s)) + i // 2
        for t in range(max(1, int(round(2 * s)))):
            img[min(size - 1, y + t)][x] = orange
    tip_x, tip_y = int(round(14 * s)), int(round(19 * s))
    for d in range(int(round(5 * s))):
        img[max(0, tip_y - d)][max(0, tip_x - d // 2)] = orange
        img[tip_y][max(0, tip_x - d)] = orange
    return img


# --- file formats ---------------------------------------------------------

def bmp24(img):
    """A bottom-up 24-bit BMP file."""
    h, w = len(img), len(img[0])
    stride = (w * 3 + 3) & ~3
    rows = b''
    for y in range(h - 1, -1, -1):
        row = b''.join(bytes((b, g, r)) for (r, g, b) in img[y])
        rows += row + b'\0' * (stride - len(row))
    info = struct.pack('<IiiHHIIiiII', 40, w, h, 1, 24, 0, len(rows), 2835, 2835, 0, 0)
    head = struct.pack('<2sIHHI', b'BM', 14 + len(info) + len(rows), 0, 0, 14 + len(info))
    return head + info + rows


def ico(images):
    """An icon file with one 32-bit image (with AND mask) per entry."""
    blobs = []
    for img in images:
        n = len(img)
        xor = b''.join(bytes((b, g, r, a)) for y in range(n - 1, -1, -1) for (r, g, b, a) in img[y])
        mask_stride = ((n + 31) // 32) * 4
        mask = b''
        for y in range(n - 1, -1, -1):
            row = bytearray(mask_stride)
            for x in range(n):
                if img[y][x][3] == 0:
                    row[x // 8] |= 0x80 >> (x % 8)
            mask += bytes(row)
        info = struct.pack('<IiiHHIIiiII', 40, n, n * 2, 1, 32, 0, len(xor) + len(mask), 0, 0, 0, 0)
        blobs.append((n, info + xor + mask))
    out = struct.pack('<HHH', 0, 1, len(blobs))
    offset = 6 + 16 * len(blobs)
    for n, blob in blobs:
        out += struct.pack('<BBBBHHII', n, n, 0, 0, 1, 32, len(blob), offset)
        offset += len(blob)
    return out + b''.join(blob for _, blob in blobs)


def write(name, data):
    with open(os.path.join(HERE, name), 'wb') as f:
        f.write(data)


# The sizes the program picks from by the screen's scale (16 at 100 %);
# resource_ids.h and ui_resources.rc name them.
PICTURE_SIZES = (16, 20, 24, 32, 40, 48)
ICON_SIZES = (16, 20, 24, 32, 40, 48, 64)

if __name__ == '__main__':
    for size in PICTURE_SIZES:
        suffix = '' if size == 16 else '_%d' % size
        write('open_folder%s.bmp' % suffix, bmp24(open_folder(size)))
        write('diskette%s.bmp' % suffix, bmp24(diskette(size)))
    write('vantorel.ico', ico([icon_image(size) for size in ICON_SIZES]))
