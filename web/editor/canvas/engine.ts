// The page canvas outside React: the view, the page raster, the frame loop that repaints
// only when something changed, and pointer, wheel and key input.
import type { DrawingDocument, PageSize } from "../../documents/drawingDocument";
import type { Calibration } from "../../markups/calibration";
import type { Markup, Point } from "../../markups/markup";
import { markupLayerName } from "../../markups/takeoff";
import { aiLayersAnimate, type AiLayerInput } from "../painter/aiLayers";
import type { LayerColorOf } from "../painter/colors";
import type { RemoteParticipant } from "../painter/cursors";
import { createSymbolImageCache } from "../painter/symbols";
import { clearTextCaches } from "../painter/text";
import { diagVerbose } from "../../core/diag/log";
import { DEFAULT_THEME, readPaintTheme, type PaintTheme } from "../painter/theme";
import type { PageImageBuffer, RegionEngine } from "../region/regionEngine";
import { hitTestMarkups } from "../tools/hitTest";
import type { ContentSnapSetting, EditorTool, StylePreset, ToolCallbacks, ToolContext, ToolPointerEvent } from "../tools/types";
import { aiPress, vertexNear } from "./aiPress";
import { framesRepeat, paintFrame } from "./frame";
import { FrameLayers } from "./layers";
import { PageRasterizer, type PageRaster } from "./pageRaster";
import {
  centerOn,
  clampPan,
  classifyWheel,
  fitView,
  pageScreenRect,
  pinchView,
  snapPan,
  toPage,
  toScreen,
  zoomAbout,
  ZOOM_STEP_KEYS,
  type PinchStart,
  type ViewportState,
} from "./view";

export interface ViewportControls {
  zoomIn(): void;
  zoomOut(): void;
  zoomReset(): void;
  centerOn(point: Point): void;
  /** Zoom by a factor about the container centre (the zoom buttons use 1.25). */
  zoomBy(factor: number): void;
  /** The canvas's box in client coordinates: what opens over it stays inside. */
  bounds(): DOMRect;
}

/** The tools' callbacks and what the canvas itself reports. */
export interface CanvasCallbacks extends ToolCallbacks {
  onContextMenu?(hitId: string | undefined, client: Point, page: Point): void;
  onEditAnnotationText?(id: string, label: string, client: Point, fontSize: number): void;
  onCursorMove?(page: Point, pageIndex: number): void;
  onRenderFailed?(error: unknown): void;
  /** A page of `doc` is in place; the next frame shows it. */
  onPageDrawn?(doc: DrawingDocument): void;
}

export interface CanvasInputs {
  doc: DrawingDocument;
  pageIndex: number;
  /** The shown markups of the active file, every page. */
  annotations: readonly Markup[];
  participants: readonly RemoteParticipant[];
  localUserId?: string;
  tool: EditorTool;
  calibration: Calibration | null;
  stylePreset: StylePreset | null;
  contentSnap: ContentSnapSetting;
  selectedIds: ReadonlySet<string>;
  hiddenLayers: ReadonlySet<string>;
  lockedLayers: ReadonlySet<string>;
  layerColorOf?: LayerColorOf;
  /** Suggestions, findings, answers and the estimate layer over the markups. */
  ai?: AiLayerInput;
  callbacks: CanvasCallbacks;
}

export interface CanvasHost {
  container: HTMLElement;
  canvas: HTMLCanvasElement;
  regionEngine: () => RegionEngine | null;
  /** Called after each painted frame with the view, for the DOM pins and the zoom label. */
  onViewChange(view: ViewportState, fitZoom: number): void;
}

const isTyping = (target: EventTarget | null): boolean =>
  target instanceof HTMLElement && (target.isContentEditable || ["INPUT", "TEXTAREA", "SELECT"].includes(target.tagName));

export class CanvasEngine {
  view: ViewportState = { zoom: 1, panX: 0, panY: 0 };
  fitZoom = 1;
  private inputs!: CanvasInputs;
  private raster: PageRaster | null = null;
  private readonly rasterizer: PageRasterizer;
  private readonly symbols = createSymbolImageCache();
  private theme: PaintTheme = DEFAULT_THEME;
  private dirty = true;
  private raf = 0;
  private backing = { width: 0, height: 0, ratio: 1 };
  private shownPage: { doc: DrawingDocument; pageIndex: number } | null = null;
  private readonly pointers = new Map<number, Point>();
  private pinch: PinchStart | null = null;
  private panFrom: Point | null = null;
  /** The vertex of the AI outline being dragged, and by which pointer. */
  private vertexDrag: { pointerId: number; index: number } | null = null;
  private spaceHeld = false;
  private altHeld = false;
  private lastView = "";
  private animationFrame = 0;
  private pageMarkups: {
    annotations: readonly Markup[];
    pageIndex: number;
    hidden: ReadonlySet<string>;
    locked: ReadonlySet<string>;
    visible: readonly Markup[];
    selectable: readonly Markup[];
  } | null = null;
  private readonly cleanups: (() => void)[] = [];
  private readonly layers = new FrameLayers();
  private readonly repaintSymbols = () => {
    this.layers.invalidateMarkups();
    this.markDirty();
  };

