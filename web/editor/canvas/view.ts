// View maths of the page canvas: screen = page × zoom + pan, in CSS pixels from the
// canvas's top-left corner. Pure, so the canvas and its benchmark share it.
import { cappedScale } from "../../documents/cadDocument";
import type { PageSize } from "../../documents/drawingDocument";
import { Viewport, type Point, type Size, type ViewportState } from "../../documents/viewport";

export type { ViewportState };

export const ZOOM_STEP_KEYS = 1.2;
export const ZOOM_STEP_BUTTONS = 1.25;
export const ZOOM_STEP_WHEEL = 1.15;
export const WHEEL_K_LINES = 0.12;
export const WHEEL_K_PIXELS = 0.008;
const FIT_SHARE = 0.9;
const DOM_DELTA_PIXEL = 0;

export function clampZoom(zoom: number): number {
  return Math.min(Viewport.MAX_ZOOM, Math.max(Viewport.MIN_ZOOM, zoom));
}

export function toPage(view: ViewportState, screen: Point): Point {
  return { x: (screen.x - view.panX) / view.zoom, y: (screen.y - view.panY) / view.zoom };
}

export function toScreen(view: ViewportState, page: Point): Point {
  return { x: page.x * view.zoom + view.panX, y: page.y * view.zoom + view.panY };
}

export interface ScreenRect {
  left: number;
  top: number;
  width: number;
  height: number;
}

export function pageScreenRect(view: ViewportState, page: PageSize): ScreenRect {
  return { left: view.panX, top: view.panY, width: page.width * view.zoom, height: page.height * view.zoom };
}

export function fitZoom(container: Size, page: PageSize): number {
  return clampZoom(FIT_SHARE * Math.min(container.width / page.width, container.height / page.height));
}

/** The fit zoom with the page centred in the container. */
export function fitView(container: Size, page: PageSize): ViewportState {
  const zoom = fitZoom(container, page);
  return { zoom, panX: (container.width - page.width * zoom) / 2, panY: (container.height - page.height * zoom) / 2 };
}

/** Zoom to `zoom` (clamped) keeping the page point under `anchor` where it is. */
export function zoomAbout(view: ViewportState, zoom: number, anchor: Point): ViewportState {
  const next = clampZoom(zoom);
  const ratio = next / view.zoom;
  return { zoom: next, panX: anchor.x - (anchor.x - view.panX) * ratio, panY: anchor.y - (anchor.y - view.panY) * ratio };
}

/** Shows the page point in the container's centre, zoomed in to at least 0.5. */
export function centerOn(view: ViewportState, container: Size, point: Point): ViewportState {
  const zoom = clampZoom(Math.max(view.zoom, 0.5));
  return { zoom, panX: container.width / 2 - point.x * zoom, panY: container.height / 2 - point.y * zoom };
}

export function panMargin(container: Size): number {
  return Math.min(160, Math.max(96, 0.25 * Math.min(container.width, container.height)));
}

/** Keeps at least the margin of the page on screen. */
export function clampPan(view: ViewportState, container: Size, page: PageSize): ViewportState {
  const m = panMargin(container);
  const width = page.width * view.zoom;
  const height = page.height * view.zoom;
  const clamp = (v: number, low: number, high: number) => Math.min(high, Math.max(low, v));
  return { zoom: view.zoom, panX: clamp(view.panX, m - width, container.width - m), panY: clamp(view.panY, m - height, container.height - m) };
}

/** The pan on whole device pixels, so cached layers are copied one to one. */
export function snapPan(view: ViewportState, devicePixelRatio: number): ViewportState {
  const snap = (v: number) => Math.round(v * devicePixelRatio) / devicePixelRatio;
  return { zoom: view.zoom, panX: snap(view.panX), panY: snap(view.panY) };
}

/** The page paper casts its shadow only while it is not far larger than the screen. */
export function showsPaperShadow(rect: ScreenRect, container: Size): boolean {
  return rect.width <= 1.5 * container.width && rect.height <= 1.5 * container.height;
}

/** Image pixels per page unit: twice the device ratio, held to the canvas limits. */
export function renderScale(page: PageSize, devicePixelRatio: number): number {
  return cappedScale(page, devicePixelRatio * 2);
}

export function zoomPercent(zoom: number, fit: number): number {
  return Math.round((zoom / fit) * 100);
}

export interface WheelInput {
  deltaX: number;
  deltaY: number;
  deltaMode: number;
  ctrlKey: boolean;
  metaKey: boolean;
  shiftKey: boolean;
}

export type WheelAction =
  | { kind: "pinch"; factor: number }
  | { kind: "pan"; dx: number; dy: number }
  | { kind: "step"; factor: number };

/** Ctrl/Cmd zooms smoothly, trackpads and Shift pan, wheel-mouse steps zoom by 1.15. */
export function classifyWheel(input: WheelInput): WheelAction {
  if (input.ctrlKey || input.metaKey) {
    const k = input.deltaMode === DOM_DELTA_PIXEL ? WHEEL_K_PIXELS : WHEEL_K_LINES;
    return { kind: "pinch", factor: Math.exp(-input.deltaY * k) };
  }
  if (input.deltaMode === DOM_DELTA_PIXEL || input.deltaX !== 0 || input.shiftKey) {
    const sideways = input.shiftKey && input.deltaX === 0;
    return { kind: "pan", dx: sideways ? input.deltaY : input.deltaX, dy: sideways ? 0 : input.deltaY };
  }
  return { kind: "step", factor: input.deltaY < 0 ? ZOOM_STEP_WHEEL : input.deltaY > 0 ? 1 / ZOOM_STEP_WHEEL : 1 };
}

export interface PinchStart {
  distance: number;
  midpoint: Point;
  view: ViewportState;
}

/** The page point under the start midpoint stays under the current midpoint. */
export function pinchView(start: PinchStart, distance: number, midpoint: Point): ViewportState {
  const zoom = clampZoom((start.view.zoom * distance) / start.distance);
  const anchor = toPage(start.view, start.midpoint);
  return { zoom, panX: midpoint.x - anchor.x * zoom, panY: midpoint.y - anchor.y * zoom };
}
