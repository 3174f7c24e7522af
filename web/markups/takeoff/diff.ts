import { SQM_PER_PYEONG } from "../measurement";
import type { MeasureKind, TakeoffRow } from "../takeoff";
import { fillPlaceholders } from "../../text/translator";
import { KOREAN_COLLATOR } from "./collate";

export interface TakeoffDiffItem {
  itemKey: string;
  subject: string;
  label: string;
  measureKind: MeasureKind;
  unit: string;
  quantity: number;
  amount: number;
}

export type TakeoffDiffStatus = "added" | "removed" | "changed";

export interface TakeoffDiffEntry {
  itemKey: string;
  subject: string;
  label: string;
  measureKind: MeasureKind;
  unit: string;
  before: TakeoffDiffItem | null;
  after: TakeoffDiffItem | null;
  deltaQuantity: number;
  deltaAmount: number;
  quantityChangePercent: number | null;
  amountChangePercent: number | null;
  status: TakeoffDiffStatus;
  runningAmount: number;
}

export interface TakeoffDiffSummary {
  addedCount: number;
  removedCount: number;
  changedCount: number;
  totalDeltaQuantity: number;
  totalDeltaAmount: number;
  beforeAmount: number;
  afterAmount: number;
  amountChangePercent: number | null;
}

export interface TakeoffDiff {
  added: TakeoffDiffEntry[];
  removed: TakeoffDiffEntry[];
  changed: TakeoffDiffEntry[];
  ordered: TakeoffDiffEntry[];
  summary: TakeoffDiffSummary;
  measureKinds: Exclude<MeasureKind, "none">[];
}

export interface TakeoffBaseline {
  label: string;
  capturedAt: string;
  items: TakeoffDiffItem[];
}

const CHANGE_EPSILON = 1e-9;
const orZero = (v: number | null | undefined): number => (typeof v === "number" && Number.isFinite(v) ? v : 0);

/** Pyeong areas are compared in square metres, so a change of area unit is no change. */
export function toTakeoffDiffItem(row: TakeoffRow): TakeoffDiffItem {
  const inPyeong = row.measureKind === "area" && row.unit === "평";
  const factor = inPyeong ? SQM_PER_PYEONG : 1;
  return {
    itemKey: [row.subject, row.label, row.measureKind].join("\u2225"),
    subject: row.subject,
    label: row.label,
    measureKind: row.measureKind,
    unit: inPyeong ? "㎡" : row.unit,
    quantity: orZero(row.measureValue) * factor,
    amount: orZero(row.amount) * factor,
  };
}

const isRow = (value: TakeoffRow | TakeoffDiffItem): value is TakeoffRow => "measureValue" in value;

function aggregate(side: readonly (TakeoffRow | TakeoffDiffItem)[]): Map<string, TakeoffDiffItem> {
  const byKey = new Map<string, TakeoffDiffItem>();
  for (const value of side) {
    const item = isRow(value) ? toTakeoffDiffItem(value) : value;
    const sum = byKey.get(item.itemKey);
    if (sum) {
      sum.quantity += item.quantity;
      sum.amount += item.amount;
    } else byKey.set(item.itemKey, { ...item });
  }
  return byKey;
}

const percent = (delta: number, before: number): number | null => (before === 0 ? null : (delta / before) * 100);

const bySubjectThenLabel = (a: TakeoffDiffEntry, b: TakeoffDiffEntry): number =>
  KOREAN_COLLATOR.compare(a.subject, b.subject) || KOREAN_COLLATOR.compare(a.label, b.label);

const sumAmount = (items: Iterable<TakeoffDiffItem>): number => {
  let sum = 0;
  for (const item of items) sum += item.amount;
  return sum;
};

export function diffTakeoff(
  beforeSide: readonly (TakeoffRow | TakeoffDiffItem)[],
  afterSide: readonly (TakeoffRow | TakeoffDiffItem)[],
): TakeoffDiff {
  const before = aggregate(beforeSide);
  const after = aggregate(afterSide);
  const lists: Record<TakeoffDiffStatus, TakeoffDiffEntry[]> = { added: [], removed: [], changed: [] };
  const kinds = new Set<MeasureKind>();
  for (const key of new Set([...before.keys(), ...after.keys()])) {
    const b = before.get(key) ?? null;
    const a = after.get(key) ?? null;
    const source = (a ?? b)!;
    kinds.add(source.measureKind);
    const deltaQuantity = (a?.quantity ?? 0) - (b?.quantity ?? 0);
    const deltaAmount = (a?.amount ?? 0) - (b?.amount ?? 0);
    const status: TakeoffDiffStatus | null = !b
      ? "added"
      : !a
        ? "removed"
        : Math.abs(deltaQuantity) > CHANGE_EPSILON || Math.abs(deltaAmount) > CHANGE_EPSILON
          ? "changed"
          : null;
    if (!status) continue;
    lists[status].push({
      itemKey: key,
      subject: source.subject,
      label: source.label,
      measureKind: source.measureKind,
      unit: source.unit,
      before: b,
      after: a,
      deltaQuantity,
      deltaAmount,
      quantityChangePercent: percent(deltaQuantity, b?.quantity ?? 0),
      amountChangePercent: percent(deltaAmount, b?.amount ?? 0),
      status,
      runningAmount: 0,
    });
  }
  for (const list of Object.values(lists)) list.sort(bySubjectThenLabel);
  const ordered = [...lists.added, ...lists.changed, ...lists.removed];
  let running = 0;
  for (const entry of ordered) entry.runningAmount = running += entry.deltaAmount;
  const beforeAmount = sumAmount(before.values());
  const afterAmount = sumAmount(after.values());
  return {
    ...lists,
    ordered,
    summary: {
      addedCount: lists.added.length,
      removedCount: lists.removed.length,
      changedCount: lists.changed.length,
      totalDeltaQuantity: ordered.reduce((sum, entry) => sum + entry.deltaQuantity, 0),
      totalDeltaAmount: afterAmount - beforeAmount,
      beforeAmount,
      afterAmount,
      amountChangePercent: percent(afterAmount - beforeAmount, beforeAmount),
    },
    measureKinds: (["area", "length", "count"] as const).filter((kind) => kinds.has(kind)),
  };
}

const pad2 = (n: number): string => String(n).padStart(2, "0");

/** Local "YYYY-MM-DD HH:mm". */
export function captureStamp(now: Date): string {
  const date = [String(now.getFullYear()).padStart(4, "0"), pad2(now.getMonth() + 1), pad2(now.getDate())].join("-");
  return `${date} ${pad2(now.getHours())}:${pad2(now.getMinutes())}`;
}

export function captureTakeoffBaseline(rows: readonly TakeoffRow[], stampTemplate: string, now: Date = new Date()): TakeoffBaseline {
  const capturedAt = captureStamp(now);
  return { label: fillPlaceholders(stampTemplate, { t: capturedAt }), capturedAt, items: rows.map(toTakeoffDiffItem) };
}
