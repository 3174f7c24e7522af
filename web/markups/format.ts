const KO_WHOLE = new Intl.NumberFormat("ko-KR", { maximumFractionDigits: 0 });
const KO_TWO_DECIMALS = new Intl.NumberFormat("ko-KR", { minimumFractionDigits: 2, maximumFractionDigits: 2 });

/** Whole won with Korean grouping; halves round up. */
export function formatKrw(amount: number | null | undefined): string {
  if (typeof amount !== "number" || !Number.isFinite(amount)) return "—";
  return `₩${KO_WHOLE.format(Math.round(amount))}`;
}

export function formatMeasureValue(row: { measureValue: number | null; measureKind: string }): string {
  if (row.measureValue === null || !Number.isFinite(row.measureValue)) return "—";
  if (row.measureKind === "count") return String(row.measureValue);
  return KO_TWO_DECIMALS.format(row.measureValue);
}

/** Two decimals with Korean grouping, for totals. */
export function formatTwoDecimals(value: number): string {
  return KO_TWO_DECIMALS.format(value);
}
