// What the style panel shows for a selection (read from its first markup) and its ranges.
import { parseCssColor } from "../../markups/color";
import { isFillableType, type FontFamily, type Markup, type MarkupStyle } from "../../markups/markup";
import { TEXT_SIZE } from "../painter/fonts";

export const STYLE_RANGES = {
  strokeWidth: { min: 0.5, max: 8, step: 0.5 },
  opacity: { min: 0, max: 1, step: 0.05 },
  fillOpacity: { min: 0, max: 1, step: 0.05 },
  fontSize: { min: TEXT_SIZE.min, max: TEXT_SIZE.max, step: 1 },
} as const;

const DEFAULT_STROKE = "#2563eb";
const DEFAULT_WIDTH = 1.5;
const DEFAULT_FILL_OPACITY = 0.2;

export interface StylePanelState {
  strokeColor: string;
  strokeWidth: number;
  opacity: number;
  /** Only when every selected markup can be filled. */
  fill: { color: string; opacity: number } | null;
  /** Only when every selected markup is a text or a callout. */
  text: { fontFamily: FontFamily; fontSize: number } | null;
}

const channel = (v: number) => Math.round(v * 255).toString(16).padStart(2, "0");

/** Six-digit "#rrggbb", or null for a colour that cannot be read. */
export function hexOf(color: string | undefined): string | null {
  const rgba = parseCssColor(color);
  return rgba ? `#${channel(rgba.r)}${channel(rgba.g)}${channel(rgba.b)}` : null;
}

/** Null for an empty selection. A stored width of 0 (the highlighter's) is kept, not defaulted. */
export function stylePanelState(selected: readonly Markup[]): StylePanelState | null {
  const first = selected[0];
  if (!first) return null;
  const style = first.style;
  const strokeColor = hexOf(style.strokeColor) ?? DEFAULT_STROKE;
  const fillable = selected.every((m) => isFillableType(m.type));
  const texts = selected.every((m) => m.type === "text" || m.type === "callout");
  return {
    strokeColor,
    strokeWidth: style.strokeWidth ?? DEFAULT_WIDTH,
    opacity: style.opacity ?? 1,
    fill: fillable
      ? {
          color: hexOf(style.fillColor) ?? strokeColor,
          opacity: style.fillOpacity ?? (style.fillColor ? parseCssColor(style.fillColor)?.a : undefined) ?? DEFAULT_FILL_OPACITY,
        }
      : null,
    text: texts ? { fontFamily: style.fontFamily ?? "", fontSize: style.fontSize ?? TEXT_SIZE.default } : null,
  };
}

/** Either fill control writes both values. */
export function fillStyle(color: string, opacity: number): Partial<MarkupStyle> {
  return { fillColor: color, fillOpacity: opacity };
}

/** A whole number within the font size range. */
export function clampFontSize(size: number): number {
  const { min, max } = STYLE_RANGES.fontSize;
  return Number.isFinite(size) ? Math.min(max, Math.max(min, Math.round(size))) : TEXT_SIZE.default;
}
