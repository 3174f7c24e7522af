import { describe, expect, it } from "vitest";
import { orientedJpeg } from "../../reports/fill/testPackages";
import { exifOrientationOf, readExifCaptureTime } from "./exif";

type Entry = { tag: number; text: string };

// A JPEG with one APP1 Exif block: IFD0 (its own entries and a pointer to the Exif IFD).
function jpeg(little: boolean, ifd0: Entry[], exif: Entry[], before: number[] = []): Blob {
  const tiff: number[] = [];
  const u16 = (v: number) => (little ? [v & 255, v >> 8] : [v >> 8, v & 255]);
  const u32 = (v: number) => (little ? [v & 255, (v >> 8) & 255, (v >> 16) & 255, v >>> 24] : [v >>> 24, (v >> 16) & 255, (v >> 8) & 255, v & 255]);
  const ifd0Count = ifd0.length + 1;
  const ifd0Size = 2 + ifd0Count * 12 + 4;
  const exifStart = 8 + ifd0Size;
  const exifSize = 2 + exif.length * 12 + 4;
  let dataAt = exifStart + exifSize;
  const data: number[] = [];
  const entry = (e: Entry) => {
    const bytes = [...new TextEncoder().encode(e.text), 0];
    const out = [...u16(e.tag), ...u16(2), ...u32(bytes.length), ...u32(dataAt)];
    data.push(...bytes);
    dataAt += bytes.length;
    return out;
  };
  tiff.push(...(little ? [0x49, 0x49] : [0x4d, 0x4d]), ...u16(42), ...u32(8));
  tiff.push(...u16(ifd0Count), ...ifd0.flatMap(entry), ...u16(0x8769), ...u16(4), ...u32(1), ...u32(exifStart), ...u32(0));
  tiff.push(...u16(exif.length), ...exif.flatMap(entry), ...u32(0));
  tiff.push(...data);
  const payload = [..."Exif"].map((c) => c.charCodeAt(0)).concat([0, 0], tiff);
  const length = payload.length + 2;
  return new Blob([new Uint8Array([0xff, 0xd8, ...before, 0xff, 0xe1, length >> 8, length & 255, ...payload, 0xff, 0xd9])], {
    type: "image/jpeg",
  });
}

const ORIGINAL = 36867;
const DIGITIZED = 36868;
const local = (...parts: [number, number, number, number, number, number]) =>
  new Date(parts[0], parts[1] - 1, parts[2], parts[3], parts[4], parts[5]).toISOString();

describe("readExifCaptureTime", () => {
  it.each([
    ["little-endian", true],
    ["big-endian", false],
  ])("reads DateTimeOriginal over DateTimeDigitized (%s)", async (_name, little) => {
    const file = jpeg(little, [], [
      { tag: DIGITIZED, text: "2024:01:01 00:00:00" },
      { tag: ORIGINAL, text: "2025:03:05 14:30:09" },
    ]);
    expect(await readExifCaptureTime(file)).toBe(local(2025, 3, 5, 14, 30, 9));
  });

  it("falls back to DateTimeDigitized, also in the first directory", async () => {
    expect(await readExifCaptureTime(jpeg(true, [{ tag: DIGITIZED, text: "2025:03:05T08:00:00" }], []))).toBe(
      local(2025, 3, 5, 8, 0, 0),
    );
  });

  it("walks past other segments but stops at the scan", async () => {
    const app0 = [0xff, 0xe0, 0x00, 0x04, 0x00, 0x00];
    const exif = [{ tag: ORIGINAL, text: "2025:03:05 14:30:09" }];
    expect(await readExifCaptureTime(jpeg(true, [], exif, app0))).toBe(local(2025, 3, 5, 14, 30, 9));
    expect(await readExifCaptureTime(jpeg(true, [], exif, [0xff, 0xda, 0x00, 0x02]))).toBeNull();
  });

  it("skips an entry whose value lies past the data and answers nothing for other files", async () => {
    const bytes = new Uint8Array(await jpeg(true, [], [{ tag: ORIGINAL, text: "2025:03:05 14:30:09" }]).arrayBuffer());
    const cut = bytes.slice(0, bytes.length - 12);
    expect(await readExifCaptureTime(new Blob([cut], { type: "image/jpeg" }))).toBeNull();
    expect(await readExifCaptureTime(new Blob([bytes], { type: "image/png" }))).toBeNull();
    expect(await readExifCaptureTime(jpeg(true, [], [{ tag: ORIGINAL, text: "not a date at all, no" }]))).toBeNull();
  });
});

describe("exifOrientationOf", () => {
  it.each([
    { bytes: orientedJpeg(6, 4, 3), expected: 6 },
    { bytes: orientedJpeg(8, 4, 3, false), expected: 8 },
    { bytes: orientedJpeg(null, 4, 3), expected: 1 },
    { bytes: orientedJpeg(9, 4, 3), expected: 1 },
    { bytes: orientedJpeg(6, 4, 3).slice(0, 20), expected: 1 },
    { bytes: new Uint8Array([0x89, 0x50, 0x4e, 0x47]), expected: 1 },
  ])("reads $expected", ({ bytes, expected }) => {
    expect(exifOrientationOf(bytes)).toBe(expected);
  });
});
