// The reports' page frame and page flow: sizes and colours every builder shares, and a canvas
// that draws from the top margin down, adding a page whenever the next block would pass the
// bottom margin. All text goes through `drawable`, so no font can make a draw throw.
import { PDFDocument, rgb, type PDFFont, type PDFPage, type RGB } from "pdf-lib";
import { formatLocalDate } from "../../core/local-date";
import { drawable, fitText, textWidth } from "./text";

export const A4_PORTRAIT: [number, number] = [595.28, 841.89];
export const A4_LANDSCAPE: [number, number] = [841.89, 595.28];

export const COLOR = {
  title: rgb(0.08, 0.09, 0.1),
  muted: rgb(0.4, 0.43, 0.48),
  caption: rgb(0.2, 0.22, 0.26),
  body: rgb(0.12, 0.13, 0.15),
  headFill: rgb(0.93, 0.95, 0.97),
  headText: rgb(0.25, 0.28, 0.33),
  zebra: rgb(0.975, 0.98, 0.985),
  rule: rgb(0.9, 0.91, 0.93),
  coverRule: rgb(0.8, 0.82, 0.85),
  white: rgb(1, 1, 1),
} as const;

export const SIZE = { title: 18, meta: 9.5, section: 11.5, caption: 10.5, body: 10, head: 9, empty: 9 } as const;

/** Between the items of a meta line. */
export const SEPARATOR = "   ·   ";

export interface TextStyle {
  size: number;
  color?: RGB;
}

export class ReportCanvas {
  page: PDFPage;
  /** The current baseline position, from the page's bottom. */
  y: number;
  /** The lowest ink of the texts drawn on this page: a fill drawn later stops below it. */
  private inkBottom = Infinity;

  constructor(
    readonly doc: PDFDocument,
    readonly font: PDFFont,
    readonly pageSize: [number, number],
    readonly margin: number,
  ) {
    this.page = doc.addPage(pageSize);
    this.y = this.top;
  }

  get top(): number {
    return this.pageSize[1] - this.margin;
  }
  get left(): number {
    return this.margin;
  }
  get contentWidth(): number {
    return this.pageSize[0] - 2 * this.margin;
  }

  newPage(): void {
    this.page = this.doc.addPage(this.pageSize);
    this.y = this.top;
    this.inkBottom = Infinity;
  }

  /** A new page when a block of height `h` would pass the bottom margin. */
  ensure(h: number): boolean {
    if (this.y - h >= this.margin) return false;
    this.newPage();
    return true;
  }

  down(n: number): void {
    this.y -= n;
  }

  width(text: string, size: number): number {
    return textWidth(this.font, drawable(this.font, text), size);
  }

  /** The text as one drawable line, fitted to `maxWidth` when given. */
  line(text: string, size: number, maxWidth?: number): string {
    const value = drawable(this.font, text);
    return maxWidth === undefined ? value : fitText(value, this.font, size, Math.max(0, maxWidth));
  }

  text(text: string, x: number, y: number, style: TextStyle, maxWidth?: number): void {
    const value = this.line(text, style.size, maxWidth);
    if (value === "") return;
    this.page.drawText(value, { x, y, size: style.size, font: this.font, color: style.color ?? COLOR.body });
    this.inkBottom = Math.min(this.inkBottom, y - this.descent(style.size));
  }

  private descent(size: number): number {
    return this.font.heightAtSize(size) - this.font.heightAtSize(size, { descender: false });
  }

  /** Right-aligned so that the text ends at `right`. */
  textRight(text: string, right: number, y: number, style: TextStyle, maxWidth?: number): void {
    const value = this.line(text, style.size, maxWidth);
    this.text(value, right - textWidth(this.font, value, style.size), y, style);
  }

  /**
   * Pages flow downwards and every fill is drawn before its own texts, so a fill reaching above
   * the lowest text drawn so far (a band right under its caption) is cut there, never over it.
   */
  fill(x: number, y: number, width: number, height: number, color: RGB): void {
    const top = Math.min(y + height, this.inkBottom);
    if (top > y) this.page.drawRectangle({ x, y, width, height: top - y, color });
  }

  rule(y: number, from: number, to: number, thickness: number, color: RGB): void {
    this.page.drawLine({ start: { x: from, y }, end: { x: to, y }, thickness, color });
  }
}

/**
 * Reports repeat the same cell texts (statuses, names, dates) thousands of times, and the font
 * shapes a string anew at every draw: each distinct text is encoded once. The encoded string
 * is immutable, so draws may share it.
 */
function encodingOnce(font: PDFFont): PDFFont {
  const encode = font.encodeText.bind(font);
  const encoded = new Map<string, ReturnType<PDFFont["encodeText"]>>();
  font.encodeText = (text: string) => {
    let value = encoded.get(text);
    if (!value) encoded.set(text, (value = encode(text)));
    return value;
  };
  return font;
}

export async function newReport(
  embedFont: (doc: PDFDocument) => Promise<PDFFont>,
  pageSize: [number, number],
  margin: number,
): Promise<ReportCanvas> {
  const doc = await PDFDocument.create();
  return new ReportCanvas(doc, encodingOnce(await embedFont(doc)), pageSize, margin);
}

/** The generation date: the caller's, else the user's local date (a UTC date is yesterday before 09:00 in Korea). */
export const generatedDateOf = (given: string | undefined, now: Date = new Date()): string => given ?? formatLocalDate(now);