  constructor(private readonly host: CanvasHost) {
    this.rasterizer = new PageRasterizer(host.regionEngine);
  }

  readonly controls: ViewportControls = {
    zoomIn: () => this.zoomBy(ZOOM_STEP_KEYS),
    zoomOut: () => this.zoomBy(1 / ZOOM_STEP_KEYS),
    zoomReset: () => this.fit(),
    centerOn: (point) => this.setView(centerOn(this.view, this.containerSize(), point)),
    zoomBy: (factor) => this.zoomBy(factor),
    bounds: () => this.host.container.getBoundingClientRect(),
  };

  get hasInputs(): boolean {
    return this.inputs !== undefined;
  }

  update(inputs: CanvasInputs): void {
    this.inputs = inputs;
    const shown = this.shownPage;
    if (!shown || shown.doc !== inputs.doc || shown.pageIndex !== inputs.pageIndex) this.showPage(inputs.doc, inputs.pageIndex);
    this.markDirty();
  }

  start(): void {
    const { canvas } = this.host;
    const on = <K extends keyof WindowEventMap>(target: Window | HTMLElement, type: K, handler: (event: WindowEventMap[K]) => void, options?: AddEventListenerOptions) => {
      target.addEventListener(type, handler as EventListener, options);
      this.cleanups.push(() => target.removeEventListener(type, handler as EventListener, options));
    };
    on(canvas, "pointerdown", (e) => this.pointerDown(e));
    on(canvas, "pointermove", (e) => this.pointerMove(e));
    on(canvas, "pointerup", (e) => this.pointerUp(e));
    on(canvas, "pointercancel", (e) => this.pointerUp(e));
    on(canvas, "wheel", (e) => this.wheel(e), { passive: false });
    on(canvas, "contextmenu", (e) => this.contextMenu(e));
    on(canvas, "dblclick", (e) => this.doubleClick(e));
    on(window, "keydown", (e) => this.key(e, true));
    on(window, "keyup", (e) => this.key(e, false));
    on(window, "blur", () => {
      this.spaceHeld = false;
      this.altHeld = false;
      this.markDirty();
    });
    this.readTheme();
    const observer = new MutationObserver(() => this.readTheme());
    observer.observe(document.documentElement, { attributes: true, attributeFilter: ["data-theme", "data-contrast"] });
    this.cleanups.push(() => observer.disconnect());
    const fonts = (document as Document & { fonts?: FontFaceSet }).fonts;
    if (fonts) {
      const repaintOnFont = () => this.fontsChanged();
      fonts.addEventListener("loadingdone", repaintOnFont);
      this.cleanups.push(() => fonts.removeEventListener("loadingdone", repaintOnFont));
    }
    const tick = () => {
      this.raf = requestAnimationFrame(tick);
      this.frame();
    };
    this.raf = requestAnimationFrame(tick);
  }

  stop(): void {
    cancelAnimationFrame(this.raf);
    for (const cleanup of this.cleanups.splice(0)) cleanup();
    this.rasterizer.cancel();
    this.dropRaster();
    this.layers.close();
  }

  markDirty(): void {
    this.dirty = true;
  }

  /** The tool context of this moment, built for every pointer event and paint. */
  toolContext(): ToolContext {
    const inputs = this.inputs;
    const page = this.pageSize();
    return {
      ...inputs.callbacks,
      canvas: this.host.canvas,
      ctx: this.host.canvas.getContext("2d")!,
      viewport: { getState: () => ({ ...this.view }) },
      calibration: inputs.calibration,
      pageSize: page,
      screenToPdf: (p) => toPage(this.view, p),
      pdfToScreen: (p) => toScreen(this.view, p),
      getPageScreenRect: () => pageScreenRect(this.view, page),
      getAnnotations: () => inputs.annotations,
      getSelectableAnnotations: () => this.selectable(),
      getPageAnnotations: () => this.visible(),
      getSelectedIds: () => [...inputs.selectedIds],
      getStylePreset: () => inputs.stylePreset,
      getContentSnap: () => ({ enabled: inputs.contentSnap.enabled && !this.altHeld, threshold: inputs.contentSnap.threshold }),
      getPageImageData: () => this.pageImage(),
      pageRenderScale: this.raster?.scale ?? 1,
    };
  }

