import { parseCssColor, type Rgba } from "./color";
import { isSymbolStamp, type Markup } from "./markup";
import { REVIEW_STATUS_STYLES, isReviewStatus } from "./reviewStatus";

export const MARKUP_STYLE_DEFAULTS = {
  strokeColor: "#3B82F6",
  fillColor: "rgba(59,130,246,0.1)",
  strokeWidth: 1.5,
  acceptedAiStrokeColor: "#8B5CF6",
  acceptedAiFillColor: "rgba(139,92,246,0.08)",
} as const;

export interface MarkupPaint {
  stroke: Rgba;
  fill: Rgba | null;
  strokeWidth: number;
}

const FALLBACK_STROKE: Rgba = { r: 0.23, g: 0.51, b: 0.96, a: 1 };
const clamp01 = (v: number): number => Math.min(1, Math.max(0, v));
const withAlpha = (c: Rgba | null, a: number): Rgba | null => (c ? { ...c, a } : null);
const finite = (v: unknown): v is number => typeof v === "number" && Number.isFinite(v);

/** Review colour wins over a collaborator's colour, which wins over accepted-AI colours, then the style. */
export function resolveMarkupPaint(markup: Markup): MarkupPaint {
  const style = markup.style ?? {};
  const symbol = isSymbolStamp(markup);
  const review = isReviewStatus(markup.reviewStatus) ? REVIEW_STATUS_STYLES[markup.reviewStatus] : null;
  const authorColor = markup.payload?.kind === "collab" ? markup.payload.authorColor : undefined;

  let strokeText: string;
  let fill: Rgba | null;
  let fromStyle = false;
  if (review?.color) {
    strokeText = review.color;
    fill = symbol ? null : withAlpha(parseCssColor(review.color), review.fillAlpha);
  } else if (typeof authorColor === "string") {
    strokeText = authorColor;
    fill = withAlpha(parseCssColor(authorColor), 0.1);
  } else if (markup.source === "ai" && markup.status === "accepted") {
    strokeText = MARKUP_STYLE_DEFAULTS.acceptedAiStrokeColor;
    fill = parseCssColor(MARKUP_STYLE_DEFAULTS.acceptedAiFillColor);
  } else {
    fromStyle = true;
    strokeText = style.strokeColor ?? MARKUP_STYLE_DEFAULTS.strokeColor;
    const fillText = style.fillColor ?? (symbol ? undefined : MARKUP_STYLE_DEFAULTS.fillColor);
    fill = parseCssColor(fillText);
  }

  let stroke = parseCssColor(strokeText) ?? FALLBACK_STROKE;
  const strokeWidth = finite(style.strokeWidth) ? style.strokeWidth : symbol ? 1 : MARKUP_STYLE_DEFAULTS.strokeWidth;
  if (fromStyle && fill && finite(style.fillOpacity)) fill = { ...fill, a: clamp01(style.fillOpacity) };
  const opacity = finite(style.opacity) ? clamp01(style.opacity) : 1;
  stroke = { ...stroke, a: stroke.a * opacity };
  if (fill) fill = { ...fill, a: fill.a * opacity };
  return { stroke, fill, strokeWidth };
}
