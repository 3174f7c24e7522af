// Image slots of an HWP/HWPX document named the same way on the engine's handle and in the
// package XML, so that an image put into a slot of the preview lands in the same picture of
// the office file.
import { children, localName } from "./dom";

export interface SlotAddress {
  sec: number;
  parentPara: number;
  /** Steps [control, cell, paragraph] from the top-level paragraph down to the picture's paragraph. */
  cellPath: number[][];
  controlIdx: number;
}

/**
 * "section:paragraph:control", then one ":control.cell.paragraph" per table cell on the way
 * down: pictures in the cells of one table share their top-level paragraph and control index,
 * so without the path every photo of a photo sheet would have one key.
 */
export const imageSlotKey = (slot: SlotAddress): string =>
  [slot.sec, slot.parentPara, slot.controlIdx, ...slot.cellPath.map((step) => step.join("."))].join(":");

export function parseImageSlotKey(key: string): SlotAddress | null {
  const [sec, parentPara, controlIdx, ...steps] = key.split(":");
  const num = (text: string | undefined) => (text !== undefined && /^\d+$/.test(text) ? Number(text) : null);
  const head = [num(sec), num(parentPara), num(controlIdx)];
  const cellPath = steps.map((step) => step.split(".").map(num));
  if (head.some((n) => n === null) || cellPath.some((s) => s.length !== 3 || s.some((n) => n === null))) return null;
  return { sec: head[0]!, parentPara: head[1]!, controlIdx: head[2]!, cellPath: cellPath as number[][] };
}

// The engine's reading of HWPX: a paragraph's controls are its runs' child elements other than
// text, field controls and line layout; a table's cells are counted row by row.
const NOT_CONTROLS = new Set(["t", "ctrl", "linesegarray"]);
const controlsOf = (paragraph: Element): Element[] =>
  children(paragraph, "run").flatMap((run) => children(run).filter((c) => !NOT_CONTROLS.has(localName(c))));
const cellsOf = (table: Element): Element[] => children(table, "tr").flatMap((row) => children(row, "tc"));
const cellParagraphs = (cell: Element): Element[] => children(cell, "subList").flatMap((list) => children(list, "p"));

/** The `hp:pic` a slot names in its section's XML, or null. */
export function slotPicture(section: Element, address: SlotAddress): Element | null {
  let paragraph: Element | undefined = children(section, "p")[address.parentPara];
  for (const [control, cell, para] of address.cellPath) {
    const table = paragraph && controlsOf(paragraph)[control!];
    if (!table || localName(table) !== "tbl") return null;
    const tc = cellsOf(table)[cell!];
    paragraph = tc && cellParagraphs(tc)[para!];
  }
  const picture = paragraph && controlsOf(paragraph)[address.controlIdx];
  return picture && localName(picture) === "pic" ? picture : null;
}