  /** The markups on the current page outside hidden layers; the same array until an input changes. */
  visible(): readonly Markup[] {
    const { annotations, pageIndex, hiddenLayers, lockedLayers } = this.inputs;
    const memo = this.pageMarkups;
    if (memo && memo.annotations === annotations && memo.pageIndex === pageIndex && memo.hidden === hiddenLayers && memo.locked === lockedLayers) return memo.visible;
    const visible = annotations.filter((m) => m.pageIndex === pageIndex && (hiddenLayers.size === 0 || !hiddenLayers.has(markupLayerName(m))));
    const selectable = lockedLayers.size === 0 ? visible : visible.filter((m) => !lockedLayers.has(markupLayerName(m)));
    this.pageMarkups = { annotations, pageIndex, hidden: hiddenLayers, locked: lockedLayers, visible, selectable };
    return visible;
  }

  private selectable(): readonly Markup[] {
    this.visible();
    return this.pageMarkups!.selectable;
  }

  private pageSize(): PageSize {
    const { doc, pageIndex } = this.inputs;
    return doc.closed ? { width: 1, height: 1 } : doc.getPageSize(pageIndex);
  }

  private containerSize() {
    const { container } = this.host;
    return { width: container.clientWidth, height: container.clientHeight };
  }

  private setView(view: ViewportState): void {
    this.view = view;
    this.markDirty();
  }

  private zoomBy(factor: number): void {
    const size = this.containerSize();
    this.setView(zoomAbout(this.view, this.view.zoom * factor, { x: size.width / 2, y: size.height / 2 }));
  }

  private fit(): void {
    const view = fitView(this.containerSize(), this.pageSize());
    this.fitZoom = view.zoom;
    diagVerbose("zoom", "fit-to-container", { zoom: view.zoom.toFixed(3) });
    this.setView(view);
  }

  private showPage(doc: DrawingDocument, pageIndex: number): void {
    this.shownPage = { doc, pageIndex };
    this.dropRaster();
    this.fit();
    const ratio = window.devicePixelRatio || 1;
    this.rasterizer.render(doc, pageIndex, ratio).then(
      (raster) => {
        if (!raster) return;
        if (!this.isShown(doc, pageIndex)) {
          raster.close();
          return;
        }
        this.dropRaster();
        this.raster = raster;
        this.markDirty();
        this.inputs.callbacks.onPageDrawn?.(doc);
      },
      (error: unknown) => {
        if (!this.isShown(doc, pageIndex)) return;
        console.error("renderPage failed", error);
        this.inputs.callbacks.onRenderFailed?.(error);
      },
    );
  }

  private isShown(doc: DrawingDocument, pageIndex: number): boolean {
    return this.shownPage?.doc === doc && this.shownPage.pageIndex === pageIndex;
  }

  private rasterIsCurrent(): boolean {
    const raster = this.raster;
    return !!raster && !raster.closed && this.isShown(raster.doc, raster.pageIndex);
  }

  private dropRaster(): void {
    this.raster?.close();
    this.raster = null;
  }

  /** The current page in the region engine, once both are there, in whichever order they came. */
  private pageImage(): PageImageBuffer | null {
    const engine = this.host.regionEngine();
    return engine && this.rasterIsCurrent() ? this.raster!.pageImageFor(engine) : null;
  }

  private readTheme(): void {
    this.theme = readPaintTheme();
    this.markDirty();
  }

  private fontsChanged(): void {
    clearTextCaches();
    this.layers.clearSprites();
    this.markDirty();
  }

