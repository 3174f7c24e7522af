// Filling a form's table from a section's rows: the header found by its texts, continuation
// tables, kept furniture rows (합계, 비고 …), sample and group rows, and HWPX cell addresses.
import type { SectionTable } from "../sections/types";
import { all, children, closest, copyOf, insertAfter, localName, nextElement, own, pictures, previousElement, remove } from "./dom";
import { blockOf, blockTable, topBlocks } from "./profile";
import { PHOTO_MARK, type PartContext, type PreparedItem } from "./types";
import { cellText, paragraphText, setText, writeCell } from "./write";
import { denumber, headingMark } from "./text";
import { fillPhotoSheets, isPhotoSheet } from "./photoSheet";
import { fillPictureSeries } from "./pictureSeries";

const FURNITURE = ["합계", "총계", "소계", "계", "비고", "확인", "검토", "승인", "작성", "비 고", "합 계"];
const isFurniture = (row: Element) => {
  const firstCell = cellsOf(row)[0];
  const text = firstCell ? cellText(firstCell) : "";
  return FURNITURE.some((word) => text.startsWith(word));
};

export const rowsOf = (table: Element): Element[] => own(table, "tr", "tbl");
export const cellsOf = (row: Element): Element[] => own(row, "tc", "tr");

/** A top-level paragraph no table search may pass: a known section title or a numbered heading. */
export function isBarrier(ctx: PartContext, block: Element): boolean {
  if (blockTable(block)) return false;
  const text = paragraphText(block);
  return !!text && (ctx.titles.has(denumber(text)) || headingMark(text) !== null);
}

/** The first table from `from` on, passing at most two non-blank paragraphs and no barrier. */
export function tableAfter(ctx: PartContext, from: Element, includeSelf: boolean): Element | null {
  const blocks = topBlocks(ctx.root, ctx.format);
  const start = blocks.indexOf(from);
  if (start < 0) return null;
  let passed = 0;
  for (let i = includeSelf ? start : start + 1; i < blocks.length; i++) {
    const block = blocks[i]!;
    const table = blockTable(block);
    if (table) return table;
    if (!paragraphText(block)) continue;
    if (isBarrier(ctx, block) || ++passed > 2) return null;
  }
  return null;
}

function bestRow(table: Element, head: Set<string>): { index: number; count: number } {
  let best = { index: 0, count: -1 };
  rowsOf(table).forEach((row, index) => {
    const count = cellsOf(row).filter((cell) => head.has(cellText(cell))).length;
    if (count > best.count) best = { index, count };
  });
  return best;
}

function rowSpanOf(cell: Element): number {
  const span = children(cell, "cellSpan")[0] ?? cell;
  return Math.max(1, Number(span.getAttribute("rowSpan")) || 1);
}

interface Slot {
  table: Element;
  block: Element;
  headerEnd: number;
  capacity: number;
  fills: (string | null)[];
  filled: number;
  /** New rows go before the kept furniture rows. */
  before: Element | null;
}

export type TableFill = { filled: false } | { filled: true; table: Element };

