// Where the chat button and its panel sit: the button keeps an anchor to the nearer corner,
// the panel hangs from it within the viewport.
export const LAUNCHER_SIZE = 52;
export const MARGIN = 8;
export const DRAG_THRESHOLD = 4;
const PANEL_GAP = 12;
export const DEFAULT_PANEL = { w: 440, h: 660 };
const MIN_PANEL = { w: 340, h: 480 };

export interface LauncherAnchor {
  ax: "left" | "right";
  ay: "top" | "bottom";
  dx: number;
  dy: number;
}
export interface Size {
  w: number;
  h: number;
}
export interface Point {
  x: number;
  y: number;
}

export const DEFAULT_ANCHOR: LauncherAnchor = { ax: "right", ay: "bottom", dx: 24, dy: 24 };
export const POSITION_KEY = "dv-chat-launcher-pos";
export const SIZE_KEY = "dv-chat-panel-size";
export const SIDE_COLLAPSED_KEY = "dv-chat-side-collapsed";

const clamp = (v: number, lo: number, hi: number) => Math.min(Math.max(v, lo), Math.max(lo, hi));
const finite = (v: unknown): v is number => typeof v === "number" && Number.isFinite(v);

/** The button's top-left corner for its anchor, kept 8 px inside the viewport. */
export function launcherPosition(anchor: LauncherAnchor, viewport: Size): Point {
  const x = anchor.ax === "right" ? viewport.w - LAUNCHER_SIZE - anchor.dx : anchor.dx;
  const y = anchor.ay === "bottom" ? viewport.h - LAUNCHER_SIZE - anchor.dy : anchor.dy;
  return {
    x: clamp(x, MARGIN, viewport.w - LAUNCHER_SIZE - MARGIN),
    y: clamp(y, MARGIN, viewport.h - LAUNCHER_SIZE - MARGIN),
  };
}

/** A dropped button belongs to the edges nearer its centre. */
export function anchorFor(position: Point, viewport: Size): LauncherAnchor {
  const cx = position.x + LAUNCHER_SIZE / 2;
  const cy = position.y + LAUNCHER_SIZE / 2;
  const ax = cx < viewport.w / 2 ? "left" : "right";
  const ay = cy < viewport.h / 2 ? "top" : "bottom";
  const dx = ax === "left" ? position.x : viewport.w - LAUNCHER_SIZE - position.x;
  const dy = ay === "top" ? position.y : viewport.h - LAUNCHER_SIZE - position.y;
  return { ax, ay, dx: Math.max(MARGIN, Math.round(dx)), dy: Math.max(MARGIN, Math.round(dy)) };
}

/** The stored anchor; an older {x, y} record is re-anchored as it is read. */
export function readAnchor(stored: string | null, viewport: Size): LauncherAnchor {
  if (!stored) return DEFAULT_ANCHOR;
  let value: unknown;
  try {
    value = JSON.parse(stored);
  } catch {
    return DEFAULT_ANCHOR;
  }
  const v = (value ?? {}) as Record<string, unknown>;
  if ((v.ax === "left" || v.ax === "right") && (v.ay === "top" || v.ay === "bottom") && finite(v.dx) && finite(v.dy)) {
    return { ax: v.ax, ay: v.ay, dx: v.dx, dy: v.dy };
  }
  if (finite(v.x) && finite(v.y)) return anchorFor({ x: v.x, y: v.y }, viewport);
  return DEFAULT_ANCHOR;
}

export function clampPanelSize(size: Size, viewport: Size): Size {
  return {
    w: clamp(size.w, MIN_PANEL.w, viewport.w - 16),
    h: clamp(size.h, MIN_PANEL.h, viewport.h - 16),
  };
}

export function readPanelSize(stored: string | null, viewport: Size): Size {
  try {
    const v = JSON.parse(stored ?? "null") as Record<string, unknown> | null;
    if (v && finite(v.w) && finite(v.h)) return clampPanelSize({ w: v.w, h: v.h }, viewport);
  } catch {
    // An unreadable record falls back to the default size.
  }
  return clampPanelSize(DEFAULT_PANEL, viewport);
}

/** The panel's right edge on the button's, 12 px above it or, without room, below. Where
 *  neither side holds the panel it is shortened to the larger side, so it never covers the
 *  button (down to its minimum height). */
export function panelPlacement(button: Point, size: Size, viewport: Size): Point & Size {
  const x = clamp(button.x + LAUNCHER_SIZE - size.w, MARGIN, viewport.w - size.w - MARGIN);
  const above = button.y - PANEL_GAP - MARGIN;
  const belowTop = button.y + LAUNCHER_SIZE + PANEL_GAP;
  const below = viewport.h - belowTop - MARGIN;
  const h = size.h <= above || size.h <= below ? size.h : Math.max(MIN_PANEL.h, Math.min(size.h, Math.max(above, below)));
  const y = h <= above || above >= below ? button.y - PANEL_GAP - h : belowTop;
  return { x, y: clamp(y, MARGIN, viewport.h - h - MARGIN), w: size.w, h };
}

export interface Box {
  left: number;
  top: number;
  right: number;
  bottom: number;
}

const PICKER = { w: 360, h: 52, gap: 4 };

/** The emoji picker for one message: inside the message area (narrowed when that is slimmer
 *  than the picker), at the pointer's x, just above the message, or below it when there is
 *  no room above, so the message stays readable. */
export function reactionPickerPlacement(pointerX: number, message: Box, area: Box): Box {
  const w = Math.min(PICKER.w, Math.max(0, area.right - area.left - 2 * MARGIN));
  const left = Math.min(Math.max(pointerX - w / 2, area.left + MARGIN), area.right - MARGIN - w);
  const above = message.top - PICKER.gap - PICKER.h;
  const below = message.bottom + PICKER.gap;
  const top = above >= area.top + MARGIN || below + PICKER.h > area.bottom - MARGIN
    ? Math.max(above, area.top + MARGIN)
    : below;
  return { left, top, right: left + w, bottom: top + PICKER.h };
}
