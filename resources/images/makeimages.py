#!/usr/bin/env python3
"""Turns Veltrane's text pixel maps into the toolbar bitmap, the icons and the
PNG renderings that the program embeds.

A pixel map file holds named maps, each a "[name]" line followed by its rows,
one character per pixel. The sixteen standard colours have fixed characters
(STANDARD below); a file may add colours of its own with
    colour CHAR RRGGBB FALLBACK
where FALLBACK is the standard character used where only sixteen colours are
available, and may name one character as see-through with
    transparent CHAR
Lines starting with '#' are comments.

    makeimages.py SOURCE_DIR OUTPUT_DIR        writes every image
    makeimages.py SOURCE_DIR --preview PNG     one enlarged sheet of all maps
"""

import os
import struct
import sys
import zlib

# The standard 16-colour palette in its usual order, with the character that
# draws each colour in the pixel maps.
STANDARD = [
    ("k", (0, 0, 0)),
    ("r", (128, 0, 0)),
    ("g", (0, 128, 0)),
    ("o", (128, 128, 0)),
    ("n", (0, 0, 128)),
    ("p", (128, 0, 128)),
    ("t", (0, 128, 128)),
    ("s", (192, 192, 192)),
    ("d", (128, 128, 128)),
    ("R", (255, 0, 0)),
    ("G", (0, 255, 0)),
    ("Y", (255, 255, 0)),
    ("B", (0, 0, 255)),
    ("M", (255, 0, 255)),
    ("C", (0, 255, 255)),
    ("W", (255, 255, 255)),
]
STANDARD_INDEX = {char: index for index, (char, _) in enumerate(STANDARD)}
STANDARD_RGB = [rgb for _, rgb in STANDARD]


class PixelMapError(Exception):
    pass


class PixelMap:
    """One drawing: rows of characters and the colours they stand for."""

    def __init__(self, name, rows, colours, fallback, transparent):
        self.name = name
        self.rows = rows
        self.colours = colours        # char -> (r, g, b)
        self.fallback = fallback      # char -> standard palette index
        self.transparent = transparent
        self.width = len(rows[0])
        self.height = len(rows)

    def is_transparent(self, x, y):
        return self.rows[y][x] == self.transparent

    def rgb(self, x, y):
        return self.colours[self.rows[y][x]]

    def standard_index(self, x, y):
        return self.fallback[self.rows[y][x]]


def read_maps(path):
    """Reads a pixel map file; returns its maps in file order."""
    colours = {char: rgb for char, rgb in STANDARD}
    fallback = dict(STANDARD_INDEX)
    transparent = None
    maps, name, rows = [], None, []

    def finish():
        if name is None:
            return
        if not rows or any(len(row) != len(rows[0]) for row in rows):
            raise PixelMapError(f"{path}: map [{name}] has rows of different lengths")
        for row in rows:
            for char in row:
                if char not in colours and char != transparent:
                    raise PixelMapError(f"{path}: map [{name}] uses the undefined character '{char}'")
        maps.append(PixelMap(name, list(rows), colours, fallback, transparent))

    with open(path, encoding="ascii") as f:
        for line in f:
            line = line.rstrip("\n")
            if not line.strip() or line.startswith("#"):
                continue
            words = line.split()
            if words[0] == "colour" and len(words) == 4:
                char, hexrgb, standard = words[1], words[2], words[3]
                if len(char) != 1 or standard not in STANDARD_INDEX:
                    raise PixelMapError(f"{path}: bad colour line '{line}'")
                try:
                    colours[char] = tuple(int(hexrgb[i:i + 2], 16) for i in (0, 2, 4))
                except ValueError:
                    raise PixelMapError(f"{path}: bad colour '{hexrgb}'") from None
                fallback[char] = STANDARD_INDEX[standard]
            elif words[0] == "transparent" and len(words) == 2:
                transparent = words[1]
                colours.pop(transparent, None)
            elif line.startswith("[") and line.endswith("]"):
                finish()
                name, rows = line[1:-1], []
            elif name is not None:
                rows.append(line)
            else:
                raise PixelMapError(f"{path}: unexpected line '{line}'")
    finish()
    return maps


