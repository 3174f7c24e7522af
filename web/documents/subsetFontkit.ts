// A fontkit whose TrueType subsets draw every glyph. @pdf-lib/fontkit writes a subset's glyph
// offsets in the short format (halved offsets) whenever they fit, without padding the glyph
// records it copies; NanumGothic keeps odd-length records, so every offset after the first one
// lands a byte off and most Hangul draws blank while the text still extracts. Padding each
// copied record to an even length keeps the halved offsets exact.
import fontkit from "@pdf-lib/fontkit";
import type { PDFDocument } from "pdf-lib";

type Fontkit = Parameters<PDFDocument["registerFontkit"]>[0];

interface GlyphRecord extends Uint8Array {
  constructor: { concat(list: readonly Uint8Array[]): GlyphRecord; alloc(size: number): GlyphRecord };
}

interface TrueTypeSubset {
  glyf?: GlyphRecord[];
  offset?: number;
  _addGlyph?: (gid: number) => number;
}

function padGlyphRecords(subset: TrueTypeSubset): void {
  const addGlyph = subset._addGlyph;
  if (typeof addGlyph !== "function") return; // CFF subsets keep their own layout
  subset._addGlyph = function (this: TrueTypeSubset, gid: number): number {
    const index = addGlyph.call(this, gid);
    const record = this.glyf?.[index];
    if (record && record.length % 2 === 1 && this.glyf && this.offset !== undefined) {
      this.glyf[index] = record.constructor.concat([record, record.constructor.alloc(1)]);
      this.offset += 1;
    }
    return index;
  };
}

export const subsetFontkit: Fontkit = {
  create(bytes: Uint8Array, postscriptName?: string) {
    const font = fontkit.create(bytes, postscriptName);
    const createSubset = font.createSubset.bind(font);
    font.createSubset = () => {
      const subset = createSubset();
      padGlyphRecords(subset as unknown as TrueTypeSubset);
      return subset;
    };
    return font;
  },
};
