#!/usr/bin/env python3
"""Writes the advance widths of the font the application ships (NanumGothic) as a C++ table:
thousandths of an em for U+0020..U+00FF, and one width for Hangul and other full-width text.
Run at build time: font_widths.py FONT.ttf OUT.inc"""
import struct
import sys


def tables(data):
    count = struct.unpack_from(">H", data, 4)[0]
    out = {}
    for i in range(count):
        tag, _, offset, length = struct.unpack_from(">4sIII", data, 12 + 16 * i)
        out[tag.decode()] = (offset, length)
    return out


def cmap_format4(data, offset):
    count = struct.unpack_from(">H", data, offset + 2)[0]
    for i in range(count):
        platform, encoding, sub = struct.unpack_from(">HHI", data, offset + 4 + 8 * i)
        at = offset + sub
        if platform == 3 and encoding == 1 and struct.unpack_from(">H", data, at)[0] == 4:
            segs = struct.unpack_from(">H", data, at + 6)[0] // 2
            ends = struct.unpack_from(f">{segs}H", data, at + 14)
            starts = struct.unpack_from(f">{segs}H", data, at + 16 + 2 * segs)
            deltas = struct.unpack_from(f">{segs}h", data, at + 16 + 4 * segs)
            range_at = at + 16 + 6 * segs
            ranges = struct.unpack_from(f">{segs}H", data, range_at)

            def glyph(code):
                for k in range(segs):
                    if starts[k] <= code <= ends[k]:
                        if ranges[k] == 0:
                            return (code + deltas[k]) & 0xFFFF
                        g = struct.unpack_from(">H", data, range_at + 2 * k + ranges[k] + 2 * (code - starts[k]))[0]
                        return (g + deltas[k]) & 0xFFFF if g else 0
                return 0

            return glyph
    raise SystemExit("font has no Unicode BMP cmap")


def main():
    font, out = sys.argv[1], sys.argv[2]
    data = open(font, "rb").read()
    t = tables(data)
    units = struct.unpack_from(">H", data, t["head"][0] + 18)[0]
    metrics = struct.unpack_from(">H", data, t["hhea"][0] + 34)[0]
    glyph = cmap_format4(data, t["cmap"][0])

    def advance(code):
        g = min(glyph(code), metrics - 1)
        return struct.unpack_from(">H", data, t["hmtx"][0] + 4 * g)[0] * 1000 // units

    latin = [advance(c) for c in range(0x20, 0x100)]
    with open(out, "w") as f:
        f.write("// Generated from %s by font_widths.py at build time.\n" % font.rsplit("/", 1)[-1])
        f.write("constexpr int kLatinWidths[224] = {%s};\n" % ", ".join(map(str, latin)))
        f.write("constexpr int kFullWidth = %d;\n" % advance(0xAC00))


main()
