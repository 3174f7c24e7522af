// Money as the procurement screens show it: "₩" and whole won with Korean grouping.
import { formatKrw } from "../markups/format";

export const formatMoney = formatKrw;

/** Two prices as a range joined by `joiner` when both are known and differ, else the one known, else "—". */
export function priceRange(min: number | null, max: number | null, joiner: string): string {
  if (min !== null && max !== null && min !== max) return `${formatKrw(min)}${joiner}${formatKrw(max)}`;
  const one = min ?? max;
  return one === null ? "—" : formatKrw(one);
}
