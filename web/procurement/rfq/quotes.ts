// Amounts of a quote and the comparison of quotes line by line.

/** A price typed in a form: a finite number of at least 0, or null. */
export function parsePrice(text: string): number | null {
  if (!text.trim()) return null;
  const value = Number(text);
  return Number.isFinite(value) && value >= 0 ? value : null;
}

/** Unit price × quantity, a missing quantity counting 0. */
export const lineAmount = (price: number, qty: number | null | undefined) => price * (typeof qty === "number" ? qty : 0);

/** The sum over the priced lines, or null when no line has a price. */
export function pricedTotal(lines: readonly { price: number | null; qty: number | null }[]): number | null {
  const priced = lines.filter((l) => l.price !== null);
  return priced.length ? priced.reduce((sum, l) => sum + lineAmount(l.price!, l.qty), 0) : null;
}

/** The ids whose value is the lowest of the known ones (all of them on a tie). */
export function lowestOf(values: ReadonlyMap<string, number | null>): Set<string> {
  const known = [...values].filter((entry): entry is [string, number] => entry[1] !== null && Number.isFinite(entry[1]));
  if (!known.length) return new Set();
  const min = Math.min(...known.map(([, v]) => v));
  return new Set(known.filter(([, v]) => v === min).map(([id]) => id));
}

const KO_NUMBER = new Intl.NumberFormat("ko-KR", { maximumFractionDigits: 2 });
export const formatAmount = (value: number | null | undefined) => (typeof value === "number" && Number.isFinite(value) ? KO_NUMBER.format(value) : "—");
