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

/** Rows of RFC 4180 text: doubled quotes inside quotes, CR, LF or CR LF row ends; blank rows dropped. */
export function parseCsv(text: string): string[][] {
  const rows: string[][] = [];
  let row: string[] = [];
  let cell = "";
  let quoted = false;
  const endRow = () => {
    row.push(cell);
    if (row.some((c) => c.trim() !== "")) rows.push(row);
    row = [];
    cell = "";
  };
  const body = text.startsWith("\uFEFF") ? text.slice(1) : text;
  for (let i = 0; i < body.length; i++) {
    const ch = body[i]!;
    if (quoted) {
      if (ch !== '"') cell += ch;
      else if (body[i + 1] === '"') {
        cell += '"';
        i++;
      } else quoted = false;
    } else if (ch === '"') quoted = true;
    else if (ch === ",") {
      row.push(cell);
      cell = "";
    } else if (ch === "\r" || ch === "\n") {
      if (ch === "\r" && body[i + 1] === "\n") i++;
      endRow();
    } else cell += ch;
  }
  if (cell !== "" || row.length > 0) endRow();
  return rows;
}

/** UTF-8, else EUC-KR (CP949) when that reads without replacement characters; null when neither does. */
export function decodeKoreanText(bytes: Uint8Array): string | null {
  const utf8 = new TextDecoder("utf-8").decode(bytes);
  if (!utf8.includes("\uFFFD")) return utf8;
  const euckr = new TextDecoder("euc-kr").decode(bytes);
  return euckr.includes("\uFFFD") ? null : euckr;
}

export const CSV_TABLE_LIMITS = { bytes: 2 * 1024 * 1024, columns: 20, rows: 200, cell: 200 } as const;

export type CsvTableFailure = { kind: "tooBig"; megabytes: number } | { kind: "encoding" } | { kind: "empty" };

export class CsvTableError extends Error {
  constructor(readonly failure: CsvTableFailure) {
    super(`csv table: ${failure.kind}`);
  }
}

export interface CsvTable {
  head: string[];
  rows: string[][];
  totalRows: number;
}

const cut = (cell: string): string => (cell.length > CSV_TABLE_LIMITS.cell ? `${cell.slice(0, CSV_TABLE_LIMITS.cell)}…` : cell);

/**
 * Refuses a file over the limit before it is read, naming its size in MB rounded up to a tenth
 * (a file just over 2 MB reads "2.1MB > 2MB", never "2MB > 2MB").
 */
export function checkCsvTableSize(size: number): void {
  if (size > CSV_TABLE_LIMITS.bytes) throw new CsvTableError({ kind: "tooBig", megabytes: Math.ceil((size / (1024 * 1024)) * 10) / 10 });
}

/** A spreadsheet export as a report table: the first row the head, the data rows kept within limits. */
export function readCsvTable(bytes: Uint8Array): CsvTable {
  checkCsvTableSize(bytes.length);
  const text = decodeKoreanText(bytes);
  if (text === null) throw new CsvTableError({ kind: "encoding" });
  const all = parseCsv(text);
  if (all.length === 0) throw new CsvTableError({ kind: "empty" });
  const head = all[0]!.slice(0, CSV_TABLE_LIMITS.columns).map(cut);
  const data = all.slice(1);
  const rows = data.slice(0, CSV_TABLE_LIMITS.rows).map((r) => head.map((_, i) => cut(r[i] ?? "")));
  return { head, rows, totalRows: data.length };
}
