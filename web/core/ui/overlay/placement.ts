// Where positioned overlays go so that they stay inside the viewport.

export interface Size {
  width: number;
  height: number;
}
export interface Point {
  x: number;
  y: number;
}
export interface Rect {
  left: number;
  top: number;
  width: number;
  height: number;
}
export type Side = "top" | "bottom" | "left" | "right";

const TOOLTIP_GAP = 8;
const TOOLTIP_MARGIN = 6;
const POPOVER_GAP = 10;
const OVERLAY_MARGIN = 8;
const ARROW_MIN = 14;

function clamp(value: number, min: number, max: number): number {
  return Math.max(min, Math.min(value, Math.max(min, max)));
}

const OPPOSITE: Record<Side, Side> = { top: "bottom", bottom: "top", left: "right", right: "left" };

function tooltipAt(anchor: Rect, bubble: Size, side: Side): Point {
  const centreX = anchor.left + anchor.width / 2 - bubble.width / 2;
  const centreY = anchor.top + anchor.height / 2 - bubble.height / 2;
  switch (side) {
    case "bottom":
      return { x: centreX, y: anchor.top + anchor.height + TOOLTIP_GAP };
    case "top":
      return { x: centreX, y: anchor.top - TOOLTIP_GAP - bubble.height };
    case "right":
      return { x: anchor.left + anchor.width + TOOLTIP_GAP, y: centreY };
    case "left":
      return { x: anchor.left - TOOLTIP_GAP - bubble.width, y: centreY };
  }
}

function fits(at: Point, bubble: Size, side: Side, viewport: Size): boolean {
  if (side === "bottom") return at.y + bubble.height <= viewport.height - TOOLTIP_MARGIN;
  if (side === "top") return at.y >= TOOLTIP_MARGIN;
  if (side === "right") return at.x + bubble.width <= viewport.width - TOOLTIP_MARGIN;
  return at.x >= TOOLTIP_MARGIN;
}

/** Next to the element on the requested side, flipped once when only the other side fits. */
export function placeTooltip(anchor: Rect, bubble: Size, side: Side, viewport: Size): Point & { side: Side } {
  let chosen = side;
  let at = tooltipAt(anchor, bubble, side);
  if (!fits(at, bubble, side, viewport)) {
    const other = tooltipAt(anchor, bubble, OPPOSITE[side]);
    if (fits(other, bubble, OPPOSITE[side], viewport)) {
      chosen = OPPOSITE[side];
      at = other;
    }
  }
  return {
    side: chosen,
    x: clamp(at.x, TOOLTIP_MARGIN, viewport.width - bubble.width - TOOLTIP_MARGIN),
    y: clamp(at.y, TOOLTIP_MARGIN, viewport.height - bubble.height - TOOLTIP_MARGIN),
  };
}

/** Below the anchor point (or above), left edge at it (or right edge), plus the arrow offset. */
export function placePopover(anchor: Point, size: Size, viewport: Size): Point & { above: boolean; arrowX: number } {
  const below = anchor.y + POPOVER_GAP;
  const aboveY = anchor.y - POPOVER_GAP - size.height;
  const fitsBelow = below + size.height <= viewport.height - OVERLAY_MARGIN;
  const above = !fitsBelow && aboveY >= OVERLAY_MARGIN;
  const fitsRight = anchor.x + size.width <= viewport.width - OVERLAY_MARGIN;
  const leftward = !fitsRight && anchor.x - size.width >= OVERLAY_MARGIN;
  const x = clamp(leftward ? anchor.x - size.width : anchor.x, OVERLAY_MARGIN, viewport.width - size.width - OVERLAY_MARGIN);
  const y = clamp(above ? aboveY : below, OVERLAY_MARGIN, viewport.height - size.height - OVERLAY_MARGIN);
  return { x, y, above, arrowX: Math.max(ARROW_MIN, anchor.x - x) };
}

/** Top-left corner at the point, moved left of and above it when it would overflow. */
export function placeContextMenu(point: Point, size: Size, viewport: Size): Point {
  const x = point.x + size.width > viewport.width - OVERLAY_MARGIN ? point.x - size.width : point.x;
  const y = point.y + size.height > viewport.height - OVERLAY_MARGIN ? point.y - size.height : point.y;
  return {
    x: clamp(x, OVERLAY_MARGIN, viewport.width - size.width - OVERLAY_MARGIN),
    y: clamp(y, OVERLAY_MARGIN, viewport.height - size.height - OVERLAY_MARGIN),
  };
}


/** Marks a bar floating panels must not cover (the editor's document bar). */
export const KEEP_CLEAR_ATTRIBUTE = "data-panels-keep-clear";
/** A panel's header stays on screen: this much of it is always shown. */
export const PANEL_MIN_SHOWN = 48;

/** The lowest bottom edge of the marked bars, plus a margin; 0 without any. */
export function keptClearTop(root: ParentNode = document): number {
  let bottom = 0;
  for (const bar of root.querySelectorAll(`[${KEEP_CLEAR_ATTRIBUTE}]`)) bottom = Math.max(bottom, bar.getBoundingClientRect().bottom + OVERLAY_MARGIN);
  return bottom;
}

/**
 * A floating panel's place: inside the viewport and below `top` (keeping clear of the bars
 * above it wins over a tiny window), its height capped to what is left below it.
 */
export function placeFloatingPanel(at: Point, width: number, viewport: Size, top: number): { position: Point; maxHeight: number } {
  const x = clamp(at.x, 0, viewport.width - width);
  const y = clamp(at.y, top, viewport.height - PANEL_MIN_SHOWN);
  return { position: { x, y }, maxHeight: Math.max(PANEL_MIN_SHOWN, viewport.height - y - OVERLAY_MARGIN) };
}

export function viewportSize(): Size {
  return { width: window.innerWidth, height: window.innerHeight };
}
