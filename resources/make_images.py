#!/usr/bin/env python3
"""Draws the program's pictures: the icon (16x16 and 32x32, 32-bit colour with
alpha) and the two 16x16 button pictures (24-bit, magenta is transparent).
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

def open_folder():
    img = blank(16, KEY)
    dark, back, front = (128, 96, 0), (224, 176, 48), (255, 216, 96)
    # back of the folder with its tab
    rect(img, 1, 3, 5, 4, back)
    rect(img, 1, 4, 12, 13, back)
    frame(img, 1, 4, 12, 13, dark)
    for x in range(1, 6):
        img[3][x] = dark
    # opened front flap, slanted
    for row, y in enumerate(range(7, 14)):
        left = max(1, 5 - row // 2)
        right = min(15, 15 - row // 2)
        for x in range(left, right + 1):
            img[y][x] = front
        img[y][left] = dark
        img[y][right] = dark
    for x in range(4, 16):
        img[7][x] = dark
    for x in range(1, 13):
        img[13][x] = dark
    return img


def diskette():
    img = blank(16, KEY)
    body, dark, label, shutter = (40, 60, 150), (10, 20, 70), (250, 250, 250), (180, 180, 190)
    rect(img, 1, 1, 14, 14, body)
    frame(img, 1, 1, 14, 14, dark)
    img[1][14] = KEY  # clipped corner
    rect(img, 4, 1, 11, 5, shutter)
    rect(img, 9, 2, 10, 4, dark)
    rect(img, 3, 8, 12, 14, label)
    frame(img, 3, 8, 12, 14, dark)
    for y in (10, 12):
        rect(img, 5, y, 10, y, (120, 120, 120))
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


if __name__ == '__main__':
    write('open_folder.bmp', bmp24(open_folder()))
    write('diskette.bmp', bmp24(diskette()))
    write('vantorel.ico', ico([icon_image(16), icon_image(32)]))
