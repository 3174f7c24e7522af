/** Exactly two decimals in the user's locale grouping. */
export function formatFixed2(value: number): string {
  return value.toLocaleString(undefined, { minimumFractionDigits: 2, maximumFractionDigits: 2 });
}