/** Fills the item's table into the table at or after the anchor paragraph. */
export function fillTable(ctx: PartContext, item: PreparedItem, data: SectionTable, paragraph: Element): TableFill {
  const anchorBlock = blockOf(paragraph, topBlocks(ctx.root, ctx.format));
  const target = closest(paragraph, "tbl") ?? (anchorBlock ? tableAfter(ctx, anchorBlock, anchorBlock === paragraph) : null);
  if (!target) return { filled: false };
  if (isPhotoSheet(target, data)) return fillPhotoSheets(ctx, item, data, target);
  const head = new Set(data.head.map((h) => h.replace(/\s+/g, " ").trim()).filter(Boolean));
  const threshold = Math.min(2, head.size);
  const best = bestRow(target, head);
  const matched = best.count >= threshold && best.count > 0;
  if (!matched && rowsOf(target).length <= 1) return fillPictureSeries(ctx, item, data, target);
  const tables = [target];
  if (matched) {
    for (;;) {
      const last = blockOf(tables.at(-1)!, topBlocks(ctx.root, ctx.format));
      const next = last ? tableAfter(ctx, last, false) : null;
      if (!next || bestRow(next, head).count < threshold) break;
      tables.push(next);
    }
  }
  const slots: Slot[] = [];
  const replacedRows: Element[][] = [];
  for (const table of tables) {
    const rows = rowsOf(table);
    const headerRow = table === target ? (matched ? best.index : 0) : bestRow(table, head).index;
    let end = headerRow + Math.max(1, ...cellsOf(rows[headerRow]!).map(rowSpanOf)) - 1;
    while (end + 1 < rows.length) {
      const texts = cellsOf(rows[end + 1]!).map(cellText).filter(Boolean);
      if (texts.length === 0 || !texts.every((t) => head.has(t))) break;
      end++;
    }
    const replaced = rows.slice(end + 1).filter((row) => !isFurniture(row));
    replacedRows.push(replaced);
    const widest = Math.max(0, ...replaced.map((row) => cellsOf(row).length));
    const lastWide = replaced.filter((row) => cellsOf(row).length === widest).at(-1);
    slots.push({
      table,
      block: blockOf(table, topBlocks(ctx.root, ctx.format)) ?? table,
      headerEnd: end,
      capacity: tables.length > 1 ? replaced.length : Infinity,
      fills: lastWide ? cellsOf(lastWide).map((cell) => cell.getAttribute("borderFillIDRef")) : [],
      filled: 0,
      before: null,
    });
  }
  const targetRows = replacedRows[0]!;
  const width = Math.max(0, ...targetRows.map((row) => cellsOf(row).length));
  const sample = targetRows.find((row) => cellsOf(row).length === width);
  if (!sample) return { filled: false };
  const group =
    (width > 1 ? targetRows.find((row, i) => cellsOf(row).length === 1 && i > 0 && cellsOf(targetRows[i - 1]!).length === width) : undefined) ??
    targetRows.find((row) => cellsOf(row).length === 1);
  const remembered = new Map<string, Element>();
  for (const row of targetRows.filter((r) => cellsOf(r).length === width)) {
    cellsOf(row).forEach((cell, col) => {
      const text = cellText(cell);
      const key = `${col}\u0000${text}`;
      if (text && !remembered.has(key)) remembered.set(key, copyOf(cell));
    });
  }
  const sampleShape = rowShape(ctx, sample);
  const groupShape = group ? rowShape(ctx, group) : undefined;
  const template = (() => {
    const last = slots.at(-1)!;
    const copy = copyOf(last.block);
    const table = localName(copy) === "tbl" ? copy : all(copy, "tbl")[0]!;
    rowsOf(table).slice(last.headerEnd + 1).forEach(remove);
    return { copy, headerEnd: last.headerEnd, capacity: last.capacity, fills: last.fills, pageBreak: pageBreakBefore(ctx, last.block), caption: captionAfter(ctx, last.block) };
  })();
  replacedRows.flat().forEach(remove);
  for (const slot of slots) {
    // Furniture rows stay at the end, emptied but for their first cell.
    const furniture = rowsOf(slot.table).slice(slot.headerEnd + 1);
    for (const row of furniture) cellsOf(row).slice(1).forEach((cell) => writeCell(cell, "", ctx.format, ctx.runDonor));
    slot.before = furniture[0] ?? null;
  }
  let at = 0;
  data.rows.forEach((values, r) => {
    while (slots[at] && slots[at]!.filled >= slots[at]!.capacity) at++;
    if (!slots[at]) slots.push(continuation(ctx, slots.at(-1)!, template));
    const slot = slots[at]!;
    const row = fillRow(ctx, values.length === 1 && groupShape ? groupShape : sampleShape, values, remembered, item, r);
    (slot.before?.parentNode ?? slot.table).insertBefore(row, slot.before);
    slot.filled++;
  });
  for (const slot of slots) {
    if (slot.filled === 0 && slot.table !== target) {
      for (const extra of [pageBreakBefore(ctx, slot.block), captionAfter(ctx, slot.block), slot.block]) if (extra) remove(extra);
      continue;
    }
    const rows = rowsOf(slot.table);
    const lastData = rows[slot.headerEnd + slot.filled];
    if (lastData && slot.filled > 0) cellsOf(lastData).forEach((cell, i) => slot.fills[i] && cell.setAttribute("borderFillIDRef", slot.fills[i]!));
    if (ctx.format === "hwpx") renumberCells(slot.table);
  }
  return { filled: true, table: target };
}

/**
 * A sample row made ready once for every copy: each cell written empty (line layouts gone, a
 * run given to a cell without text), with the place of each cell's text and of each picture,
 * so a copy is filled without searching it.
 */
interface RowShape {
  template: Element;
  texts: (number[] | null)[];
  pictures: number[][];
}

