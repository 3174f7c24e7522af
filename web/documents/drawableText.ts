// Text as a font can draw it, shared by everything that writes PDF text (markup labels,
// reports): embedded fonts lack some characters (check marks, emoji), and drawing or
// measuring one of those would throw or print nothing.
import type { PDFFont } from "pdf-lib";

const REPLACEMENT = "?";

const characterSets = new WeakMap<PDFFont, Set<number>>();

function characterSetOf(font: PDFFont): Set<number> {
  let set = characterSets.get(font);
  if (!set) characterSets.set(font, (set = new Set(font.getCharacterSet())));
  return set;
}

/**
 * The label's lines as the font can draw them: tabs become spaces, other control
 * characters go, and characters the font lacks become "?". Measuring or encoding
 * the result never throws.
 */
export function drawableLines(text: string, font: PDFFont): string[] {
  const supported = characterSetOf(font);
  return text.split(/\r\n|\r|\n/).map((line) => {
    let out = "";
    for (const ch of line.replace(/\t/g, " ")) {
      const code = ch.codePointAt(0)!;
      if (code < 0x20 || (code >= 0x7f && code < 0xa0)) continue;
      out += supported.has(code) ? ch : REPLACEMENT;
    }
    return out;
  });
}
