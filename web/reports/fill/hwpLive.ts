// Live fill of an HWP or HWPX document on the engine's handle (the report document pane, and
// .hwp parts that cannot be edited as XML): sections located by their excerpt and written
// into their paragraph, document labels and section labels into label cells and label lines,
// photos into the image slots from each section's page on.
import type { HwpDocument, HwpImageSlot, HwpPageTable } from "../../documents/hwp/hwpBridge";
import { imageSlotKey } from "./imageSlots";
import { listParagraphs, locatePassage, PARAGRAPH_CHARS, type DocParagraph, type ParagraphLocation } from "./locate";
import type { SlotPhoto } from "./package";
import { collapse, denumber, keepsLabel, labelColon, squeeze } from "./text";
import type { FillPhoto } from "./types";

export interface LiveSection {
  title: string;
  excerpt: string;
  /** Written into the located paragraph; nothing is written when blank. */
  value?: string | null;
  photos?: readonly (FillPhoto | null)[];
}

export type LiveFailure = "notFound" | "alreadyFilled" | "writeFailed" | "noSeparator" | "separatorOutOfRange" | "replaceFailed";

export interface LiveLocation extends ParagraphLocation {
  page: number | null;
}

export interface LiveFillResult {
  /** Where each section's passage was found, by title. */
  locations: Record<string, LiveLocation>;
  applied: string[];
  notFound: string[];
  /** Found, or a label cell found, but not written. */
  skipped: { title: string; reason: LiveFailure }[];
  labels: { label: string; status: "ok" | LiveFailure }[];
  photosPlaced: number;
}

const CELL_LABEL_MIN = 2;

/** Replaces a paragraph's text, keeping the listed copy current for later matches. */
function replaceParagraph(doc: HwpDocument, at: DocParagraph, text: string): "ok" | "replaceFailed" {
  if (!doc.replaceParaText(at.sec, at.para, text)) return "replaceFailed";
  at.text = collapse(text.slice(0, PARAGRAPH_CHARS));
  return "ok";
}

/** Keeps a paragraph's label up to its colon and writes the value after it. */
function writeAfterLabel(doc: HwpDocument, at: DocParagraph, value: string): "ok" | LiveFailure {
  const text = doc.paraText(at.sec, at.para) ?? "";
  const colon = text.indexOf(":");
  if (colon < 1) return "noSeparator";
  if (colon > Math.max(20, text.length / 2)) return "separatorOutOfRange";
  return replaceParagraph(doc, at, `${text.slice(0, colon + 1)} ${value}`);
}

/** Every table of the document once, though it may run over several pages. */
function documentTables(doc: HwpDocument): HwpPageTable[] {
  const seen = new Map<string, HwpPageTable>();
  for (let page = 0; page < doc.pageCount; page++)
    for (const table of doc.pageTables(page)) {
      const key = `${table.sec}:${table.para}:${table.controlIdx}`;
      if (!seen.has(key)) seen.set(key, table);
    }
  return [...seen.values()];
}

/** The value cell of a row labelled `label`: the second cell after a first-cell label, or the last cell after the others. */
function writeLabelCell(doc: HwpDocument, tables: readonly HwpPageTable[], label: string, value: string, overwrite: boolean): "ok" | LiveFailure {
  const wanted = squeeze(label);
  for (const table of tables.filter((t) => t.colCount >= 2)) {
    const rows = new Map<number, HwpPageTable["cells"]>();
    for (const cell of table.cells) rows.set(cell.row, [...(rows.get(cell.row) ?? []), cell]);
    for (const cells of rows.values()) {
      if (cells.length < 2) continue;
      const ordered = [...cells].sort((a, b) => a.col - b.col);
      const texts = ordered.map((c) => squeeze(doc.cellText(table, c.cellIdx)));
      const target =
        table.colCount <= 3 && texts[0] === wanted ? ordered[1]! : texts.slice(0, -1).join("") === wanted ? ordered[ordered.length - 1]! : null;
      if (!target) continue;
      if (doc.cellText(table, target.cellIdx).trim() && !overwrite) return "alreadyFilled";
      return doc.replaceCellText(table, target.cellIdx, value) ? "ok" : "writeFailed";
    }
  }
  return "notFound";
}

/** A "label : value" paragraph takes the value after its colon. */
function writeLabelLine(doc: HwpDocument, paragraphs: readonly DocParagraph[], label: string, value: string): "ok" | LiveFailure {
  for (const p of paragraphs) {
    const colon = labelColon(p.text, label);
    if (colon === null) continue;
    if (colon === "far") return "separatorOutOfRange";
    return writeAfterLabel(doc, p, value) === "ok" ? "ok" : "writeFailed";
  }
  return "notFound";
}

