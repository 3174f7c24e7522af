// Filling one XML part of a form: section values into the paragraphs their sample passages
// were recognised from, label cells and label lines, tables, and conditional sections cut out.
import { parseXml } from "../../documents/extract/xml";
import { all, attached, closest, descendants, nextElement, own, remove } from "./dom";
import { blockTable, topBlocks, type FillProfile } from "./profile";
import { cellsOf, fillTable } from "./table";
import { collapse, denumber, headingMark, keepsLabel, labelColon, matchesAnchor } from "./text";
import type { FillItem, PartContext, PreparedItem } from "./types";
import { cellText, ownTexts, paragraphText, rawText, writeCell, writeParagraph } from "./write";

const ANCHOR_MIN = 2;
const REMOVAL_ANCHOR_MIN = 8;
const FREE_ANCHOR_MIN = 8;
const CONTINUED_LINES_MAX = 4;
const SPAN_MAX = 120;

export interface PartFillResult {
  replaced: number;
  removed: number;
  /** Indices of the items this part applied. */
  applied: number[];
}

/** Collapsed anchors and lines; photo indices running over all items in order. */
export function prepareItems(items: readonly FillItem[]): PreparedItem[] {
  let photoBase = 0;
  return items.flatMap((item, index) => {
    const base = photoBase;
    photoBase += item.photos?.length ?? 0;
    const anchor = collapse(item.anchor ?? "");
    if (anchor.length < (item.remove ? REMOVAL_ANCHOR_MIN : ANCHOR_MIN)) return [];
    const raw = item.remove ? [] : (item.value ?? "").split("\n").map(collapse);
    const lines = raw.filter((line, i) => line || (raw.slice(0, i).some(Boolean) && raw.slice(i + 1).some(Boolean)));
    return [{
      index,
      anchor,
      heading: collapse(item.headingText ?? ""),
      lines,
      ...(item.table ? { table: item.table } : {}),
      overwrite: !!item.overwrite,
      remove: !!item.remove,
      photoBase: base,
      hasPhoto: (row: number) => !!item.photos?.[row],
      done: false,
    }];
  });
}

export function partContext(doc: Document, profile: FillProfile, items: PreparedItem[], sectionTitles: readonly string[], slashFill: string | null = null): PartContext {
  const root = doc.documentElement;
  let donor: Element | null | undefined;
  return {
    doc,
    root,
    format: profile.format,
    titles: new Set(sectionTitles.map(denumber).filter(Boolean)),
    items,
    slashFill,
    runDonor: () => (donor === undefined ? (donor = all(root, "t")[0] ? closestRun(all(root, "t")[0]!) : null) : donor),
  };
}

const closestRun = (t: Element) => closest(t, "r", "run") ?? null;

/** The label cell's partner: the second of exactly two cells in the paragraph's row. */
function valueCell(paragraph: Element): Element | null {
  const cell = closest(paragraph, "tc");
  const row = cell && closest(cell, "tr");
  if (!row) return null;
  const cells = cellsOf(row);
  return cells.length === 2 && cells[0] === cell ? cells[1]! : null;
}

function fillParagraphs(ctx: PartContext, out: PartFillResult): void {
  const paragraphs = all(ctx.root, "p");
  const written = new Set<Element>();
  for (const paragraph of paragraphs) {
    if (!ctx.items.some((i) => !i.done && !i.remove)) return;
    if (written.has(paragraph) || !attached(paragraph)) continue;
    const text = paragraphText(paragraph);
    if (!text) continue;
    const partner = valueCell(paragraph);
    const item = ctx.items.find((i) => !i.done && !i.remove && matchesAnchor(text, i.anchor) && (i.anchor.length >= FREE_ANCHOR_MIN || (partner && !i.table)));
    if (!item) continue;
    if (partner && !item.table) {
      if (item.overwrite || !cellText(partner)) {
        writeCell(partner, item.lines[0] ?? "", ctx.format, ctx.runDonor);
        all(partner, "p").forEach((p) => written.add(p));
        consume(item, out);
      }
      continue;
    }
    let lines = item.lines;
    let skip = false;
    if (item.table) {
      const fill = fillTable(ctx, item, item.table, paragraph);
      if (fill.filled) skip = isInside(paragraph, fill.table);
      else lines = [...lines, item.table.head.join(" | "), ...item.table.rows.map((row) => row.join(" | "))];
    }
    if (!skip && attached(paragraph)) {
      const label = item.table ? null : keepsLabel(item.anchor, lines[0] ?? "");
      if (label !== null && typeof labelColon(text, label) === "number") {
        writeAfterColon(paragraph, lines.join(" / "));
        written.add(paragraph);
      } else if (writeParagraph(paragraph, lines, ctx.format)) written.add(paragraph);
    }
    consume(item, out);
  }
}