  private frame(): void {
    const { canvas } = this.host;
    const size = this.containerSize();
    const ratio = window.devicePixelRatio || 1;
    const width = Math.max(1, Math.round(size.width * ratio));
    const height = Math.max(1, Math.round(size.height * ratio));
    if (width !== this.backing.width || height !== this.backing.height || ratio !== this.backing.ratio) {
      canvas.width = width;
      canvas.height = height;
      this.backing = { width, height, ratio };
      this.dirty = true;
    }
    if (!this.dirty && !this.layers.pending && !framesRepeat(this.inputs.participants, this.inputs.localUserId, this.inputs.ai)) return;
    if (aiLayersAnimate(this.inputs.ai)) this.animationFrame++;
    const redraw = this.dirty;
    this.dirty = false;
    this.panCursor();
    const ctx = canvas.getContext("2d");
    if (!ctx) return;
    this.view = snapPan(clampPan(this.view, size, this.pageSize()), ratio);
    ctx.setTransform(ratio, 0, 0, ratio, 0, 0);
    this.paint(ctx, size, redraw);
    const key = `${this.view.zoom}|${this.view.panX}|${this.view.panY}|${this.fitZoom}`;
    if (key !== this.lastView) {
      this.lastView = key;
      this.host.onViewChange({ ...this.view }, this.fitZoom);
    }
  }

  private paint(ctx: CanvasRenderingContext2D, size: { width: number; height: number }, redraw: boolean): void {
    const inputs = this.inputs;
    paintFrame(ctx, {
      theme: this.theme,
      view: this.view,
      size,
      ratio: this.backing.ratio,
      pageSize: this.pageSize(),
      pageImage: this.rasterIsCurrent() ? this.raster!.imageFor(this.view.zoom * this.backing.ratio) : null,
      pageSource: this.rasterIsCurrent() ? this.raster : null,
      markups: this.visible(),
      selectedIds: inputs.selectedIds,
      participants: inputs.participants,
      localUserId: inputs.localUserId,
      layerColorOf: inputs.layerColorOf,
      layers: this.layers,
      symbols: this.symbols,
      repaint: this.repaintSymbols,
      ai: inputs.ai,
      frame: this.animationFrame,
      overlay: (c) => inputs.tool.onDrawOverlay?.(c, { ...this.view }, this.toolContext()),
      redraw,
    });
  }

  private screenPoint(event: { clientX: number; clientY: number }): Point {
    const rect = this.host.canvas.getBoundingClientRect();
    return { x: event.clientX - rect.left, y: event.clientY - rect.top };
  }

  private panCursor(): void {
    const grab = this.inputs.tool.name === "pan" || this.spaceHeld;
    const cursor = this.panFrom ? "grabbing" : grab ? "grab" : this.inputs.tool.cursor;
    if (this.host.canvas.style.cursor !== cursor) this.host.canvas.style.cursor = cursor;
  }

  private pointerDown(event: PointerEvent): void {
    if (this.vertexDrag) return;
    this.markDirty();
    const point = this.screenPoint(event);
    this.pointers.set(event.pointerId, point);
    if (this.pointers.size === 2) {
      const [a, b] = [...this.pointers.values()] as [Point, Point];
      this.pinch = { distance: Math.hypot(b.x - a.x, b.y - a.y) || 1, midpoint: { x: (a.x + b.x) / 2, y: (a.y + b.y) / 2 }, view: { ...this.view } };
      this.panFrom = null;
      try {
        this.host.canvas.setPointerCapture(event.pointerId);
      } catch {
        // Capture is a convenience; the pinch works without it.
      }
      return;
    }
    if (this.pointers.size > 2) return;
    const panning = this.inputs.tool.name === "pan" || event.button === 1 || this.spaceHeld || (event.button === 0 && event.altKey);
    if (panning) {
      event.preventDefault();
      this.panFrom = point;
      try {
        this.host.canvas.setPointerCapture(event.pointerId);
      } catch {
        // As above.
      }
      this.panCursor();
      return;
    }
    if (event.button !== 0) return;
    if (this.pressAiLayers(event, point)) return;
    this.inputs.tool.onPointerDown?.(event as ToolPointerEvent, this.toolContext());
  }

  /** A press the AI layers take: a vertex of the outline being edited, its edge, or a found region. */
  private pressAiLayers(event: PointerEvent, point: Point): boolean {
    const ai = this.inputs.ai;
    const press = aiPress(ai, point, this.view);
    if (!press) return false;
    if (press.kind === "region") {
      ai!.estimate!.onRegionClick!(press.id);
      return true;
    }
    const edit = ai!.outlineEdit!;
    let index: number;
    if (press.kind === "vertex") {
      index = press.index;
      edit.onGrab(index);
    } else {
      index = press.after + 1;
      edit.onVertexInsert(press.after, toPage(this.view, point));
    }
    this.vertexDrag = { pointerId: event.pointerId, index };
    try {
      this.host.canvas.setPointerCapture(event.pointerId);
    } catch {
      // The drag works without capture while the pointer stays over the canvas.
    }
    return true;
  }