def side_by_side(maps):
    """Joins maps of one height into a single strip, left to right."""
    if any(m.height != maps[0].height for m in maps):
        raise PixelMapError("the toolbar images differ in height")
    rows = ["".join(m.rows[y] for m in maps) for y in range(maps[0].height)]
    return PixelMap("strip", rows, maps[0].colours, maps[0].fallback, maps[0].transparent)


def bitmap_info_header(width, height, bits, image_size, colours_used):
    return struct.pack("<IiiHHIIiiII", 40, width, height, 1, bits, 0, image_size, 0, 0, colours_used, 0)


def palette_bytes(rgbs):
    return b"".join(struct.pack("<BBBB", b, g, r, 0) for r, g, b in rgbs)


def row_stride(width, bits):
    return ((width * bits + 31) // 32) * 4


def pack_rows(width, height, bits, value_at):
    """Bottom-up rows of pixel values at 1, 4, 8 or 24 bits, each padded to four bytes."""
    stride = row_stride(width, bits)
    data = bytearray()
    for y in reversed(range(height)):
        row = bytearray()
        if bits == 24:
            for x in range(width):
                r, g, b = value_at(x, y)
                row += bytes((b, g, r))
        else:
            per_byte = 8 // bits
            for x0 in range(0, width, per_byte):
                byte = 0
                for i in range(per_byte):
                    x = x0 + i
                    value = value_at(x, y) if x < width else 0
                    byte |= value << (8 - bits * (i + 1))
                row.append(byte)
        row += bytes(stride - len(row))
        data += row
    return bytes(data)


def write_bmp(path, pixel_map):
    """A 4-bit BMP with the standard palette; see-through pixels are not allowed."""
    width, height = pixel_map.width, pixel_map.height
    pixels = pack_rows(width, height, 4, pixel_map.standard_index)
    offset = 14 + 40 + 16 * 4
    header = struct.pack("<2sIHHI", b"BM", offset + len(pixels), 0, 0, offset)
    with open(path, "wb") as f:
        f.write(header + bitmap_info_header(width, height, 4, len(pixels), 16) + palette_bytes(STANDARD_RGB) + pixels)


def icon_image(pixel_map, bits):
    """One image of an icon file: header, palette, colour rows, then the see-through mask."""
    width, height = pixel_map.width, pixel_map.height
    palette = []
    if bits == 4:
        palette = STANDARD_RGB

        def value_at(x, y):
            return 0 if pixel_map.is_transparent(x, y) else pixel_map.standard_index(x, y)
    elif bits == 8:
        used = sorted({pixel_map.rgb(x, y) for y in range(height) for x in range(width)
                       if not pixel_map.is_transparent(x, y)})
        if len(used) > 255:
            raise PixelMapError(f"map [{pixel_map.name}] has more than 255 colours")
        palette = [(0, 0, 0)] + used + [(0, 0, 0)] * (255 - len(used))
        index = {rgb: i + 1 for i, rgb in enumerate(used)}

        def value_at(x, y):
            return 0 if pixel_map.is_transparent(x, y) else index[pixel_map.rgb(x, y)]
    else:
        def value_at(x, y):
            return (0, 0, 0) if pixel_map.is_transparent(x, y) else pixel_map.rgb(x, y)

    colour_rows = pack_rows(width, height, bits, value_at)
    mask_rows = pack_rows(width, height, 1, lambda x, y: 1 if pixel_map.is_transparent(x, y) else 0)
    # The header's height counts the colour rows and the mask together.
    header = bitmap_info_header(width, 2 * height, bits, len(colour_rows) + len(mask_rows), 0)
    return header + palette_bytes(palette) + colour_rows + mask_rows


def write_ico(path, images):
    """An icon file from (pixel map, bits per pixel) pairs, in the given order."""
    blobs = [icon_image(m, bits) for m, bits in images]
    data = struct.pack("<HHH", 0, 1, len(images))
    offset = 6 + 16 * len(images)
    for (m, bits), blob in zip(images, blobs):
        colour_count = 16 if bits == 4 else 0
        data += struct.pack("<BBBBHHII", m.width % 256, m.height % 256, colour_count, 0, 1, bits, len(blob), offset)
        offset += len(blob)
    with open(path, "wb") as f:
        f.write(data + b"".join(blobs))


def png_bytes(width, height, rgba_at):
    def chunk(kind, payload):
        return struct.pack(">I", len(payload)) + kind + payload + struct.pack(">I", zlib.crc32(kind + payload))

    raw = bytearray()
    for y in range(height):
        raw.append(0)
        for x in range(width):
            raw += bytes(rgba_at(x, y))
    header = struct.pack(">IIBBBBB", width, height, 8, 6, 0, 0, 0)
    return b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) + chunk(b"IDAT", zlib.compress(bytes(raw), 9)) + chunk(b"IEND", b"")


