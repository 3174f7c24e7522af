// Screen colours of markups: the record's own paint rules, with the layer colour under them.
import type { Rgba } from "../../markups/color";
import type { Markup } from "../../markups/markup";
import { resolveMarkupPaint } from "../../markups/paint";

export const PAINT_COLORS = {
  aiViolet: "#8B5CF6",
  findingError: "#EF4444",
  findingWarning: "#F59E0B",
  findingOther: "#3B82F6",
  estimateViolet: "#6e56cf",
  acceptedGreen: "#0e9f6e",
  acceptedGreenDark: "#0a865d",
  defaultStroke: "#3B82F6",
} as const;

const SHORT_HEX = /^#([0-9a-f])([0-9a-f])([0-9a-f])$/i;
const LONG_HEX = /^#([0-9a-f]{2})([0-9a-f]{2})([0-9a-f]{2})$/i;

/** Hex colours become rgba(); any other colour is mixed with transparent in oklab. */
export function colorWithAlpha(color: string, alpha: number): string {
  const value = color.trim();
  const short = SHORT_HEX.exec(value);
  const hex = short ? short.slice(1).map((d) => d + d) : LONG_HEX.exec(value)?.slice(1);
  if (hex) {
    const [r, g, b] = hex.map((h) => parseInt(h, 16));
    return `rgba(${r},${g},${b},${alpha})`;
  }
  return `color-mix(in oklab, ${value} ${alpha * 100}%, transparent)`;
}

export function rgbaCss(c: Rgba): string {
  const channel = (v: number) => Math.round(v * 255);
  return `rgba(${channel(c.r)},${channel(c.g)},${channel(c.b)},${+c.a.toFixed(4)})`;
}

export interface ScreenPaint {
  stroke: string;
  fill: string | null;
  lineWidth: number;
}

export type LayerColorOf = (markup: Markup) => string | undefined;

/**
 * A markup without stroke colour takes its layer's colour (fill: the layer at 0.1); review,
 * collaborator and accepted-AI colours still win, and fillOpacity follows the same rule as the PDF.
 */
export function markupScreenPaint(markup: Markup, layerColor?: string): ScreenPaint {
  // Stored markups are frozen copies, so a markup object's paint never changes.
  const cached = paintCache.get(markup);
  if (cached && cached.layerColor === layerColor) return cached.paint;
  const paint = resolveScreenPaint(markup, layerColor);
  paintCache.set(markup, { layerColor, paint });
  return paint;
}

const paintCache = new WeakMap<Markup, { layerColor: string | undefined; paint: ScreenPaint }>();

function resolveScreenPaint(markup: Markup, layerColor?: string): ScreenPaint {
  const style = markup.style ?? {};
  const layered =
    layerColor && !style.strokeColor
      ? { ...markup, style: { ...style, strokeColor: layerColor, fillColor: style.fillColor ?? colorWithAlpha(layerColor, 0.1) } }
      : markup;
  const paint = resolveMarkupPaint(layered);
  return { stroke: rgbaCss(paint.stroke), fill: paint.fill ? rgbaCss(paint.fill) : null, lineWidth: paint.strokeWidth };
}
