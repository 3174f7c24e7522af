#!/usr/bin/env python3
"""Checks our HWP and HWPX files with readers that are not ours: Python's own compound-file
walk and zlib for HWP (every record stream inflates and its record headers end exactly at its
end), unzip -t, Python's zipfile and xmllint for HWPX."""
import struct
import subprocess
import sys
import tempfile
import zipfile
import zlib
from pathlib import Path

END, FREE = 0xFFFFFFFE, 0xFFFFFFFF


def compound_streams(data):
    assert data[:8] == bytes.fromhex("D0CF11E0A1B11AE1"), "compound file signature"
    shift, mini_shift = struct.unpack_from("<HH", data, 30)
    size = 1 << shift
    fat_count, dir_start = struct.unpack_from("<II", data, 44)
    cutoff, minifat_start = struct.unpack_from("<II", data, 56)
    difat = [s for s in struct.unpack_from("<109I", data, 76) if s != FREE][:fat_count]
    sector = lambda n: data[(n + 1) * size:(n + 2) * size]
    fat = [v for n in difat for v in struct.unpack(f"<{size // 4}I", sector(n))]

    def chain(table, start):
        seen = []
        while start != END:
            assert start not in seen, "chain cycle"
            seen.append(start)
            start = table[start]
        return seen

    read = lambda start: b"".join(sector(n) for n in chain(fat, start)) if start != END else b""
    directory = read(dir_start)
    entries = [directory[i:i + 128] for i in range(0, len(directory), 128)]
    root_start = struct.unpack_from("<I", entries[0], 116)[0]
    mini = read(root_start)
    minifat = list(struct.unpack(f"<{len(read(minifat_start)) // 4}I", read(minifat_start))) if minifat_start != END else []
    names = {}

    def walk(index, prefix):
        if index == FREE:
            return
        e = entries[index]
        name_len = struct.unpack_from("<H", e, 64)[0]
        name = e[:max(name_len - 2, 0)].decode("utf-16-le")
        kind = e[66]
        left, right, child = struct.unpack_from("<III", e, 68)
        start, length = struct.unpack_from("<IQ", e, 116)
        walk(left, prefix)
        if kind == 2:
            if length < cutoff:
                body = b"".join(mini[n * 64:(n + 1) * 64] for n in chain(minifat, start)) if length else b""
            else:
                body = read(start)
            names[prefix + name] = body[:length]
        elif kind == 1:
            walk(child, prefix + name + "/")
        walk(right, prefix)

    walk(struct.unpack_from("<I", entries[0], 76)[0], "")
    return names


def walk_records(stream, name):
    at = 0
    while at < len(stream):
        header = struct.unpack_from("<I", stream, at)[0]
        at += 4
        size = header >> 20
        if size == 0xFFF:
            size = struct.unpack_from("<I", stream, at)[0]
            at += 4
        at += size
    assert at == len(stream), f"{name}: records end at {at}, stream at {len(stream)}"


def check_hwp(path):
    streams = compound_streams(path.read_bytes())
    header = streams["FileHeader"]
    assert header.startswith(b"HWP Document File"), "signature"
    compressed = struct.unpack_from("<I", header, 36)[0] & 1
    record_streams = ["DocInfo"] + sorted(n for n in streams if n.startswith("BodyText/"))
    assert len(record_streams) > 1, "no sections"
    for name in record_streams:
        data = zlib.decompressobj(-15).decompress(streams[name]) if compressed else streams[name]
        walk_records(data, name)


def check_hwpx(path):
    subprocess.run(["unzip", "-tq", str(path)], check=True, stdout=subprocess.DEVNULL)
    with zipfile.ZipFile(path) as z:
        first = z.infolist()[0]
        assert first.filename == "mimetype" and first.compress_type == zipfile.ZIP_STORED, "mimetype first, stored"
        assert z.read("mimetype") == b"application/hwp+zip"
        with tempfile.TemporaryDirectory() as tmp:
            for info in z.infolist():
                if info.filename.endswith((".xml", ".hpf")):
                    target = Path(tmp) / info.filename.replace("/", "_")
                    target.write_bytes(z.read(info))
                    subprocess.run(["xmllint", "--noout", str(target)], check=True)


def main():
    files = sorted(Path(sys.argv[1]).glob("*.hwp*"))
    assert files, "no files"
    for f in files:
        (check_hwpx if f.suffix == ".hwpx" else check_hwp)(f)
        print(f"ok {f.name}")


main()