  private pointerMove(event: PointerEvent): void {
    this.markDirty();
    const point = this.screenPoint(event);
    const onCursor = this.inputs.callbacks.onCursorMove;
    if (onCursor) onCursor(toPage(this.view, point), this.inputs.pageIndex);
    if (this.pointers.has(event.pointerId)) this.pointers.set(event.pointerId, point);
    const drag = this.vertexDrag;
    if (drag) {
      if (drag.pointerId === event.pointerId) this.inputs.ai?.outlineEdit?.onVertexDrag(drag.index, toPage(this.view, point));
      return;
    }
    if (this.pinch && this.pointers.size >= 2) {
      const [a, b] = [...this.pointers.values()] as [Point, Point];
      this.setView(pinchView(this.pinch, Math.hypot(b.x - a.x, b.y - a.y), { x: (a.x + b.x) / 2, y: (a.y + b.y) / 2 }));
      return;
    }
    if (this.panFrom) {
      this.setView({ ...this.view, panX: this.view.panX + point.x - this.panFrom.x, panY: this.view.panY + point.y - this.panFrom.y });
      this.panFrom = point;
      return;
    }
    this.inputs.tool.onPointerMove?.(event as ToolPointerEvent, this.toolContext());
  }

  private pointerUp(event: PointerEvent): void {
    this.markDirty();
    const wasDown = this.pointers.delete(event.pointerId);
    try {
      this.host.canvas.releasePointerCapture(event.pointerId);
    } catch {
      // Not captured.
    }
    if (this.vertexDrag) {
      if (this.vertexDrag.pointerId === event.pointerId) this.vertexDrag = null;
      return;
    }
    if (this.pinch) {
      if (this.pointers.size < 2) this.pinch = null;
      return;
    }
    if (this.panFrom) {
      if (this.pointers.size === 0) {
        this.panFrom = null;
        this.panCursor();
      }
      return;
    }
    if (wasDown || event.type === "pointerup") this.inputs.tool.onPointerUp?.(event as ToolPointerEvent, this.toolContext());
  }

  private wheel(event: WheelEvent): void {
    event.preventDefault();
    const action = classifyWheel(event);
    const anchor = this.screenPoint(event);
    if (action.kind === "pan") {
      this.setView({ ...this.view, panX: this.view.panX - action.dx, panY: this.view.panY - action.dy });
      return;
    }
    const from = this.view.zoom;
    this.setView(zoomAbout(this.view, from * action.factor, anchor));
    const detail = { from, to: this.view.zoom, dy: event.deltaY };
    if (action.kind === "pinch") diagVerbose("zoom", "pinch(ctrl+wheel)", detail);
    else diagVerbose("zoom", "wheel-step", { ...detail, dm: event.deltaMode });
  }

  private firstHit(event: MouseEvent): { id: string | undefined; page: Point } {
    const page = toPage(this.view, this.screenPoint(event));
    const hits = hitTestMarkups(this.selectable(), page, 6 / this.view.zoom, this.view.zoom);
    return { id: hits[0], page };
  }

  private contextMenu(event: MouseEvent): void {
    event.preventDefault();
    const { id, page } = this.firstHit(event);
    this.inputs.callbacks.onContextMenu?.(id, { x: event.clientX, y: event.clientY }, page);
  }

  private doubleClick(event: MouseEvent): void {
    const outline = this.inputs.ai?.outlineEdit;
    const vertex = outline ? vertexNear(outline.poly, this.screenPoint(event), this.view) : null;
    if (vertex !== null) {
      outline!.onVertexRemove(vertex);
      return;
    }
    const edit = this.inputs.callbacks.onEditAnnotationText;
    // Only the select tool edits text: a double-click also closes a cloud or ends a polyline.
    if (!edit || this.inputs.tool.name !== "select") return;
    const { id } = this.firstHit(event);
    const markup = id ? this.inputs.annotations.find((m) => m.id === id) : undefined;
    if (!markup || (markup.type !== "text" && markup.type !== "callout")) return;
    edit(markup.id, markup.label ?? "", { x: event.clientX, y: event.clientY }, markup.style?.fontSize ?? 14);
  }

  private key(event: KeyboardEvent, down: boolean): void {
    if (event.key === "Alt") {
      this.altHeld = down;
      this.markDirty();
    }
    if (event.code !== "Space" || isTyping(event.target)) return;
    event.preventDefault();
    if (this.spaceHeld === down) return;
    this.spaceHeld = down;
    this.panCursor();
  }
}