def write_png(path, pixel_map, sixteen_colours=False):
    def rgba_at(x, y):
        if pixel_map.is_transparent(x, y):
            return (0, 0, 0, 0)
        rgb = STANDARD_RGB[pixel_map.standard_index(x, y)] if sixteen_colours else pixel_map.rgb(x, y)
        return rgb + (255,)

    with open(path, "wb") as f:
        f.write(png_bytes(pixel_map.width, pixel_map.height, rgba_at))


def write_preview(path, maps, scale=8, gap=8):
    """All maps enlarged on one sheet, each in full colour and in sixteen colours."""
    cells = [(m, False) for m in maps] + [(m, True) for m in maps if len(m.colours) > len(STANDARD) + 1]
    width = sum(m.width * scale + gap for m, _ in cells) + gap
    height = max(m.height for m in maps) * scale + 2 * gap
    sheet = [[(96, 112, 96, 255)] * width for _ in range(height)]
    left = gap
    for m, sixteen in cells:
        for y in range(m.height * scale):
            for x in range(m.width * scale):
                px, py = x // scale, y // scale
                if m.is_transparent(px, py):
                    shade = 170 if (x // 4 + y // 4) % 2 else 220
                    colour = (shade, shade, shade, 255)
                else:
                    rgb = STANDARD_RGB[m.standard_index(px, py)] if sixteen else m.rgb(px, py)
                    colour = rgb + (255,)
                sheet[gap + y][left + x] = colour
        left += m.width * scale + gap
    with open(path, "wb") as f:
        f.write(png_bytes(width, height, lambda x, y: sheet[y][x]))


def maps_by_name(source_dir, file_name, names):
    """The maps of a file by name; each of `names` must be there."""
    maps = {m.name: m for m in read_maps(os.path.join(source_dir, file_name))}
    for name in names:
        if name not in maps:
            raise PixelMapError(f"{file_name}: there is no map [{name}]")
    return maps


def build(source_dir, output_dir):
    toolbar = read_maps(os.path.join(source_dir, "toolbar.txt"))
    app = maps_by_name(source_dir, "veltrane.txt", ("48", "32", "16"))
    doc = maps_by_name(source_dir, "veltranedoc.txt", ("32", "16"))

    os.makedirs(output_dir, exist_ok=True)
    write_bmp(os.path.join(output_dir, "toolbar.bmp"), side_by_side(toolbar))
    # The 256-colour image of each size comes first: it is the one a plain image
    # reader shows, its pixels are those of the 24-bit one, and Qt's reader
    # honours its mask (it drops the mask of 24-bit images).
    write_ico(os.path.join(output_dir, "veltrane.ico"),
              [(app[str(size)], bits) for size in (48, 32, 16) for bits in (8, 24, 4)])
    write_ico(os.path.join(output_dir, "veltranedoc.ico"), [(doc[str(size)], 4) for size in (32, 16)])
    for size in (16, 32, 48):
        write_png(os.path.join(output_dir, f"veltrane-{size}.png"), app[str(size)])
    for size in (16, 32):
        write_png(os.path.join(output_dir, f"veltranedoc-{size}.png"), doc[str(size)], sixteen_colours=True)


def main(argv):
    try:
        if len(argv) == 4 and argv[2] == "--preview":
            maps = []
            for name in ("toolbar.txt", "veltrane.txt", "veltranedoc.txt"):
                if os.path.exists(os.path.join(argv[1], name)):
                    maps += read_maps(os.path.join(argv[1], name))
            write_preview(argv[3], maps)
        elif len(argv) == 3:
            build(argv[1], argv[2])
        else:
            sys.stderr.write(__doc__)
            return 2
    except (OSError, PixelMapError) as error:
        sys.stderr.write(f"makeimages: {error}\n")
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
