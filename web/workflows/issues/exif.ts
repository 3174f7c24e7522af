// The camera's capture time and orientation of a JPEG, read from its Exif block with our own walker.

const READ_LIMIT = 256 * 1024;
const TAG_EXIF_IFD = 0x8769;
const TAG_ORIGINAL = 36867;
const TAG_DIGITIZED = 36868;
const TAG_ORIENTATION = 0x0112;
const TYPE_SHORT = 3;

class Reader {
  constructor(
    private readonly view: DataView,
    private readonly little: boolean,
  ) {}
  u16 = (offset: number) => this.view.getUint16(offset, this.little);
  u32 = (offset: number) => this.view.getUint32(offset, this.little);
}

interface Found {
  original?: string;
  digitized?: string;
}

function readAscii(bytes: Uint8Array, start: number, count: number): string {
  let text = "";
  for (let i = start; i < start + count && bytes[i] !== 0; i++) text += String.fromCharCode(bytes[i]!);
  return text;
}

// Walks one directory: the date entries it holds and the Exif directory it points to.
function readDirectory(bytes: Uint8Array, reader: Reader, tiff: number, offset: number, end: number, found: Found): number | null {
  if (offset + 2 > end) return null;
  let exifOffset: number | null = null;
  const count = reader.u16(offset);
  for (let i = 0; i < count; i++) {
    const entry = offset + 2 + i * 12;
    if (entry + 12 > end) break;
    const tag = reader.u16(entry);
    if (tag === TAG_EXIF_IFD) exifOffset = tiff + reader.u32(entry + 8);
    if (tag !== TAG_ORIGINAL && tag !== TAG_DIGITIZED) continue;
    const valueCount = reader.u32(entry + 4);
    if (reader.u16(entry + 2) !== 2 || valueCount < 19 || valueCount > 64) continue;
    const at = valueCount <= 4 ? entry + 8 : tiff + reader.u32(entry + 8);
    if (at + valueCount > end) continue;
    const text = readAscii(bytes, at, valueCount);
    if (tag === TAG_ORIGINAL) found.original ??= text;
    else found.digitized ??= text;
  }
  return exifOffset;
}

function tiffReader(bytes: Uint8Array, tiff: number, end: number): Reader | null {
  if (tiff + 8 > end) return null;
  const order = String.fromCharCode(bytes[tiff]!, bytes[tiff + 1]!);
  if (order !== "II" && order !== "MM") return null;
  const reader = new Reader(new DataView(bytes.buffer, bytes.byteOffset, bytes.byteLength), order === "II");
  return reader.u16(tiff + 2) === 42 ? reader : null;
}

function captureFromTiff(bytes: Uint8Array, tiff: number, end: number): string | null | undefined {
  const reader = tiffReader(bytes, tiff, end);
  if (!reader) return null;
  const firstFound: Found = {};
  const exifOffset = readDirectory(bytes, reader, tiff, tiff + reader.u32(tiff + 4), end, firstFound);
  const exifFound: Found = {};
  if (exifOffset !== null) readDirectory(bytes, reader, tiff, exifOffset, end, exifFound);
  return exifFound.original ?? firstFound.original ?? exifFound.digitized ?? firstFound.digitized;
}

function localIso(text: string | null | undefined): string | null {
  const match = text ? /^(\d{4}):(\d{2}):(\d{2})[ T](\d{2}):(\d{2}):(\d{2})/.exec(text) : null;
  if (!match) return null;
  const [y, mo, d, h, mi, s] = match.slice(1).map(Number) as [number, number, number, number, number, number];
  const date = new Date(y, mo - 1, d, h, mi, s);
  return Number.isNaN(date.getTime()) ? null : date.toISOString();
}

/** Where the TIFF data of a JPEG's first Exif block starts and ends; null without one. */
function exifBlock(bytes: Uint8Array): { tiff: number; end: number } | null {
  if (bytes.length < 4 || bytes[0] !== 0xff || bytes[1] !== 0xd8) return null;
  let offset = 2;
  while (offset + 4 <= bytes.length) {
    if (bytes[offset] !== 0xff) return null;
    const marker = bytes[offset + 1]!;
    if (marker === 0xda) return null;
    const length = (bytes[offset + 2]! << 8) | bytes[offset + 3]!;
    if (length < 2) return null;
    const end = Math.min(bytes.length, offset + 2 + length);
    if (marker === 0xe1 && readAscii(bytes, offset + 4, 4) === "Exif") {
      return { tiff: offset + 10, end };
    }
    offset += 2 + length;
  }
  return null;
}

/** The capture time as an ISO time, from the first Exif block of a JPEG; null otherwise. */
export function exifCaptureTimeOf(bytes: Uint8Array): string | null {
  const block = exifBlock(bytes);
  return block ? localIso(captureFromTiff(bytes, block.tiff, block.end)) : null;
}

/** The Exif orientation of a JPEG (1 to 8, 1 meaning upright), read from its first directory. */
export function exifOrientationOf(bytes: Uint8Array): number {
  const block = exifBlock(bytes);
  const reader = block && tiffReader(bytes, block.tiff, block.end);
  if (!block || !reader) return 1;
  const directory = block.tiff + reader.u32(block.tiff + 4);
  if (directory + 2 > block.end) return 1;
  for (let i = 0; i < reader.u16(directory); i++) {
    const entry = directory + 2 + i * 12;
    if (entry + 12 > block.end) break;
    if (reader.u16(entry) !== TAG_ORIENTATION || reader.u16(entry + 2) !== TYPE_SHORT) continue;
    const value = reader.u16(entry + 8);
    return value >= 1 && value <= 8 ? value : 1;
  }
  return 1;
}

export async function readExifCaptureTime(file: Blob): Promise<string | null> {
  if (file.type !== "image/jpeg" && file.type !== "image/jpg") return null;
  return exifCaptureTimeOf(new Uint8Array(await file.slice(0, READ_LIMIT).arrayBuffer()));
}
