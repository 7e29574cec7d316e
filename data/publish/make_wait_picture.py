#!/usr/bin/env python3
"""Draws the picture of the file-transfer dialog and writes it as a one-frame GIF.

    python3 make_wait_picture.py [OUTPUT]      (default: 206.gif beside this script)

The picture is 302 by 147 pixels. The dialog shows its top left part (about 193 by 130
pixels): a title band, the message text drawn by the program at (10, 30), a book sending
its pages up to a cloud, and the two progress bars at y 93 and 110 over a plain field.
Only the Python standard library is used: shapes are sampled 4 by 4 times per pixel,
the colours reduced to a palette by median cut, and the GIF written with LZW.
"""

import math
import os
import struct
import sys

WIDTH, HEIGHT = 302, 147
SAMPLES = 4


def mix(a, b, t):
    return tuple(a[i] + (b[i] - a[i]) * t for i in range(3))


def hex_colour(text):
    return tuple(int(text[i:i + 2], 16) for i in (0, 2, 4))


BAND_LEFT = hex_colour("1d4f91")
BAND_RIGHT = hex_colour("2f86c8")
FIELD_TOP = hex_colour("f7fafd")
FIELD_BOTTOM = hex_colour("dfe9f4")
BOOK_COVER = hex_colour("e8613c")
BOOK_SPINE = hex_colour("b8432a")
PAGE = hex_colour("ffffff")
PAGE_EDGE = hex_colour("a9bcd1")
CLOUD = hex_colour("ffffff")
CLOUD_EDGE = hex_colour("9fbad6")
ARROW = hex_colour("2f86c8")
DOT = hex_colour("8fb3d9")


def rounded_box(x, y, left, top, right, bottom, radius):
    """True inside a rectangle with rounded corners."""
    if x < left or x > right or y < top or y > bottom:
        return False
    cx = min(max(x, left + radius), right - radius)
    cy = min(max(y, top + radius), bottom - radius)
    return (x - cx) ** 2 + (y - cy) ** 2 <= radius * radius


def circle(x, y, cx, cy, r):
    return (x - cx) ** 2 + (y - cy) ** 2 <= r * r


def cloud(x, y, grow=0.0):
    return (circle(x, y, 140, 67, 11 + grow) or circle(x, y, 155, 61, 15 + grow) or
            circle(x, y, 170, 68, 10 + grow) or
            rounded_box(x, y, 130 - grow, 66 - grow, 179 + grow, 80 + grow, 7 + grow))


def up_arrow(x, y):
    # Shaft and head of the arrow inside the cloud.
    if 151.5 <= x <= 158.5 and 63 <= y <= 76:
        return True
    return 55 <= y <= 66 and abs(x - 155) <= (y - 55) * 0.9


def paper_trail(x, y):
    # Three small sheets flying from the book towards the cloud, rising as they go.
    for index, (sx, sy) in enumerate(((82, 70), (99, 63), (116, 57))):
        angle = -0.35 + index * 0.18
        dx, dy = x - sx, y - sy
        rx = dx * math.cos(angle) + dy * math.sin(angle)
        ry = -dx * math.sin(angle) + dy * math.cos(angle)
        if abs(rx) <= 4.5 and abs(ry) <= 5.5:
            edge = abs(rx) > 3.6 or abs(ry) > 4.6
            return PAGE_EDGE if edge else PAGE
    return None


def book(x, y):
    # A book seen from the front: the cover with its spine and a title label, the pages
    # showing at the right and the bottom behind it.
    if rounded_box(x, y, 33, 50, 61, 83, 3):
        if x < 38:
            return BOOK_SPINE
        if 42 <= x <= 56 and 57 <= y <= 60:
            return PAGE
        if 42 <= x <= 52 and 63 <= y <= 64.5:
            return PAGE
        return BOOK_COVER
    if rounded_box(x, y, 36, 53, 65, 87, 2):
        return PAGE_EDGE if (x > 63.5 or y > 85.5) else PAGE
    return None


