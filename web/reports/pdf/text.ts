// Measuring report text: one line made drawable, fitted with "…", or wrapped by characters.
import type { PDFFont } from "pdf-lib";
import { drawableLines } from "../../documents/drawableText";

/** One line the font can draw: line breaks become spaces, missing glyphs "?". */
export function drawable(font: PDFFont, text: string): string {
  return drawableLines(text, font).join(" ");
}

/** The text if it fits; else the longest prefix that fits with "…", found by halving. */
export function fitText(text: string, font: PDFFont, size: number, maxWidth: number): string {
  if (font.widthOfTextAtSize(text, size) <= maxWidth) return text;
  let low = 0;
  let high = text.length;
  while (low < high) {
    const mid = Math.ceil((low + high) / 2);
    if (font.widthOfTextAtSize(text.slice(0, mid) + "…", size) <= maxWidth) low = mid;
    else high = mid - 1;
  }
  return text.slice(0, low) + "…";
}

/** Lines of at most `width`, filled character by character; a blank source line stays a blank line. */
export function wrapText(text: string, font: PDFFont, size: number, width: number): string[] {
  const out: string[] = [];
  for (const source of drawableLines(text, font)) {
    let line = "";
    for (const ch of source) {
      if (line !== "" && font.widthOfTextAtSize(line + ch, size) > width) {
        out.push(line);
        line = "";
      }
      line += ch;
    }
    out.push(line);
  }
  return out;
}
