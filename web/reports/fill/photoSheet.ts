// Survey photo albums: sheets of six photo blocks (a picture with its 내용, 조사번호 and 위치),
// repeated per area group, empty blocks struck out.
import type { SectionTable } from "../sections/types";
import { children, copyOf, insertAfter, remove } from "./dom";
import { blockOf, blockTable, topBlocks } from "./profile";
import { cellsOf, isBarrier, markPictures, rowsOf, type TableFill } from "./table";
import { squeeze } from "./text";
import type { PartContext, PreparedItem } from "./types";
import { cellText, paragraphText, writeParagraph, writeCell } from "./write";

const SHEET_BLOCKS = 6;
const LABELS = ["내용", "조사번호", "위치"] as const;
type Label = (typeof LABELS)[number];

interface PhotoBlock {
  photo: Element;
  fields: Map<Label, Element>;
}

const colAddr = (cell: Element): number | null => {
  const value = children(cell, "cellAddr")[0]?.getAttribute("colAddr");
  return value === null || value === undefined ? null : Number(value);
};

/** The photo blocks of a table, left before right, row by row. */
export function photoBlocks(table: Element): PhotoBlock[] {
  const blocks: PhotoBlock[] = [];
  let pair: [PhotoBlock, PhotoBlock] | null = null;
  for (const row of rowsOf(table)) {
    const cells = cellsOf(row);
    if (cells.length === 2 && cells.every((c) => !cellText(c))) {
      pair = [{ photo: cells[0]!, fields: new Map() }, { photo: cells[1]!, fields: new Map() }];
      blocks.push(...pair);
      continue;
    }
    if (!pair) continue;
    const rightAt = colAddr(pair[1].photo);
    cells.forEach((cell, i) => {
      const label = squeeze(cellText(cell)) as Label;
      const value = cells[i + 1];
      if (!LABELS.includes(label) || !value) return;
      const address = colAddr(cell);
      const right = address !== null && rightAt !== null ? address >= rightAt : i >= cells.length / 2;
      const block = pair![right ? 1 : 0];
      if (!block.fields.has(label)) block.fields.set(label, value);
    });
  }
  return blocks;
}

/** The target is a survey photo sheet when its first block and the data both name 내용 and 조사번호. */
export function isPhotoSheet(target: Element, data: SectionTable): boolean {
  const head = new Set(data.head.map(squeeze));
  const first = photoBlocks(target)[0];
  return !!first && first.fields.has("내용") && first.fields.has("조사번호") && head.has("내용") && head.has("조사번호");
}

interface DataGroup {
  heading: string | null;
  items: { cells: readonly string[]; index: number }[];
}

function dataGroups(rows: readonly (readonly string[])[]): DataGroup[] {
  const groups: DataGroup[] = [];
  rows.forEach((cells, index) => {
    if (cells.length === 1) groups.push({ heading: cells[0] ?? "", items: [] });
    else {
      if (!groups.length) groups.push({ heading: null, items: [] });
      groups.at(-1)!.items.push({ cells, index });
    }
  });
  return groups.length ? groups : [{ heading: null, items: [] }];
}

interface LayoutGroup {
  heading: Element | null;
  /** Top-level blocks holding the sheet tables. */
  sheets: Element[];
}

const isHeadingMark = (block: Element) => !blockTable(block) && paragraphText(block).startsWith("■");

function layoutGroups(ctx: PartContext, blocks: readonly Element[], targetBlock: Element): LayoutGroup[] {
  const start = blocks.indexOf(targetBlock);
  const before = blocks.slice(0, start).reverse().find(isHeadingMark) ?? null;
  const groups: LayoutGroup[] = [{ heading: before, sheets: [] }];
  for (const block of blocks.slice(start)) {
    const table = blockTable(block);
    if (table) {
      if (!photoBlocks(table).length) break;
      groups.at(-1)!.sheets.push(block);
    } else if (isHeadingMark(block)) {
      if (groups.at(-1)!.sheets.length) groups.push({ heading: block, sheets: [] });
      else groups.at(-1)!.heading = block;
    } else if (isBarrier(ctx, block)) break;
  }
  return groups;
}

function fillBlock(ctx: PartContext, block: PhotoBlock, item: PreparedItem, entry: DataGroup["items"][number] | undefined): void {
  const values: Record<Label, string> = { 내용: entry?.cells[1] ?? "", 조사번호: entry?.cells[3] ?? "", 위치: entry?.cells[5] ?? "" };
  for (const [label, cell] of block.fields) writeCell(cell, values[label], ctx.format, ctx.runDonor);
  markPictures(block.photo, item, entry?.index ?? null);
  if (!entry && ctx.slashFill) block.photo.setAttribute("borderFillIDRef", ctx.slashFill);
}

/** Fills the album into the sheets from the target on; the first sheet stands for the rest. */
export function fillPhotoSheets(ctx: PartContext, item: PreparedItem, data: SectionTable, target: Element): TableFill {
  const blocks = topBlocks(ctx.root, ctx.format);
  const targetBlock = blockOf(target, blocks) ?? target;
  const layout = layoutGroups(ctx, blocks, targetBlock);
  const templateBlock = layout.flatMap((g) => g.sheets).find((b) => photoBlocks(blockTable(b)!).length === SHEET_BLOCKS) ?? targetBlock;
  const template = copyOf(templateBlock);
  const fresh = () => copyOf(template);
  const groups = dataGroups(data.rows);
  let last: Element = layout.flatMap((g) => g.sheets).at(-1) ?? targetBlock;
  let first: Element | null = null;
  groups.forEach((group, g) => {
    let sheets: Element[];
    const existing = layout[g];
    if (existing) {
      sheets = existing.sheets.map((sheet) => {
        if (photoBlocks(blockTable(sheet)!).length >= SHEET_BLOCKS) return sheet;
        const copy = fresh();
        sheet.parentNode!.replaceChild(copy, sheet);
        if (sheet === last) last = copy;
        return copy;
      });
      if (existing.heading && group.heading !== null && (g > 0 || group.heading)) writeParagraph(existing.heading, [group.heading], ctx.format);
    } else {
      const heading = layout[0]!.heading ? copyOf(layout[0]!.heading) : undefined;
      if (heading) {
        if (heading.hasAttribute("pageBreak")) heading.setAttribute("pageBreak", "1");
        writeParagraph(heading, [group.heading ?? ""], ctx.format);
        insertAfter(heading, last);
        last = heading;
      }
      sheets = [];
    }
    const need = Math.max(1, Math.ceil(group.items.length / SHEET_BLOCKS));
    while (sheets.length < need) {
      const copy = fresh();
      insertAfter(copy, sheets.at(-1) ?? last);
      if ((sheets.at(-1) ?? last) === last) last = copy;
      sheets.push(copy);
    }
    for (const extra of sheets.splice(need)) {
      if (extra === last) last = sheets.at(-1)!;
      remove(extra);
    }
    sheets.forEach((sheet, s) => {
      const table = blockTable(sheet)!;
      photoBlocks(table).forEach((block, k) => fillBlock(ctx, block, item, group.items[s * SHEET_BLOCKS + k]));
      table.setAttribute("rowCnt", String(rowsOf(table).length));
    });
    first ??= blockTable(sheets[0]!);
  });
  for (const extra of layout.slice(groups.length)) [extra.heading, ...extra.sheets].forEach((b) => b && remove(b));
  return { filled: true, table: first ?? target };
}
