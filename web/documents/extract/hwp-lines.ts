// Lines of an HWP document: each section's paragraphs in order, each followed by the rows of
// the tables anchored at it, up to a bounded number of lines.
import type { HwpDocument, HwpPageTable } from "../hwp/hwpBridge";
import { collapseSpace } from "./xml";

export const HWP_PARAGRAPH_CHARS = 8000;
export const HWP_MAX_LINES = 20_000;

export function hwpTableLines(doc: Pick<HwpDocument, "cellText">, table: HwpPageTable): string[] {
  const columns = Math.max(table.colCount, ...table.cells.map((cell) => cell.col + 1), 1);
  const rows = new Map<number, string[]>();
  for (const cell of table.cells) {
    const row = rows.get(cell.row) ?? Array.from({ length: columns }, () => "");
    row[cell.col] = collapseSpace(doc.cellText(table, cell.cellIdx));
    rows.set(cell.row, row);
  }
  return [...rows.entries()]
    .sort(([a], [b]) => a - b)
    .flatMap(([, row]) => {
      if (row.every((cell) => cell === "")) return [];
      const kept = [...row];
      while (kept.length > 1 && kept.at(-1) === "") kept.pop();
      return [kept.join(" | ")];
    });
}

export function hwpLines(doc: HwpDocument): string[] {
  const anchored = new Map<string, HwpPageTable[]>();
  const seen = new Set<number>();
  for (let page = 0; page < doc.pageCount; page++) {
    for (const table of doc.pageTables(page)) {
      if (table.stableIndex !== -1) {
        if (seen.has(table.stableIndex)) continue;
        seen.add(table.stableIndex);
      }
      const key = `${table.sec}:${table.para}`;
      anchored.set(key, [...(anchored.get(key) ?? []), table]);
    }
  }
  const lines: string[] = [];
  for (let section = 0; section < doc.sectionCount && lines.length < HWP_MAX_LINES; section++) {
    let para = 0;
    for (const text of doc.sectionParaTexts(section, HWP_PARAGRAPH_CHARS)) {
      if (lines.length >= HWP_MAX_LINES) break;
      lines.push(text);
      for (const table of anchored.get(`${section}:${para}`) ?? []) lines.push(...hwpTableLines(doc, table));
      para++;
    }
  }
  return lines;
}
