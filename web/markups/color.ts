export interface Rgba {
  r: number;
  g: number;
  b: number;
  /** 0..1 */
  a: number;
}

const HEX = /^#([0-9a-f]{2})([0-9a-f]{2})([0-9a-f]{2})$/i;
const FUNCTIONAL = /^rgba?\(\s*(\d+)\s*,\s*(\d+)\s*,\s*(\d+)\s*(?:,\s*(\d*\.?\d+)\s*)?\)$/i;

const clamp01 = (v: number): number => Math.min(1, Math.max(0, v));

/** Six-digit hex and rgb()/rgba() only; channels come back in 0..1. */
export function parseCssColor(text: string | null | undefined): Rgba | null {
  if (typeof text !== "string") return null;
  const value = text.trim();
  const hex = HEX.exec(value);
  if (hex) {
    const [r, g, b] = hex.slice(1).map((h) => parseInt(h, 16) / 255) as [number, number, number];
    return { r, g, b, a: 1 };
  }
  const fn = FUNCTIONAL.exec(value);
  if (!fn) return null;
  const [r, g, b] = fn.slice(1, 4).map((c) => clamp01(Number(c) / 255)) as [number, number, number];
  return { r, g, b, a: fn[4] === undefined ? 1 : clamp01(Number(fn[4])) };
}

export function hexToRgba(hex: string, alpha: number): string {
  const rgb = HEX.exec(hex.trim());
  if (!rgb) return hex;
  const [r, g, b] = rgb.slice(1).map((h) => parseInt(h, 16));
  return `rgba(${r},${g},${b},${alpha})`;
}
