import { csvNumber, csvText, downloadCsv, type CsvCell } from "../../core/csv";
import { dictionaryFor } from "../../text/dictionary";
import { translatorFor } from "../../text/translator";
import { formatKrw } from "../format";
import type { TakeoffRow } from "../takeoff";
import { groupTakeoffRows, type TakeoffTotals } from "./subtotal";

const HEADER_KEYS = [
  "csv_h_subject",
  "csv_h_kind",
  "csv_h_layer",
  "csv_h_page",
  "csv_h_label",
  "csv_h_measure",
  "csv_h_unit",
  "csv_h_perimeter",
  "csv_h_volume",
  "csv_h_unitprice",
  "csv_h_amount",
  "csv_h_source",
  "csv_h_status",
  "csv_h_review",
  "csv_h_color",
] as const;
const COLUMNS = HEADER_KEYS.length + 1;
const LABEL_CELL = 5;
const AMOUNT_CELL = 11;

export interface TakeoffCsvLabels {
  headers: readonly string[];
  areaWord: string;
  lengthWord: string;
  unitCount: string;
  subtotal: string;
  heading: string;
  totalArea: string;
  totalLength: string;
  totalCount: string;
  totalAmount: string;
  totalMarkup: string;
}

export function takeoffCsvLabels(lang: unknown): TakeoffCsvLabels {
  const t = translatorFor(lang);
  const list = dictionaryFor(lang).markupsList;
  return {
    headers: HEADER_KEYS.map((key) => t(key)),
    areaWord: t("csv_w_area"),
    lengthWord: t("csv_w_length"),
    unitCount: list.summary.unitCount,
    ...list.csvSummary,
  };
}

const optional = (value: number | null, decimals: number): CsvCell =>
  value === null || !Number.isFinite(value) ? "" : csvNumber(decimals === 0 ? Math.round(value) : value, decimals);

function dataLine(row: TakeoffRow): CsvCell[] {
  return [
    row.index,
    row.subject,
    row.kindLabel,
    row.layer,
    row.pageIndex + 1,
    row.label,
    optional(row.measureValue, row.measureKind === "count" ? 0 : 2),
    row.unit,
    optional(row.perimeter, 2),
    optional(row.volume, 3),
    optional(row.unitPrice, 0),
    optional(row.amount, 0),
    row.sourceLabel,
    row.statusLabel,
    row.reviewStatus === "none" ? "" : row.reviewStatusLabel,
    row.color,
  ];
}

function padded(cells: Record<number, CsvCell>): CsvCell[] {
  return Array.from({ length: COLUMNS }, (_, i) => cells[i] ?? "");
}

const withUnit = (text: string, unit: string): string => (unit ? `${text} ${unit}` : text);

/** The shown rows as spreadsheet text, optionally grouped by subject with subtotals. */
export function exportTakeoffCsv(
  rows: readonly TakeoffRow[],
  totals: TakeoffTotals,
  labels: TakeoffCsvLabels,
  grouped: boolean,
): string {
  const lines: CsvCell[][] = [["#", ...labels.headers]];
  if (grouped) {
    for (const group of groupTakeoffRows(rows)) {
      const { subtotal } = group;
      lines.push(padded({ 0: `${group.subject} (${group.rows.length})` }));
      lines.push(...group.rows.map(dataLine));
      const parts = [
        subtotal.area > 0 ? `${labels.areaWord} ${subtotal.area.toFixed(2)} ${totals.unitLabel}` : null,
        subtotal.length > 0 ? `${labels.lengthWord} ${subtotal.length.toFixed(2)} m` : null,
        subtotal.count > 0 ? `${subtotal.count}${labels.unitCount}` : null,
      ].filter((part): part is string => part !== null);
      lines.push(
        padded({
          [LABEL_CELL]: [labels.subtotal, ...parts].join(" · "),
          [AMOUNT_CELL]: subtotal.hasAmount ? csvNumber(Math.round(subtotal.amount)) : "",
        }),
      );
    }
  } else {
    lines.push(...rows.map(dataLine));
  }
  lines.push(
    [],
    [labels.heading],
    [labels.totalArea, `${totals.area.toFixed(2)} ${totals.unitLabel}`],
    [labels.totalLength, `${totals.length.toFixed(2)} m`],
    [labels.totalCount, withUnit(String(totals.count), labels.unitCount)],
    [labels.totalAmount, formatKrw(totals.amount)],
    [labels.totalMarkup, withUnit(String(totals.totalMarkup), labels.unitCount)],
  );
  return csvText(lines);
}

const pad2 = (n: number): string => String(n).padStart(2, "0");

export function takeoffCsvFileName(now: Date = new Date()): string {
  return `물량산출_${now.getFullYear()}${pad2(now.getMonth() + 1)}${pad2(now.getDate())}.csv`;
}

export function downloadTakeoffCsv(text: string, now: Date = new Date()): void {
  downloadCsv(text, takeoffCsvFileName(now));
}
