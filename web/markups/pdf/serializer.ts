import fontkit from "@pdf-lib/fontkit";
import { StandardFonts, type PDFDocument, type PDFFont } from "pdf-lib";
import { isRecord } from "../json";
import { isDrawnStatus, type Markup, type MarkupPayload } from "../markup";
import { recordBake, removePreviousBake, snapshotPage } from "./bakeRecord";
import { drawAnnotations, drawsLabel } from "./draw";
import { DEFAULT_FONT_URLS, loadFontBytesFrom } from "../../documents/fonts";
import { needsUnicodeFont, type LabelFonts } from "./labelText";
import { readMarkupData, writeMarkupData } from "./markupData";
import { loadPdf } from "./loadPdf";
import { drawInDisplaySpace } from "./pageFrame";

export { EncryptedPdfError } from "./loadPdf";

export interface SerializerOptions {
  /** URL of the Korean sans-serif TrueType font. */
  fontUrl?: string;
  /** URL of the Korean fixed-width TrueType font. */
  monoFontUrl?: string;
  /** Preloaded bytes win over the URLs. */
  koreanFontBytes?: Uint8Array;
  monoFontBytes?: Uint8Array;
}

export interface ReadResult {
  pdfBytes: Uint8Array;
  annotations: Markup[];
}

export interface StrictReadResult {
  annotations: Markup[];
  hadData: boolean;
}

export const PUBLISH_ONLY_KEYS = [
  "author",
  "visibility",
  "published_by",
  "publishedBy",
  "published_at",
  "publishedAt",
  "serverId",
  "markupId",
] as const;

/** The markup without publication keys, on the record and in its payload. */
export function stripPublishKeys(markup: Markup): Markup {
  const strip = <T extends object>(record: T): T => {
    if (!PUBLISH_ONLY_KEYS.some((k) => k in record)) return record;
    const copy = { ...record } as Record<string, unknown>;
    for (const key of PUBLISH_ONLY_KEYS) delete copy[key];
    return copy as T;
  };
  const out = strip(markup);
  // Stored payloads come from any client, so only a record is searched.
  return isRecord(markup.payload) ? { ...out, payload: strip<MarkupPayload>(markup.payload) } : out;
}

const KOREAN_FONT_WARNING = "[PDFSerializer] Korean font unavailable; non-Latin labels will be skipped.";
const MONO_FONT_WARNING = "[PDFSerializer] Mono CJK font unavailable; mono labels fall back to the default font.";
const COURIER_WARNING = "[PDFSerializer] Courier embed failed; mono Latin labels use the default font.";

const finitePoints = (m: Markup): boolean =>
  Array.isArray(m.geometry?.points) && m.geometry.points.every((p) => Number.isFinite(p?.x) && Number.isFinite(p?.y));

export class PDFSerializer {
  constructor(private readonly options: SerializerOptions = {}) {}

  loadFontBytes(): Promise<Uint8Array> {
    return loadFontBytesFrom(this.options.fontUrl ?? DEFAULT_FONT_URLS.sans, this.options.koreanFontBytes);
  }

  loadMonoFontBytes(): Promise<Uint8Array> {
    return loadFontBytesFrom(this.options.monoFontUrl ?? DEFAULT_FONT_URLS.mono, this.options.monoFontBytes);
  }

  /** Draws the drawable markups and stores the whole list. */
  serialize(pdfBytes: Uint8Array, markups: readonly Markup[]): Promise<Uint8Array> {
    return this.drawAndBake(pdfBytes, markups, markups);
  }

  serializePublished(pdfBytes: Uint8Array, markups: readonly Markup[]): Promise<Uint8Array> {
    const stripped = markups.map(stripPublishKeys);
    return this.drawAndBake(pdfBytes, stripped, stripped);
  }

  async drawAndBake(pdfBytes: Uint8Array, toDraw: readonly Markup[], toStore: readonly Markup[]): Promise<Uint8Array> {
    const doc = await loadPdf(pdfBytes);
    removePreviousBake(doc);
    const pages = doc.getPages();
    // Markups of missing pages are left out before fonts are chosen: a font embedded
    // for nothing would stay in the file unreferenced and pile up with every save.
    const drawable = toDraw.filter((m) => isDrawnStatus(m) && finitePoints(m) && pages[m.pageIndex] !== undefined);
    const fonts = await this.embedFonts(doc, drawable);
    const byPage = new Map<number, Markup[]>();
    for (const m of drawable) byPage.set(m.pageIndex, [...(byPage.get(m.pageIndex) ?? []), m]);
    for (const [index, group] of byPage) {
      const page = pages[index]!;
      const before = snapshotPage(page);
      drawInDisplaySpace(page, (frame) => drawAnnotations(frame, group, fonts));
      recordBake(page, before);
    }
    writeMarkupData(doc, toStore);
    return doc.save();
  }

  async deserialize(pdfBytes: Uint8Array): Promise<ReadResult> {
    try {
      return { pdfBytes, annotations: readMarkupData(await loadPdf(pdfBytes)) ?? [] };
    } catch {
      return { pdfBytes, annotations: [] };
    }
  }

  async deserializeStrict(pdfBytes: Uint8Array): Promise<StrictReadResult> {
    const annotations = readMarkupData(await loadPdf(pdfBytes));
    return { annotations: annotations ?? [], hadData: annotations !== null };
  }

  private async embedFonts(doc: PDFDocument, drawable: readonly Markup[]): Promise<LabelFonts> {
    const labelled = drawable.filter(drawsLabel);
    const isMono = (m: Markup): boolean => m.style?.fontFamily === "mono";
    const unicode = labelled.filter((m) => needsUnicodeFont(m.label!));
    const needSans = unicode.some((m) => !isMono(m));
    const needMono = unicode.some(isMono);
    const needCourier = labelled.some((m) => isMono(m) && !needsUnicodeFont(m.label!));

    const embed = async (bytes: () => Promise<Uint8Array>, warning: string): Promise<PDFFont | null> => {
      try {
        return await doc.embedFont(await bytes(), { subset: false });
      } catch {
        console.warn(warning);
        return null;
      }
    };
    if (needSans || needMono) doc.registerFontkit(fontkit);
    let sans = needSans ? await embed(() => this.loadFontBytes(), KOREAN_FONT_WARNING) : null;
    let mono: PDFFont | null = null;
    if (needMono) {
      mono = await embed(() => this.loadMonoFontBytes(), MONO_FONT_WARNING);
      if (!mono && !needSans) sans = await embed(() => this.loadFontBytes(), KOREAN_FONT_WARNING);
    }
    let courier: PDFFont | null = null;
    if (needCourier) {
      try {
        courier = doc.embedStandardFont(StandardFonts.Courier);
      } catch {
        console.warn(COURIER_WARNING);
      }
    }
    let standard: PDFFont | null = null;
    return { sans, mono, courier, standard: () => (standard ??= doc.embedStandardFont(StandardFonts.Helvetica)) };
  }
}

/** The serializer as the application uses it, with the font files it serves itself. */
export function createMarkupSerializer(): PDFSerializer {
  return new PDFSerializer({ fontUrl: DEFAULT_FONT_URLS.sans, monoFontUrl: DEFAULT_FONT_URLS.mono });
}
