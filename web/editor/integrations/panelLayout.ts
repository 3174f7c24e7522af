// Where the editor's floating panels open and how tall the docked markup list may be.
import type { Point } from "../../markups/markup";

export interface PanelSlot {
  index: number;
  width: number;
}

export const PANEL_SLOTS = {
  toolChest: { index: 0, width: 344 },
  ai: { index: 0, width: 360 },
  issues: { index: 1, width: 360 },
  rfi: { index: 1, width: 340 },
  approval: { index: 2, width: 300 },
  materialPin: { index: 2, width: 340 },
  titleBlock: { index: 3, width: 300 },
  collab: { index: 4, width: 300 },
  search: { index: 5, width: 340 },
  compare: { index: 6, width: 360 },
  takeoffDiff: { index: 7, width: 420 },
  annotationsList: { index: 8, width: 340 },
} as const satisfies Record<string, PanelSlot>;

export const SHORTCUTS_PANEL = { position: { x: 96, y: 96 }, width: 300 } as const;
export const MARKUP_LIST_RIGHT_WIDTH = 460;

/** The window's size, or nothing outside a browser. */
export const windowSize = (): { width: number; height: number } | undefined =>
  typeof window === "undefined" ? undefined : { width: window.innerWidth, height: window.innerHeight };

/** Panel i of width w: right-aligned 24 px in, each further panel 30 px left and down. */
export function defaultPanelPosition(slot: PanelSlot, windowWidth: number | undefined): Point {
  const { index, width } = slot;
  const x = windowWidth === undefined ? 900 - 30 * index : Math.max(24, windowWidth - width - 24 - 30 * index);
  return { x, y: 64 + 30 * index };
}

export const DOCKED_LIST_MIN = 160;
const FALLBACK_WINDOW_HEIGHT = 720;

/** The bottom-docked list's height: at least 160 px, at most 70 % of the window. */
export function clampDockedListHeight(height: number, windowHeight: number | undefined): number {
  const max = Math.round(0.7 * (windowHeight && windowHeight > 0 ? windowHeight : FALLBACK_WINDOW_HEIGHT));
  const wanted = Number.isFinite(height) ? height : DOCKED_LIST_MIN;
  return Math.max(DOCKED_LIST_MIN, Math.min(max, Math.round(wanted)));
}
