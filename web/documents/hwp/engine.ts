// What the HWP bridge needs of the document engine, whether the WebAssembly build or a
// stand-in. Paths name a paragraph: section, paragraph, then control, cell and paragraph
// for each table cell on the way down.
export type ParaPath = readonly number[];

export interface HwpEngine {
  /** A document handle; throws the engine's error for a file it cannot read. */
  open(bytes: Uint8Array): number;
  close(doc: number): void;
  pageCount(doc: number): number;
  sectionCount(doc: number): number;
  paraText(doc: number, path: ParaPath, limit: number): string | null;
  /** Up to `count` paragraphs from the path's onwards in its list, ending before the first missing one. */
  paraTexts(doc: number, path: ParaPath, count: number, limit: number): string[];
  /** Paragraphs in the list holding the path's paragraph; -1 when there is no such list. */
  listParaCount(doc: number, path: ParaPath): number;
  /** JSON: {"ok": boolean, "page"?: number}. */
  pageOfPara(doc: number, section: number, paragraph: number): string;
  /** JSON of the page's text runs and controls, or null for no such page. */
  pageLayout(doc: number, page: number): string | null;
  /** Throws for no such page. */
  renderPageSvg(doc: number, page: number): string;
  deleteText(doc: number, path: ParaPath, start: number, count: number): boolean;
  insertText(doc: number, path: ParaPath, position: number, text: string): boolean;
  assignPicture(
    doc: number, path: ParaPath, control: number, bytes: Uint8Array, width: number, height: number, format: string,
  ): boolean;
  /** Throws when the document is gone. */
  exportDocument(doc: number, format: "hwp" | "hwpx"): Uint8Array;
  /** What the last export to the other format left out. */
  exportNotes(doc: number): string[];
}
