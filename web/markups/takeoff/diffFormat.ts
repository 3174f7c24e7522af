import { formatKrw } from "../format";

const KO_SIGNED_TWO = new Intl.NumberFormat("ko-KR", { minimumFractionDigits: 2, maximumFractionDigits: 2, signDisplay: "exceptZero" });
const KO_SIGNED_WHOLE = new Intl.NumberFormat("ko-KR", { maximumFractionDigits: 0, signDisplay: "exceptZero" });

const isZero = (value: number, decimals: number): boolean => Math.abs(value) < 0.5 * 10 ** -decimals;

/** A quantity change: "+1,234.50", "-0.25", and a plain "0" when nothing shows. */
export function formatDeltaQuantity(value: number): string {
  return isZero(value, 2) ? "0" : KO_SIGNED_TWO.format(value);
}

export function formatDeltaAmount(value: number): string {
  return isZero(value, 0) ? "0" : KO_SIGNED_WHOLE.format(Math.round(value));
}

/** Money with the sign in front of the won sign. */
export function formatSignedMoney(value: number): string {
  const rounded = Math.round(value);
  return rounded < 0 ? `-${formatKrw(-rounded)}` : formatKrw(rounded);
}

export function formatChangePercent(percent: number | null, newText: string): string {
  if (percent === null || !Number.isFinite(percent)) return newText;
  const fixed = percent.toFixed(1);
  return `${percent > 0 && fixed !== "0.0" ? "+" : ""}${fixed === "-0.0" ? "0.0" : fixed}%`;
}