const isInside = (node: Element, container: Element): boolean => {
  for (let n: Node | null = node; n; n = n.parentNode) if (n === container) return true;
  return false;
};

function consume(item: PreparedItem, out: PartFillResult): void {
  item.done = true;
  out.replaced++;
  out.applied.push(item.index);
}

/** Label items still unused, sought in lines "label : value". */
function fillLabelLines(ctx: PartContext, out: PartFillResult): void {
  for (const item of ctx.items.filter((i) => !i.done && i.overwrite)) {
    for (const paragraph of descendants(ctx.root, "p")) {
      const colon = labelColon(paragraphText(paragraph), item.anchor);
      if (colon === null) continue;
      if (colon === "far") break;
      writeAfterColon(paragraph, item.lines[0] ?? "");
      dropContinuedLines(ctx, paragraph);
      consume(item, out);
      break;
    }
  }
}

/** Keeps the text up to the first colon in its own runs and writes the value after it. */
function writeAfterColon(paragraph: Element, value: string): void {
  let found = false;
  for (const t of ownTexts(paragraph)) {
    const content = t.textContent ?? "";
    if (found) t.textContent = "";
    else if (content.includes(":")) {
      t.textContent = `${content.slice(0, content.indexOf(":") + 1)} ${value}`;
      found = true;
    }
  }
  for (const layout of own(paragraph, "linesegarray", "p")) remove(layout);
}

function dropContinuedLines(ctx: PartContext, paragraph: Element): void {
  let next = nextElement(paragraph);
  for (let n = 0; n < CONTINUED_LINES_MAX && next && next.nodeName.endsWith("p") && !blockTable(next); n++) {
    const raw = rawText(next);
    const text = collapse(raw);
    if (!text || /^\(\d+\)\s/.test(text) || ctx.items.some((i) => matchesAnchor(text, i.anchor)) || !/^\s{2,}/.test(raw)) return;
    const following = nextElement(next);
    const cell = closest(next, "tc");
    if (cell && all(cell, "p").length === 1) ownTexts(next).forEach((t) => (t.textContent = ""));
    else remove(next);
    next = following;
  }
}

/** Cuts conditional sections out: the heading and what follows up to the next chapter. */
function removeSections(ctx: PartContext, out: PartFillResult): void {
  for (const item of ctx.items.filter((i) => !i.done && i.remove)) {
    const blocks = topBlocks(ctx.root, ctx.format);
    const heading = denumber(item.heading);
    const headings = blocks.filter((b) => !blockTable(b) && paragraphText(b) && denumber(paragraphText(b)) === heading);
    const matched = all(ctx.root, "p").find((p) => matchesAnchor(paragraphText(p), item.anchor)) ?? null;
    let removed = false;
    for (const head of headings) {
      const span = spanOf(ctx, blocks, head);
      if (!span || (matched && !span.some((b) => isInside(matched, b)) && matched !== head)) continue;
      [head, ...span].forEach(remove);
      removed = true;
      break;
    }
    if (!removed && matched) {
      remove(matched);
      if (headings[0]) remove(headings[0]);
      removed = true;
    }
    if (removed) {
      item.done = true;
      out.removed++;
      out.applied.push(item.index);
    }
  }
}

function spanOf(ctx: PartContext, blocks: readonly Element[], head: Element): Element[] | null {
  const mark = headingMark(paragraphText(head));
  const span: Element[] = [];
  for (const block of blocks.slice(blocks.indexOf(head) + 1)) {
    if (!blockTable(block)) {
      const text = paragraphText(block);
      const other = text && ctx.titles.has(denumber(text)) && denumber(text) !== denumber(paragraphText(head));
      const sameKind = headingMark(text);
      if (other || (mark && sameKind && sameKind.kind === mark.kind && sameKind.sep === mark.sep)) break;
    }
    span.push(block);
    if (span.length > SPAN_MAX) return null;
  }
  return span;
}

/** Fills a parsed part in place. */
export function fillDocument(ctx: PartContext): PartFillResult {
  const out: PartFillResult = { replaced: 0, removed: 0, applied: [] };
  fillParagraphs(ctx, out);
  fillLabelLines(ctx, out);
  removeSections(ctx, out);
  return out;
}

/** Fills one XML part; an unparsable part comes back unchanged. */
export function fillXmlPart(xml: string, profile: FillProfile, items: readonly FillItem[], options: { sectionTitles?: readonly string[] } = {}): { xml: string; replaced: number; removed: number } {
  let doc: Document;
  try {
    doc = parseXml(xml, "part");
  } catch {
    return { xml, replaced: 0, removed: 0 };
  }
  const result = fillDocument(partContext(doc, profile, prepareItems(items), options.sectionTitles ?? []));
  return { xml: new XMLSerializer().serializeToString(doc), replaced: result.replaced, removed: result.removed };
}
