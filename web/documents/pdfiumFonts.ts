// Korean fonts for PDFium. Drawings exported from Korean software often name a system font
// (Batang, Gulim, Dotum, Malgun Gothic ...) without embedding it; PDFium then looks for a
// substitute under /usr/share/fonts of its own file system, which the build exposes on the
// module (build/pdfiumFileSystem.ts). The fonts are placed there before the library starts.
import { DEFAULT_FONT_URLS } from "./fonts";

export const PDFIUM_FONT_FOLDER = "/usr/share/fonts";

/** A font file as PDFium finds it in its folder. */
export interface SubstituteFont {
  fileName: string;
  bytes: Uint8Array;
}

// Sans names (Gulim, Dotum, Malgun Gothic) get NanumGothic, serif ones (Batang, Gungsuh,
// Myeongjo) NanumMyeongjo. PDFium matches a Korean font by charset and style only, and takes
// a folder font for serif only when its family name says "Serif": the serif font is placed
// under such a name (see withSerifFamilyName).
export const SUBSTITUTE_FONT_URLS: Readonly<Record<string, string>> = {
  "NanumGothic.ttf": DEFAULT_FONT_URLS.sans,
  "NanumMyeongjo.ttf": "/fonts/NanumMyeongjo-Regular.ttf",
};
const SERIF_FILES = new Set(["NanumMyeongjo.ttf"]);

const FAMILY_NAME_ID = 1;
const MAC_ROMAN = (platform: number, encoding: number) => platform === 1 && encoding === 0;
const WINDOWS_ENGLISH = (platform: number, language: number) => platform === 3 && language === 0x409;

/**
 * The TrueType font with " Serif" added to its Latin family names. The new name table goes at
 * the end of the file and the table directory points at it; outlines and metrics are untouched.
 */
export function withSerifFamilyName(font: Uint8Array): Uint8Array {
  const view = new DataView(font.buffer, font.byteOffset, font.byteLength);
  const tables = view.getUint16(4);
  let entry = -1;
  for (let i = 0; i < tables; i++) {
    const at = 12 + 16 * i;
    if (String.fromCharCode(font[at]!, font[at + 1]!, font[at + 2]!, font[at + 3]!) === "name") entry = at;
  }
  if (entry < 0) throw new Error("PDFium fonts: the font has no name table");
  const table = view.getUint32(entry + 8);
  const count = view.getUint16(table + 2);
  const storage = table + view.getUint16(table + 4);
  const strings: Uint8Array[] = [];
  const records: number[][] = [];
  for (let i = 0; i < count; i++) {
    const at = table + 6 + 12 * i;
    const [platform, encoding, language, nameId, length, offset] = [0, 2, 4, 6, 8, 10].map((o) => view.getUint16(at + o)) as [number, number, number, number, number, number];
    let text = font.slice(storage + offset, storage + offset + length);
    if (nameId === FAMILY_NAME_ID && MAC_ROMAN(platform, encoding)) {
      text = new Uint8Array([...text, ...new TextEncoder().encode(" Serif")]);
    } else if (nameId === FAMILY_NAME_ID && WINDOWS_ENGLISH(platform, language)) {
      text = new Uint8Array([...text, ...[..." Serif"].flatMap((c) => [0, c.charCodeAt(0)])]);
    }
    records.push([platform, encoding, language, nameId, text.length]);
    strings.push(text);
  }
  const headerSize = 6 + 12 * count;
  const size = headerSize + strings.reduce((sum, text) => sum + text.length, 0);
  const start = Math.ceil(font.length / 4) * 4;
  const out = new Uint8Array(start + Math.ceil(size / 4) * 4);
  out.set(font);
  const write = new DataView(out.buffer);
  write.setUint16(start, 0);
  write.setUint16(start + 2, count);
  write.setUint16(start + 4, headerSize);
  let offset = 0;
  records.forEach((record, i) => {
    const at = start + 6 + 12 * i;
    record.forEach((value, k) => write.setUint16(at + 2 * k, value));
    write.setUint16(at + 10, offset);
    out.set(strings[i]!, start + headerSize + offset);
    offset += strings[i]!.length;
  });
  write.setUint32(entry + 8, start);
  write.setUint32(entry + 12, size);
  return out;
}

export interface PdfiumFileSystem {
  mkdirTree(path: string): void;
  writeFile(path: string, data: Uint8Array): void;
}

let served: Promise<SubstituteFont[]> | null = null;

/** The substitute fonts the application serves, fetched once per page or worker. */
export function servedSubstituteFonts(): Promise<SubstituteFont[]> {
  served ??= Promise.all(
    Object.entries(SUBSTITUTE_FONT_URLS).map(async ([fileName, url]) => {
      const response = await fetch(url);
      if (!response.ok) throw new Error(`PDFium fonts: could not load ${url} (${response.status})`);
      return { fileName, bytes: new Uint8Array(await response.arrayBuffer()) };
    }),
  ).catch((error: unknown) => {
    served = null;
    throw error;
  });
  return served;
}

export function placeSubstituteFonts(fileSystem: PdfiumFileSystem | undefined, fonts: readonly SubstituteFont[]): void {
  if (!fonts.length) return;
  if (!fileSystem) throw new Error("PDFium fonts: this build of the PDFium loader does not expose its file system");
  fileSystem.mkdirTree(PDFIUM_FONT_FOLDER);
  for (const font of fonts) {
    const bytes = SERIF_FILES.has(font.fileName) ? withSerifFamilyName(font.bytes) : font.bytes;
    fileSystem.writeFile(`${PDFIUM_FONT_FOLDER}/${font.fileName}`, bytes);
  }
}
