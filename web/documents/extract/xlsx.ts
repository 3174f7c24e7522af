// Lines of an XLSX workbook: each sheet's non-empty rows with the cells joined by " | ", the
// sheets in workbook order separated by an empty line.
import { parseXml, childElements, localName } from "./xml";

const RELATIONSHIPS_NS = "http://schemas.openxmlformats.org/officeDocument/2006/relationships";

const elements = (root: Document | Element, name: string): Element[] =>
  [...root.getElementsByTagName("*")].filter((element) => localName(element) === name);

/** Column of a cell reference: "A" is 0, "Z" 25, "AA" 26; no letters count as 0. */
export function columnOf(reference: string): number {
  const letters = /^[A-Za-z]+/.exec(reference)?.[0];
  if (!letters) return 0;
  let column = 0;
  for (const letter of letters.toUpperCase()) column = column * 26 + (letter.charCodeAt(0) - 64);
  return column - 1;
}

export function sharedStringsOf(xml: Uint8Array | string | undefined): string[] {
  if (xml === undefined) return [];
  return elements(parseXml(xml, "xl/sharedStrings.xml"), "si").map((si) => elements(si, "t").map((t) => t.textContent ?? "").join(""));
}

export function xlsxSheetLines(sheetXml: Uint8Array | string, sharedStrings: readonly string[], name = "sheet"): string[] {
  const lines: string[] = [];
  for (const row of elements(parseXml(sheetXml, name), "row")) {
    const cells: string[] = [];
    for (const cell of childElements(row).filter((c) => localName(c) === "c")) {
      cells[columnOf(cell.getAttribute("r") ?? "")] = valueOf(cell, sharedStrings);
    }
    const filled = Array.from(cells, (value) => value ?? "");
    while (filled.length && filled.at(-1) === "") filled.pop();
    if (filled.length) lines.push(filled.join(" | "));
  }
  return lines;
}

function valueOf(cell: Element, sharedStrings: readonly string[]): string {
  const type = cell.getAttribute("t");
  if (type === "inlineStr") return (elements(cell, "t")[0]?.textContent ?? "").trim();
  const value = elements(cell, "v")[0]?.textContent ?? "";
  if (type === "s") {
    const index = value.trim() === "" ? NaN : Number(value);
    return Number.isInteger(index) ? (sharedStrings[index] ?? "").trim() : "";
  }
  return value.trim();
}

/** Sheet parts in workbook order: the relationship's target under "xl/" unless absolute. */
export function workbookSheetParts(workbookXml: Uint8Array, relationshipsXml: Uint8Array | undefined): string[] {
  const targets = new Map<string, string>();
  if (relationshipsXml) {
    for (const rel of elements(parseXml(relationshipsXml, "xl/_rels/workbook.xml.rels"), "Relationship")) {
      targets.set(rel.getAttribute("Id") ?? "", rel.getAttribute("Target") ?? "");
    }
  }
  return elements(parseXml(workbookXml, "xl/workbook.xml"), "sheet").flatMap((sheet) => {
    const id = sheet.getAttributeNS(RELATIONSHIPS_NS, "id") || sheet.getAttribute("r:id") || "";
    const target = targets.get(id);
    if (!target) return [];
    return [target.startsWith("/") ? target.replace(/^\/+/, "") : `xl/${target}`];
  });
}
