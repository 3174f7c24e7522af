import fontkit from "@pdf-lib/fontkit";
import { StandardFonts, type PDFDocument, type PDFFont } from "pdf-lib";
import { loadFontBytesFrom, type FontCache } from "../documents/fonts";

export const REPORT_FONT_URL = "/fonts/NanumGothic-Regular.ttf";

/** The Korean font embedded whole; Helvetica when it cannot be had, so the report still comes out. */
export async function embedReportFont(
  doc: PDFDocument,
  cache: FontCache,
  options: { koreanFontBytes?: Uint8Array | null; fontUrl?: string },
): Promise<PDFFont> {
  try {
    const bytes = await loadFontBytesFrom(options.fontUrl ?? REPORT_FONT_URL, options.koreanFontBytes, cache);
    doc.registerFontkit(fontkit);
    return await doc.embedFont(bytes, { subset: false });
  } catch {
    return doc.embedFont(StandardFonts.Helvetica);
  }
}

/** Today in UTC as YYYY-MM-DD. */
export const utcDate = (now: Date = new Date()): string => now.toISOString().slice(0, 10);

/** What the font can draw: with the Helvetica fallback, characters outside it become "?". */
export function printable(font: PDFFont, text: string): string {
  try {
    font.encodeText(text);
    return text;
  } catch {
    return text.replace(/[^\x20-\x7e]/g, "?");
  }
}
