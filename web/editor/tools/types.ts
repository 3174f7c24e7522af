import type { ViewportState } from "../../documents/viewport";
import type { Calibration } from "../../markups/calibration";
import type { Markup, MarkupStyle, Point } from "../../markups/markup";
import type { PaletteEntry } from "../../markups/palette";
import type { BuildingSymbol } from "../library/symbols";
import type { PageImageBuffer } from "../region/regionEngine";

export type { PaletteEntry };

export const TOOL_IDS = [
  "select",
  "pan",
  "calibrate",
  "measure-area",
  "measure-length",
  "measure-count",
  "dynamic-fill",
  "markup-rect",
  "markup-text",
  "markup-cloud",
  "markup-callout",
  "markup-arrow",
  "markup-highlight",
  "markup-oval",
  "markup-polyline",
  "ai-measure",
  "symbol-stamp",
  "material-pin",
] as const;
export type ToolId = (typeof TOOL_IDS)[number];

export function isToolId(value: unknown): value is ToolId {
  return (TOOL_IDS as readonly unknown[]).includes(value);
}

/** What a tool reads of a pointer event; real PointerEvents fit it. */
export interface ToolPointerEvent {
  readonly clientX: number;
  readonly clientY: number;
  readonly button: number;
  readonly shiftKey: boolean;
  readonly altKey?: boolean;
  readonly pointerId: number;
  /** Milliseconds; double-clicks are told by time and distance, not by click counts. */
  readonly timeStamp: number;
}

export interface PageScreenRect {
  left: number;
  top: number;
  width: number;
  height: number;
}

/** The armed template's style (and its text defaults) that some tools merge over their own. */
export interface StylePreset {
  style: MarkupStyle;
  label?: string;
}

export interface ContentSnapSetting {
  enabled: boolean;
  threshold: number;
}

export type Context2D = CanvasRenderingContext2D;

/** What the tools report to the editor; the canvas hands its callbacks through as they are. */
export interface ToolCallbacks {
  onAnnotationAdd(markup: Markup): void;
  onAnnotationsMove(ids: string[], dx: number, dy: number): void;
  onSelect(ids: string[], additive: boolean): void;
  onCalibrationNeeded(): void;
  onCalibrationInput(distance: number, clientAnchor: Point, points: [Point, Point]): void;
  onTextInput(clientPoint: Point, pagePoint: Point, fontSize: number): void;
  onCalloutInput(clientAnchor: Point, tip: Point, boxTopLeft: Point, boxBottomRight: Point, fontSize: number, zoom: number): void;
  onMaterialPinInput?(clientPoint: Point, pagePoint: Point): void;
  onUpdateCalloutTip?(id: string, point: Point): void;
  onUpdateCalloutBox?(id: string, topLeft: Point, bottomRight: Point): void;
  /** Four corners (top-left, top-right, bottom-right, bottom-left) as 0..1 fractions of the page. */
  onAIMeasureRegion(corners: [Point, Point, Point, Point]): void;
  onStatusHint?(text: string): void;
}

/** Built by the canvas for every event and frame. Points are screen (CSS px from the canvas's origin) or page units. */
export interface ToolContext extends ToolCallbacks {
  canvas: HTMLCanvasElement;
  ctx: Context2D;
  viewport: { getState(): ViewportState };
  calibration: Calibration | null;
  pageSize: { width: number; height: number };
  screenToPdf(point: Point): Point;
  pdfToScreen(point: Point): Point;
  getPageScreenRect(): PageScreenRect;
  /** The shown markups of the active file, every page. */
  getAnnotations(): readonly Markup[];
  /** The current page's markups minus hidden and locked layers. */
  getSelectableAnnotations(): readonly Markup[];
  /**
   * The current page's markups minus hidden layers (locked ones stay): what vertex snapping
   * reads. Return the same array until the store or the page changes, so its vertices stay cached.
   */
  getPageAnnotations(): readonly Markup[];
  getSelectedIds(): readonly string[];
  getStylePreset(): StylePreset | null;
  getContentSnap(): ContentSnapSetting;
  /** The page image kept by the canvas, once the page has been rendered and fed in. */
  getPageImageData(): PageImageBuffer | null;
  /** Page-image pixels per page unit. */
  pageRenderScale: number;
}

export interface EditorTool {
  readonly name: ToolId;
  /** Read on every frame: some tools change it during a gesture. */
  readonly cursor: string;
  onPointerDown?(event: ToolPointerEvent, context: ToolContext): void;
  onPointerMove?(event: ToolPointerEvent, context: ToolContext): void;
  onPointerUp?(event: ToolPointerEvent, context: ToolContext): void;
  onDrawOverlay?(ctx: Context2D, view: ViewportState, context: ToolContext): void;
  reset(): void;
}

export interface SymbolStampTool extends EditorTool {
  setSymbol(symbol: BuildingSymbol | null): void;
  getSymbol(): BuildingSymbol | null;
}

export interface MeasureCountTool extends EditorTool {
  setSubject(name: string, entry?: PaletteEntry): void;
  getSubject(): { name: string; color: string };
  /** Count markers of the current subject among the markups. */
  countForSubject(markups: readonly Markup[]): number;
}

export interface DynamicFillTool extends EditorTool {
  setThreshold(threshold: number): void;
  getThreshold(): number;
}

/** One instance of each tool per editor. */
export type EditorTools = { readonly [K in ToolId]: K extends "symbol-stamp"
  ? SymbolStampTool
  : K extends "measure-count"
    ? MeasureCountTool
    : K extends "dynamic-fill"
      ? DynamicFillTool
      : EditorTool };