const indexPath = (root: Element, element: Element): number[] => {
  const path: number[] = [];
  for (let node: Element = element; node !== root; node = node.parentNode as Element) path.unshift(children(node.parentNode as Element).indexOf(node));
  return path;
};
const atPath = (root: Element, path: readonly number[]): Element => path.reduce((element, i) => children(element)[i]!, root);

function rowShape(ctx: PartContext, sample: Element): RowShape {
  const template = copyOf(sample);
  const cells = cellsOf(template);
  cells.forEach((cell) => writeCell(cell, "", ctx.format, ctx.runDonor));
  return {
    template,
    texts: cells.map((cell) => {
      const text = all(cell, "t")[0];
      return text ? indexPath(template, text) : null;
    }),
    pictures: pictures(template).map((picture) => indexPath(template, picture)).reverse(),
  };
}

function fillRow(ctx: PartContext, shape: RowShape, values: readonly string[], remembered: Map<string, Element>, item: PreparedItem, r: number): Element {
  const row = copyOf(shape.template);
  const cells = cellsOf(row);
  let replaced = false;
  const texts = shape.texts.map((path) => (path ? atPath(row, path) : null));
  cells.forEach((cell, t) => {
    const value = t === cells.length - 1 ? values.slice(t).join(" / ") : (values[t] ?? "");
    const like = value ? remembered.get(`${t}\u0000${value}`) : undefined;
    if (like) {
      cell.parentNode!.replaceChild(copyOf(like), cell);
      replaced = true;
    } else if (texts[t]) setText(texts[t]!, value, ctx.format);
  });
  if (replaced) markPictures(row, item, r);
  else for (const path of shape.pictures) markPicture(atPath(row, path), item, r);
  return row;
}

/** Marks the pictures under root with the row's running photo index, or removes them without a photo. */
export function markPictures(root: Element, item: PreparedItem, row: number | null): void {
  for (const picture of pictures(root)) markPicture(picture, item, row);
}

function markPicture(picture: Element, item: PreparedItem, row: number | null): void {
  if (row !== null && item.hasPhoto(row)) picture.setAttribute(PHOTO_MARK, String(item.photoBase + row));
  else remove(picture);
}

/** A new table after the last, cut after its header, with its page break and caption. */
function continuation(ctx: PartContext, last: Slot, template: { copy: Element; headerEnd: number; capacity: number; fills: (string | null)[]; pageBreak: Element | null; caption: Element | null }): Slot {
  const block = copyOf(template.copy);
  let after: Element = captionAfter(ctx, last.block) ?? last.block;
  if (template.pageBreak) {
    const br = copyOf(template.pageBreak);
    insertAfter(br, after);
    after = br;
  }
  insertAfter(block, after);
  if (template.caption) insertAfter(copyOf(template.caption), block);
  const table = localName(block) === "tbl" ? block : all(block, "tbl")[0]!;
  return { table, block, headerEnd: template.headerEnd, capacity: template.capacity, fills: template.fills, filled: 0, before: null };
}

/** An empty paragraph that only breaks the page, right before the block. */
function pageBreakBefore(ctx: PartContext, block: Element): Element | null {
  const before = previousElement(block);
  if (!before || localName(before) !== "p" || blockTable(before) || paragraphText(before)) return null;
  const breaks = before.getAttribute("pageBreak") === "1" || all(before, "br").some((br) => br.getAttribute("w:type") === "page" || br.getAttribute("type") === "page");
  return breaks ? before : null;
}

/** A short caption paragraph right after the block (not a heading). */
function captionAfter(ctx: PartContext, block: Element): Element | null {
  const after = nextElement(block);
  if (!after || localName(after) !== "p" || blockTable(after)) return null;
  const text = paragraphText(after);
  return text && text.length <= 60 && !isBarrier(ctx, after) && /^[<(\[]?(표|그림|사진)/.test(text) ? after : null;
}

/** HWPX tables carry each cell's row address, the row count and their height. */
function renumberCells(table: Element): void {
  let height = 0;
  const rows = rowsOf(table);
  rows.forEach((row, index) => {
    for (const cell of cellsOf(row)) {
      const address = children(cell, "cellAddr")[0];
      address?.setAttribute("rowAddr", String(index));
      if (address?.getAttribute("colAddr") === "0") height += Number(children(cell, "cellSz")[0]?.getAttribute("height")) || 0;
    }
  });
  table.setAttribute("rowCnt", String(rows.length));
  const size = children(table, "sz")[0];
  if (size && height > 0) size.setAttribute("height", String(height));
}
