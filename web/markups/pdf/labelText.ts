import type { PDFFont } from "pdf-lib";
import type { FontFamily } from "../markup";

export interface LabelFonts {
  /** Korean sans-serif, embedded whole; null when unavailable or not needed. */
  sans: PDFFont | null;
  /** Korean fixed-width. */
  mono: PDFFont | null;
  courier: PDFFont | null;
  /** The writer's default standard font, embedded on first use. */
  standard: () => PDFFont;
}

export function needsUnicodeFont(text: string): boolean {
  for (const ch of text) if (ch.codePointAt(0)! > 0xff) return true;
  return false;
}

/** The font a label is drawn in, or null when no available font can draw it. */
export function fontForLabel(text: string, family: FontFamily | undefined, fonts: LabelFonts): PDFFont | null {
  if (needsUnicodeFont(text)) return family === "mono" ? (fonts.mono ?? fonts.sans) : fonts.sans;
  return family === "mono" ? (fonts.courier ?? fonts.standard()) : fonts.standard();
}

/**
 * Greedy wrapping at white space; a word wider than the line on its own is broken
 * between characters. An empty line stays empty.
 */
export function wrapLines(lines: readonly string[], font: PDFFont, size: number, width: number): string[] {
  const fits = (s: string): boolean => font.widthOfTextAtSize(s, size) <= width;
  const out: string[] = [];
  for (const line of lines) {
    let current = "";
    for (const word of line.split(/\s+/).filter(Boolean)) {
      const candidate = current ? `${current} ${word}` : word;
      if (fits(candidate)) {
        current = candidate;
        continue;
      }
      if (current) out.push(current);
      current = "";
      for (const ch of word) {
        if (current && !fits(current + ch)) {
          out.push(current);
          current = "";
        }
        current += ch;
      }
    }
    out.push(current);
  }
  return out;
}
