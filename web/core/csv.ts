import { downloadText } from "./download";

/** A number as it goes into a cell: already formatted, never guarded as a formula. */
export interface CsvNumber {
  readonly csvNumber: string;
}

export type CsvCell = string | number | CsvNumber | null | undefined;

export const CSV_MIME = "text/csv;charset=utf-8;";

/** A fixed number of decimals, or the shortest form without `decimals`. */
export function csvNumber(value: number, decimals?: number): CsvNumber {
  return { csvNumber: decimals === undefined ? String(value) : value.toFixed(decimals) };
}

// Spreadsheets run a text starting with one of these as a formula; a collaborator's
// subject or label must never do that on the reader's machine. A plain signed number is
// no formula and stays as typed.
const FORMULA_START = /^[=+\-@\t\r]/;
const PLAIN_NUMBER = /^[+-]?\d+(\.\d+)?$/;
const NEEDS_QUOTES = /[",\r\n]/;

export function csvCell(cell: CsvCell): string {
  if (cell === null || cell === undefined) return "";
  let text: string;
  if (typeof cell === "number") text = Number.isFinite(cell) ? String(cell) : "";
  else if (typeof cell === "object") text = cell.csvNumber;
  else text = FORMULA_START.test(cell) && !PLAIN_NUMBER.test(cell) ? `'${cell}` : cell;
  return NEEDS_QUOTES.test(text) ? `"${text.replace(/"/g, '""')}"` : text;
}

/** UTF-8 spreadsheet text: a byte-order mark, CR LF between lines, none after the last. */
export function csvText(lines: ReadonlyArray<ReadonlyArray<CsvCell>>): string {
  return "\uFEFF" + lines.map((line) => line.map(csvCell).join(",")).join("\r\n");
}

export function downloadCsv(text: string, fileName: string): void {
  downloadText(text, fileName, CSV_MIME);
}