/** The labels a section's value cell may carry: its title without its number, its excerpt before ":" or " | ". */
function sectionLabels(section: LiveSection): string[] {
  const excerpt = collapse(section.excerpt);
  const candidates = [denumber(section.title), excerpt.split(":")[0]!, excerpt.split(" | ")[0]!].map(collapse);
  return [...new Set(candidates.filter((c) => c.length >= CELL_LABEL_MIN))];
}

const assign = (doc: HwpDocument, slot: HwpImageSlot, photo: FillPhoto): boolean =>
  doc.assignPicture(slot, photo.bytes, photo.width, photo.height, photo.format === "png" ? "png" : "jpg");

const oneLine = (value: string): string => collapse(value.replace(/\r?\n/g, " "));

/** Puts each section's photos into the image slots from its page up to the next photo section's page; gives the photos placed by section. */
function placePhotos(doc: HwpDocument, sections: readonly LiveSection[], locations: Record<string, LiveLocation>): Map<string, number> {
  const placed = new Map<string, number>();
  const withPhotos = sections
    .filter((s) => s.photos?.length && locations[s.title]?.page !== null && locations[s.title])
    .sort((a, b) => locations[a.title]!.page! - locations[b.title]!.page!);
  const used = new Set<string>();
  withPhotos.forEach((section, i) => {
    const from = locations[section.title]!.page!;
    const next = withPhotos[i + 1] ? locations[withPhotos[i + 1]!.title]!.page! : doc.pageCount;
    const slots: HwpImageSlot[] = [];
    for (let page = from; page < Math.max(next, from + 1); page++) slots.push(...doc.pageImageSlots(page).filter((s) => !used.has(imageSlotKey(s))));
    section.photos!.forEach((photo, k) => {
      const slot = slots[k];
      if (!slot) return;
      used.add(imageSlotKey(slot));
      if (photo && assign(doc, slot, photo)) placed.set(section.title, (placed.get(section.title) ?? 0) + 1);
    });
  });
  return placed;
}

/** Fills the open document in place; what was written can be read back through the handle. */
export function liveFillHwp(doc: HwpDocument, sections: readonly LiveSection[], labels: readonly { label: string; value: string }[]): LiveFillResult {
  const out: LiveFillResult = { locations: {}, applied: [], notFound: [], skipped: [], labels: [], photosPlaced: 0 };
  const paragraphs = listParagraphs(doc);
  const tables = documentTables(doc);
  const status = new Map<string, "ok" | LiveFailure>();
  for (const section of sections) {
    const found = locatePassage(paragraphs, section.excerpt);
    const value = section.value?.trim() ? oneLine(section.value) : null;
    if (found) {
      const at = found.paragraph;
      out.locations[section.title] = { ...found, page: doc.pageOfPara(at.sec, at.para) };
      if (value) {
        const whole = found.kind === "exact" && keepsLabel(section.excerpt, value) === null;
        status.set(section.title, whole ? replaceParagraph(doc, at, value) : writeAfterLabel(doc, at, value));
      }
      continue;
    }
    let cell: "ok" | LiveFailure = "notFound";
    for (const label of value ? sectionLabels(section) : []) {
      cell = writeLabelCell(doc, tables, label, value!, false);
      if (cell !== "notFound") break;
    }
    status.set(section.title, cell);
  }
  for (const { label, value } of labels) {
    if (!label.trim() || !value.trim()) continue;
    const inCell = writeLabelCell(doc, tables, label, oneLine(value), true);
    out.labels.push({ label, status: inCell === "notFound" ? writeLabelLine(doc, paragraphs, label, oneLine(value)) : inCell });
  }
  const photos = placePhotos(doc, sections, out.locations);
  for (const section of sections) {
    const state = status.get(section.title);
    if (state === "ok" || photos.has(section.title)) out.applied.push(section.title);
    else if (state === "notFound") out.notFound.push(section.title);
    else if (state) out.skipped.push({ title: section.title, reason: state });
  }
  out.photosPlaced = [...photos.values()].reduce((a, b) => a + b, 0);
  return out;
}

/** Puts saved images back into their slots; gives how many slots took one. */
export function assignSlotPhotos(doc: HwpDocument, slotPhotos: readonly SlotPhoto[]): number {
  const wanted = new Map(slotPhotos.map((s) => [s.key, s.photo]));
  let assigned = 0;
  for (let page = 0; page < doc.pageCount && wanted.size; page++) {
    for (const slot of doc.pageImageSlots(page)) {
      const photo = wanted.get(imageSlotKey(slot));
      if (!photo) continue;
      wanted.delete(imageSlotKey(slot));
      if (assign(doc, slot, photo)) assigned++;
    }
  }
  return assigned;
}
