// The legend's figures: the shown markups' takeoff rows grouped by subject.
import type { Calibration } from "../../markups/calibration";
import type { Markup } from "../../markups/markup";
import type { MarkupLabels } from "../../markups/markupLabels";
import { buildTakeoffRow, markupColor, markupSource } from "../../markups/takeoff";

export interface LegendEntry {
  subject: string;
  color: string;
  area: number;
  length: number;
  count: number;
  volume: number;
  amount: number;
  hasAmount: boolean;
  rowCount: number;
}

export interface LegendSummary {
  entries: LegendEntry[];
  totals: { area: number; length: number; count: number; volume: number; amount: number; hasAmount: boolean };
  areaUnitLabel: string;
}

const finite = (v: unknown): v is number => typeof v === "number" && Number.isFinite(v);

function volumeOf(markup: Markup): number {
  if (finite(markup.volume)) return markup.volume;
  const stored = markup.payload?.measurement as { volumeInM3?: unknown } | undefined;
  return stored && finite(stored.volumeInM3) ? stored.volumeInM3 : 0;
}

export function legendSummary(
  markups: readonly Markup[],
  calibrationFor: (markup: Markup) => Calibration | null | undefined,
  areaUnit: "sqm" | "pyeong",
  labels: MarkupLabels,
): LegendSummary {
  const groups = new Map<string, LegendEntry>();
  markups.forEach((markup, i) => {
    const row = buildTakeoffRow(markup, i + 1, calibrationFor(markup), areaUnit, labels);
    if (row.measureKind === "none") return;
    let entry = groups.get(row.subject);
    if (!entry) {
      entry = { subject: row.subject, color: markupColor(markup, markupSource(markup)), area: 0, length: 0, count: 0, volume: 0, amount: 0, hasAmount: false, rowCount: 0 };
      groups.set(row.subject, entry);
    }
    const value = row.measureValue ?? 0;
    if (row.measureKind === "area") entry.area += value;
    else if (row.measureKind === "length") entry.length += value;
    else entry.count += value;
    entry.volume += volumeOf(markup);
    if (row.amount !== null) {
      entry.amount += row.amount;
      entry.hasAmount = true;
    }
    entry.rowCount += 1;
  });
  const entries = [...groups.values()];
  const sum = (pick: (e: LegendEntry) => number) => entries.reduce((total, e) => total + pick(e), 0);
  return {
    entries,
    totals: {
      area: sum((e) => e.area),
      length: sum((e) => e.length),
      count: sum((e) => e.count),
      volume: sum((e) => e.volume),
      amount: sum((e) => e.amount),
      hasAmount: entries.some((e) => e.hasAmount),
    },
    areaUnitLabel: areaUnit === "pyeong" ? "평" : "㎡",
  };
}
