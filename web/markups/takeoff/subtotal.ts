import type { TakeoffRow } from "../takeoff";

export interface TakeoffSubtotal {
  area: number;
  length: number;
  count: number;
  amount: number;
  rowCount: number;
  hasAmount: boolean;
}

export interface TakeoffGroup {
  subject: string;
  rows: TakeoffRow[];
  subtotal: TakeoffSubtotal;
}

export interface TakeoffTotals extends TakeoffSubtotal {
  totalMarkup: number;
  unitLabel: string;
}

export function takeoffSubtotal(rows: readonly TakeoffRow[]): TakeoffSubtotal {
  const sum: TakeoffSubtotal = { area: 0, length: 0, count: 0, amount: 0, rowCount: rows.length, hasAmount: false };
  for (const row of rows) {
    const value = row.measureValue;
    if (value !== null && Number.isFinite(value)) {
      if (row.measureKind === "area") sum.area += value;
      else if (row.measureKind === "length") sum.length += value;
      else if (row.measureKind === "count") sum.count += value;
    }
    if (row.amount !== null && Number.isFinite(row.amount)) {
      sum.amount += row.amount;
      sum.hasAmount = true;
    }
  }
  return sum;
}

/** Groups by subject, in the order each subject first appears. */
export function groupTakeoffRows(rows: readonly TakeoffRow[]): TakeoffGroup[] {
  const bySubject = new Map<string, TakeoffRow[]>();
  for (const row of rows) {
    const group = bySubject.get(row.subject);
    if (group) group.push(row);
    else bySubject.set(row.subject, [row]);
  }
  return [...bySubject].map(([subject, members]) => ({ subject, rows: members, subtotal: takeoffSubtotal(members) }));
}

export function takeoffTotals(rows: readonly TakeoffRow[], unitLabel: string): TakeoffTotals {
  const subtotal = takeoffSubtotal(rows);
  return { ...subtotal, totalMarkup: subtotal.rowCount, unitLabel };
}
