import { hexToRgba } from "./color";

export interface PaletteEntry {
  id: string;
  stroke: string;
  name: string;
}

/** Shared by the measuring tools, count subjects and layers. */
export const STROKE_PALETTE: readonly PaletteEntry[] = [
  { id: "blue", stroke: "#2563EB", name: "파랑" },
  { id: "red", stroke: "#DC2626", name: "빨강" },
  { id: "amber", stroke: "#D97706", name: "주황" },
  { id: "teal", stroke: "#0D9488", name: "청록" },
  { id: "pink", stroke: "#DB2777", name: "분홍" },
  { id: "indigo", stroke: "#4F46E5", name: "남색" },
  { id: "lime", stroke: "#65A30D", name: "연두" },
  { id: "cyan", stroke: "#0891B2", name: "하늘" },
  { id: "rose", stroke: "#E11D48", name: "장미" },
  { id: "brown", stroke: "#92400E", name: "갈색" },
  { id: "slate", stroke: "#475569", name: "슬레이트" },
  { id: "fuchsia", stroke: "#C026D3", name: "자홍" },
];

export function paletteColorAt(n: number): PaletteEntry {
  const size = STROKE_PALETTE.length;
  const index = Number.isFinite(n) ? ((Math.trunc(n) % size) + size) % size : 0;
  return STROKE_PALETTE[index]!;
}

const SHORT_HEX = /^#([0-9a-f])([0-9a-f])([0-9a-f])$/i;

/** Three- or six-digit hex as rgba() at the alpha; any other colour comes back unchanged. */
export function fillFromStroke(color: string, alpha = 0.22): string {
  const short = SHORT_HEX.exec(color.trim());
  const hex = short ? `#${short[1]}${short[1]}${short[2]}${short[2]}${short[3]}${short[3]}` : color;
  return hexToRgba(hex, alpha);
}
