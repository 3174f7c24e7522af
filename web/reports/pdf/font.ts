// The reports' Korean font: fetched once per URL for the life of the page and embedded as a
// subset of the glyphs drawn (the whole face is 2.5 MB per file); any failure falls back to
// Helvetica so the report still comes out.
import { StandardFonts, type PDFDocument, type PDFFont } from "pdf-lib";
import { loadFontBytesFrom, type FontCache, type FontFetchFailure } from "../../documents/fonts";
import { subsetFontkit } from "../../documents/subsetFontkit";

export const REPORT_FONT_URL = "/fonts/NanumGothic-Regular.ttf";

export interface ReportFontOptions {
  koreanFontBytes?: Uint8Array | null;
  fontUrl?: string;
}

/** How a failed download is worded: the form reports name the URL, the period reports do not. */
export const FONT_FAILURE: Record<"form" | "period", FontFetchFailure> = {
  form: (status, url) => `Font fetch failed ${status}: ${url}`,
  period: (status) => `Korean font fetch failed: ${status}`,
};

const reportFontCache: FontCache = new Map();

export async function embedReportFont(doc: PDFDocument, options: ReportFontOptions, failure = FONT_FAILURE.form): Promise<PDFFont> {
  try {
    const bytes = await loadFontBytesFrom(options.fontUrl ?? REPORT_FONT_URL, options.koreanFontBytes, reportFontCache, failure);
    doc.registerFontkit(subsetFontkit);
    return await doc.embedFont(bytes, { subset: true });
  } catch {
    return doc.embedFont(StandardFonts.Helvetica);
  }
}
