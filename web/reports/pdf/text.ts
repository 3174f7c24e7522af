// Measuring report text: one line made drawable, fitted with "…", or wrapped by characters.
import type { PDFFont } from "pdf-lib";
import { drawableLines } from "../../documents/drawableText";

/** One line the font can draw: line breaks become spaces, missing glyphs "?". */
export function drawable(font: PDFFont, text: string): string {
  return drawableLines(text, font).join(" ");
}

const advances = new WeakMap<PDFFont, Map<string, number>>();

/**
 * The text's width as the sum of its characters' advances, each asked of the font once: the
 * font's own measure shapes the whole string every time, which dominates a thousand-row report.
 */
export function textWidth(font: PDFFont, text: string, size: number): number {
  let known = advances.get(font);
  if (!known) advances.set(font, (known = new Map()));
  let total = 0;
  for (const ch of text) {
    let advance = known.get(ch);
    if (advance === undefined) known.set(ch, (advance = font.widthOfTextAtSize(ch, 1000)));
    total += advance;
  }
  return (total * size) / 1000;
}

/** The text if it fits; else the longest prefix that fits with "…", found by halving. */
export function fitText(text: string, font: PDFFont, size: number, maxWidth: number): string {
  if (textWidth(font, text, size) <= maxWidth) return text;
  let low = 0;
  let high = text.length;
  while (low < high) {
    const mid = Math.ceil((low + high) / 2);
    if (textWidth(font, text.slice(0, mid) + "…", size) <= maxWidth) low = mid;
    else high = mid - 1;
  }
  return text.slice(0, low) + "…";
}

/** Lines of at most `width`, filled character by character; a blank source line stays a blank line. */
export function wrapText(text: string, font: PDFFont, size: number, width: number): string[] {
  const out: string[] = [];
  for (const source of drawableLines(text, font)) {
    let line = "";
    let lineWidth = 0;
    for (const ch of source) {
      const advance = textWidth(font, ch, size);
      if (line !== "" && lineWidth + advance > width) {
        out.push(line);
        line = "";
        lineWidth = 0;
      }
      line += ch;
      lineWidth += advance;
    }
    out.push(line);
  }
  return out;
}