def colour_at(x, y):
    # Title band with a soft lower edge.
    if y < 20:
        base = mix(BAND_LEFT, BAND_RIGHT, x / WIDTH)
        # A row of faint dots along the band.
        if 6 <= y <= 14 and int(x) % 14 in (5, 6, 7) and circle(x, y, int(x) // 14 * 14 + 6.5, 10, 1.6):
            return mix(base, (255, 255, 255), 0.25)
        return base
    if y < 22:
        return hex_colour("6fa6da")
    field = mix(FIELD_TOP, FIELD_BOTTOM, (y - 22) / (HEIGHT - 22))
    # The pictogram sits between the message text and the bars of the dialog.
    colour = book(x, y)
    if colour:
        return colour
    colour = paper_trail(x, y)
    if colour:
        return colour
    if up_arrow(x, y) and cloud(x, y):
        return ARROW
    if cloud(x, y):
        return CLOUD
    if cloud(x, y, 1.5):
        return CLOUD_EDGE
    # A shadow line under the pictogram.
    if 88 <= y <= 89 and 28 <= x <= 185:
        return mix(field, DOT, 0.5)
    # Beyond the part the dialog shows: large pale circles as decoration.
    if x > 200 and (circle(x, y, 262, 96, 46) or circle(x, y, 226, 128, 26)):
        return mix(field, DOT, 0.22)
    return field


def render():
    pixels = []
    step = 1.0 / SAMPLES
    for py in range(HEIGHT):
        for px in range(WIDTH):
            r = g = b = 0.0
            for sy in range(SAMPLES):
                for sx in range(SAMPLES):
                    c = colour_at(px + (sx + 0.5) * step, py + (sy + 0.5) * step)
                    r += c[0]
                    g += c[1]
                    b += c[2]
            n = SAMPLES * SAMPLES
            pixels.append((round(r / n), round(g / n), round(b / n)))
    return pixels


def median_cut(pixels, count):
    """A palette of at most count colours and each pixel's index in it."""
    histogram = {}
    for pixel in pixels:
        histogram[pixel] = histogram.get(pixel, 0) + 1
    boxes = [list(histogram)]
    while len(boxes) < count:
        # Split the box with the widest channel range.
        best, best_range, best_channel = None, -1, 0
        for index, box in enumerate(boxes):
            if len(box) < 2:
                continue
            for channel in range(3):
                values = [colour[channel] for colour in box]
                spread = max(values) - min(values)
                if spread > best_range:
                    best, best_range, best_channel = index, spread, channel
        if best is None or best_range == 0:
            break
        box = sorted(boxes.pop(best), key=lambda colour: colour[best_channel])
        total = sum(histogram[colour] for colour in box)
        running, cut = 0, 1
        for cut in range(1, len(box)):
            running += histogram[box[cut - 1]]
            if running * 2 >= total:
                break
        boxes.extend([box[:cut], box[cut:]])
    palette, lookup = [], {}
    for box in boxes:
        weight = sum(histogram[colour] for colour in box)
        average = tuple(round(sum(colour[c] * histogram[colour] for colour in box) / weight) for c in range(3))
        for colour in box:
            lookup[colour] = len(palette)
        palette.append(average)
    return palette, [lookup[pixel] for pixel in pixels]


def lzw(indices, min_code_size):
    clear, end = 1 << min_code_size, (1 << min_code_size) + 1
    output, bit_buffer, bit_count = bytearray(), 0, 0

    def emit(code, size):
        nonlocal bit_buffer, bit_count
        bit_buffer |= code << bit_count
        bit_count += size
        while bit_count >= 8:
            output.append(bit_buffer & 0xFF)
            bit_buffer >>= 8
            bit_count -= 8

    table = {(i,): i for i in range(clear)}
    next_code, size = end + 1, min_code_size + 1
    emit(clear, size)
    current = ()
    for index in indices:
        candidate = current + (index,)
        if candidate in table:
            current = candidate
            continue
        emit(table[current], size)
        if next_code < 4096:
            table[candidate] = next_code
            next_code += 1
            if next_code > (1 << size) and size < 12:
                size += 1
        else:
            emit(clear, size)
            table = {(i,): i for i in range(clear)}
            next_code, size = end + 1, min_code_size + 1
        current = (index,)
    if current:
        emit(table[current], size)
    emit(end, size)
    if bit_count:
        output.append(bit_buffer & 0xFF)
    return bytes(output)


def write_gif(path, palette, indices):
    palette = palette + [(0, 0, 0)] * (256 - len(palette))
    data = lzw(indices, 8)
    with open(path, "wb") as gif:
        gif.write(b"GIF89a" + struct.pack("<HHBBB", WIDTH, HEIGHT, 0xF7, 0, 0))
        gif.write(bytes(channel for colour in palette for channel in colour))
        gif.write(b"," + struct.pack("<HHHHB", 0, 0, WIDTH, HEIGHT, 0) + bytes([8]))
        for start in range(0, len(data), 255):
            block = data[start:start + 255]
            gif.write(bytes([len(block)]) + block)
        gif.write(b"\x00;")


def main():
    output = sys.argv[1] if len(sys.argv) > 1 else os.path.join(os.path.dirname(os.path.abspath(__file__)), "206.gif")
    palette, indices = median_cut(render(), 256)
    write_gif(output, palette, indices)


if __name__ == "__main__":
    main()
