// The sheet under the survey: its own document engine (closed with the view), one canvas at
// a capped resolution, numbered pins drawn over it, taps reported in page fractions.
import { useEffect, useMemo, useRef, useState, type PointerEvent as ReactPointerEvent } from "react";
import { diagWarn } from "../../core/diag/log";
import type { DrawingDocument } from "../../documents/drawingDocument";
import { loadEngineModule } from "../../documents/loadEngine";
import { useDictionary } from "../../text";
import { normaliseHatch, type Hatch, type NormPoint, type SurveyPin } from "../model";
import { PlanPins, type DrawnPin } from "./PlanPins";
import { AddModeSwitch, AlignToolbar, PinStylePopover } from "./PlanTools";
import { alignBalloons, balloonRadius, balloonsOverlapOnScreen, hitBalloons, selectBalloonsInRect, type AlignOperation, type BalloonItem } from "./pins";
import { pinScaleOf, type SurveyPinStyle } from "../prefs";
import { probeWallDirection, type WallDirection } from "./wallProbe";

export const MAX_PIXEL_RATIO = 2;
export const MAX_CANVAS_PIXELS = 16_000_000;
export const ZOOM_MIN = 1;
export const ZOOM_MAX = 6;
const PAN_THRESHOLD_PX = 8;
const ANCHOR_HIT_PX = 24;
const CORNER_HIT_PX = 20;

export type PlanPin = DrawnPin;

export interface PlanViewProps {
  file: File | null;
  page: number;
  onPageChange: (page: number) => void;
  /** The entry in progress carries `selected`; its pin gets the drag handles. */
  pins: readonly PlanPin[];
  onTap: (point: NormPoint, rendered: { width: number; height: number }, wall: WallDirection) => void;
  awaitingPin: boolean;
  currentNo: string;
  pinStyle: SurveyPinStyle;
  onPinStyleChange: (style: SurveyPinStyle) => void;
  addMode: boolean;
  onAddModeChange: (on: boolean) => void;
  uiPct: number;
  onUiPctChange: (pct: number) => void;
  overlapDismissed: boolean;
  onOverlapDismiss: () => void;
  placedCount: number;
  unplacedCount: number;
  /** Pins may be dragged and balloons aligned (not while submitted or renumbering). */
  editable: boolean;
  onPinDrag: (uid: string, part: "anchor" | "balloon", point: NormPoint) => void;
  onHatchChange: (uid: string, hatch: Hatch) => void;
  onBalloonsMove: (moves: readonly BalloonItem[]) => void;
  onMergeNumbers: (uids: readonly string[]) => void;
}

type State = "none" | "loading" | "ready" | "error";
type Handle = { part: "anchor" | "balloon" } | { part: "corner"; fixed: NormPoint };
type Gesture =
  | { kind: "press"; x: number; y: number; left: number; top: number; moved: boolean; from: NormPoint }
  | { kind: "handle"; handle: Handle; at: NormPoint }
  | { kind: "pinch"; distance: number; centre: { x: number; y: number }; scale: number };

const round4 = (n: number) => Math.round(n * 10000) / 10000;
const clamp01 = (n: number) => Math.min(1, Math.max(0, n));
const clampZoom = (z: number) => Math.round(Math.min(ZOOM_MAX, Math.max(ZOOM_MIN, z)) * 100) / 100;

/** The canvas's pixels per CSS pixel: the device ratio capped at 2, and lower for huge canvases. */
export function canvasRatio(cssWidth: number, cssHeight: number, deviceRatio: number): number {
  const ratio = Math.min(MAX_PIXEL_RATIO, Math.max(1, deviceRatio || 1));
  const pixels = cssWidth * cssHeight * ratio * ratio;
  return pixels > MAX_CANVAS_PIXELS ? Math.sqrt(MAX_CANVAS_PIXELS / (cssWidth * cssHeight)) : ratio;
}

/** The drag handle of the entry in progress under a point, in screen pixels. */
export function handleAt(pin: SurveyPin, p: { x: number; y: number }, size: { width: number; height: number }, r: number): Handle | null {
  const dist = (q: NormPoint) => Math.hypot(q.x * size.width - p.x, q.y * size.height - p.y);
  if (pin.mark === "hatch" && pin.hatch) {
    const { x0, y0, x1, y1 } = pin.hatch;
    const corners: [NormPoint, NormPoint][] = [
      [{ x: x0, y: y0 }, { x: x1, y: y1 }],
      [{ x: x1, y: y0 }, { x: x0, y: y1 }],
      [{ x: x1, y: y1 }, { x: x0, y: y0 }],
      [{ x: x0, y: y1 }, { x: x1, y: y0 }],
    ];
    const corner = corners.find(([c]) => dist(c) <= CORNER_HIT_PX);
    if (corner) return { part: "corner", fixed: corner[1] };
  }
  if (dist(pin.balloon) <= Math.max(22, 1.4 * r)) return { part: "balloon" };
  if (dist(pin.anchor) <= ANCHOR_HIT_PX) return { part: "anchor" };
  return null;
}

/** The pin as a handle drag leaves it: an anchor takes its hatch along. */
export function draggedPin(pin: SurveyPin, handle: Handle, at: NormPoint): SurveyPin {
  const to = { x: round4(clamp01(at.x)), y: round4(clamp01(at.y)) };
  if (handle.part === "balloon") return { ...pin, balloon: to, balloonMoved: true };
  if (handle.part === "corner") {
    const hatch = normaliseHatch({ x0: handle.fixed.x, y0: handle.fixed.y, x1: to.x, y1: to.y });
    return hatch ? { ...pin, hatch } : pin;
  }
  const moved = { ...pin, anchor: to };
  if (pin.hatch) {
    const dx = to.x - pin.anchor.x;
    const dy = to.y - pin.anchor.y;
    const hatch = normaliseHatch({ x0: pin.hatch.x0 + dx, y0: pin.hatch.y0 + dy, x1: pin.hatch.x1 + dx, y1: pin.hatch.y1 + dy });
    if (hatch) moved.hatch = hatch;
  }
  return moved;
}

export function PlanView(props: PlanViewProps) {
  const { file, page, onPageChange, pins, awaitingPin, currentNo, pinStyle } = props;
  const t = useDictionary().mobile.survey;
  const stage = useRef<HTMLDivElement>(null);
  const canvas = useRef<HTMLCanvasElement>(null);
  const [doc, setDoc] = useState<DrawingDocument | null>(null);
  const [state, setState] = useState<State>(file ? "loading" : "none");
  const [zoom, setZoom] = useState(1);
  const [size, setSize] = useState<{ width: number; height: number } | null>(null);
  const [stageSize, setStageSize] = useState({ width: 0, height: 0 });
  const [outside, setOutside] = useState(false);
  const [pinch, setPinch] = useState<number | null>(null);
  const [live, setLive] = useState<SurveyPin | null>(null);
  const [marquee, setMarquee] = useState<{ a: NormPoint; b: NormPoint } | null>(null);
  const [selecting, setSelecting] = useState(false);
  const [selection, setSelection] = useState<Set<string>>(new Set());
  const [undo, setUndo] = useState<BalloonItem[][]>([]);
  const gesture = useRef<Gesture | null>(null);
  const pointers = useRef(new Map<number, { x: number; y: number }>());
  const focus = useRef<{ fx: number; fy: number; ox: number; oy: number } | null>(null);

  useEffect(() => {
    if (!file) {
      setState("none");
      setDoc(null);
      return;
    }
    let alive = true;
    let opened: DrawingDocument | null = null;
    let dispose: (() => void) | null = null;
    setState("loading");
    void (async () => {
      try {
        const m = await loadEngineModule();
        const engine = await m.createPDFEngine({ wasmUrl: m.PDFIUM_WASM_URL });
        dispose = () => engine.dispose();
        opened = await m.openDocument(async () => engine, await file.arrayBuffer(), file.name, file.type);
        if (!alive) return opened.close();
        setDoc(opened);
        setState("ready");
      } catch (error) {
        diagWarn("survey", "도면 로드 실패 — 위치 없이 기록만 가능", { reason: String(error) });
        if (alive) setState("error");
      }
    })();
    return () => {
      alive = false;
      opened?.close();
      dispose?.();
      setDoc(null);
    };
  }, [file]);

  useEffect(() => {
    const el = stage.current;
    if (!el || typeof ResizeObserver === "undefined") return;
    const observer = new ResizeObserver(() => setStageSize({ width: el.clientWidth, height: el.clientHeight }));
    observer.observe(el);
    return () => observer.disconnect();
  }, []);

  useEffect(() => {
    setZoom(1);
    setSelection(new Set());
    setUndo([]);
  }, [page, file]);

  useEffect(() => {
    if (!doc || !canvas.current || !stage.current || stageSize.width === 0) return;
    const pageSize = doc.getPageSize(Math.min(page, doc.pageCount - 1));
    const fit = Math.min((stageSize.width - 12) / pageSize.width, (stageSize.height - 12) / pageSize.height) * zoom;
    const css = { width: Math.max(1, Math.round(pageSize.width * fit)), height: Math.max(1, Math.round(pageSize.height * fit)) };
    const ratio = canvasRatio(css.width, css.height, window.devicePixelRatio);
    const c = canvas.current;
    c.style.width = `${css.width}px`;
    c.style.height = `${css.height}px`;
    setSize(css);
    // The point that was under the cursor or fingers stays there at the new zoom.
    const f = focus.current;
    focus.current = null;
    if (f) {
      const el = stage.current;
      const box = c.getBoundingClientRect();
      const frame = el.getBoundingClientRect();
      el.scrollLeft = box.left - frame.left + el.scrollLeft + f.fx * css.width - f.ox;
      el.scrollTop = box.top - frame.top + el.scrollTop + f.fy * css.height - f.oy;
    }
    void doc.renderPage(Math.min(page, doc.pageCount - 1), c, { scale: fit * ratio }).catch((error: unknown) => diagWarn("survey", "페이지 렌더 실패", { reason: String(error) }));
  }, [doc, page, zoom, stageSize]);

  useEffect(() => {
    if (!outside) return;
    const timer = setTimeout(() => setOutside(false), 2500);
    return () => clearTimeout(timer);
  }, [outside]);

  const r = size ? balloonRadius(size.width, pinScaleOf(pinStyle)) : 12;
  const shown = useMemo(() => pins.filter((p) => p.pin.page === page), [pins, page]);
  const currentPin = props.editable && !selecting ? shown.find((p) => p.selected) : undefined;

  const pagePoint = (clientX: number, clientY: number): NormPoint | null => {
    const box = canvas.current?.getBoundingClientRect();
    return box && box.width > 0 ? { x: (clientX - box.left) / box.width, y: (clientY - box.top) / box.height } : null;
  };
  const zoomAround = (next: number, clientX: number, clientY: number) => {
    const p = pagePoint(clientX, clientY);
    const frame = stage.current?.getBoundingClientRect();
    if (p && frame) focus.current = { fx: p.x, fy: p.y, ox: clientX - frame.left, oy: clientY - frame.top };
    setZoom(clampZoom(next));
  };

  const down = (e: ReactPointerEvent) => {
    pointers.current.set(e.pointerId, { x: e.clientX, y: e.clientY });
    (e.target as Element).setPointerCapture?.(e.pointerId);
    const all = [...pointers.current.values()];
    if (all.length === 2) {
      const [a, b] = all as [{ x: number; y: number }, { x: number; y: number }];
      gesture.current = { kind: "pinch", distance: Math.hypot(a.x - b.x, a.y - b.y) || 1, centre: { x: (a.x + b.x) / 2, y: (a.y + b.y) / 2 }, scale: 1 };
      setMarquee(null);
      setLive(null);
      return;
    }
    if (all.length > 2) return;
    const at = pagePoint(e.clientX, e.clientY);
    const box = canvas.current?.getBoundingClientRect();
    const handle = currentPin && size && at && box ? handleAt(currentPin.pin, { x: e.clientX - box.left, y: e.clientY - box.top }, size, r) : null;
    if (handle && at) {
      gesture.current = { kind: "handle", handle, at };
      return;
    }
    const el = stage.current!;
    gesture.current = { kind: "press", x: e.clientX, y: e.clientY, left: el.scrollLeft, top: el.scrollTop, moved: false, from: at ?? { x: 0, y: 0 } };
  };

  const move = (e: ReactPointerEvent) => {
    if (!pointers.current.has(e.pointerId)) return;
    pointers.current.set(e.pointerId, { x: e.clientX, y: e.clientY });
    const g = gesture.current;
    if (!g) return;
    if (g.kind === "pinch") {
      const [a, b] = [...pointers.current.values()];
      if (!a || !b) return;
      g.scale = Math.hypot(a.x - b.x, a.y - b.y) / g.distance;
      setPinch(clampZoom(zoom * g.scale) / zoom);
      return;
    }
    const at = pagePoint(e.clientX, e.clientY);
    if (g.kind === "handle") {
      if (!at || !currentPin) return;
      g.at = at;
      setLive(draggedPin(currentPin.pin, g.handle, at));
      return;
    }
    if (!g.moved && Math.hypot(e.clientX - g.x, e.clientY - g.y) <= PAN_THRESHOLD_PX) return;
    g.moved = true;
    if (selecting && at) return setMarquee({ a: g.from, b: at });
    if (zoom <= 1) return;
    stage.current!.scrollLeft = g.left - (e.clientX - g.x);
    stage.current!.scrollTop = g.top - (e.clientY - g.y);
  };

  const up = (e: ReactPointerEvent) => {
    if (!pointers.current.delete(e.pointerId)) return;
    const g = gesture.current;
    if (!g) return;
    if (g.kind === "pinch") {
      // The pinch ends with the last finger; a finger lifted early does not tap.
      if (pointers.current.size > 0) return;
      gesture.current = null;
      setPinch(null);
      zoomAround(zoom * g.scale, g.centre.x, g.centre.y);
      return;
    }
    gesture.current = null;
    if (g.kind === "handle") {
      setLive(null);
      if (!currentPin) return;
      const moved = draggedPin(currentPin.pin, g.handle, g.at);
      if (g.handle.part === "corner") {
        if (moved.hatch) props.onHatchChange(currentPin.uid, moved.hatch);
      } else props.onPinDrag(currentPin.uid, g.handle.part, g.handle.part === "balloon" ? moved.balloon : moved.anchor);
      return;
    }
    if (g.moved) {
      if (marquee && size) {
        const inside = selectBalloonsInRect(balloonItems(shown), marquee.a, marquee.b);
        setSelection(new Set([...selection, ...inside]));
      }
      setMarquee(null);
      return;
    }
    if (!canvas.current || !size) return;
    const at = pagePoint(e.clientX, e.clientY);
    if (!at || at.x < 0 || at.x > 1 || at.y < 0 || at.y > 1) return setOutside(true);
    const point = { x: round4(at.x), y: round4(at.y) };
    if (selecting) {
      const nearest = hitBalloons(shown, point, page, size, pinScaleOf(pinStyle))[0];
      if (!nearest) return;
      const next = new Set(selection);
      if (!next.delete(nearest)) next.add(nearest);
      return setSelection(next);
    }
    const c = canvas.current;
    props.onTap(point, size, probeWallDirection(c, at.x * c.width, at.y * c.height));
  };

  const cancel = (e: ReactPointerEvent) => {
    pointers.current.delete(e.pointerId);
    gesture.current = null;
    setPinch(null);
    setLive(null);
    setMarquee(null);
  };

  const align = (op: AlignOperation) => {
    const items = balloonItems(shown.filter((p) => selection.has(p.uid)));
    const moves = alignBalloons(items, op);
    if (!moves.length) return;
    setUndo([...undo, items.filter((it) => moves.some((m) => m.uid === it.uid))]);
    props.onBalloonsMove(moves);
  };

  // The pin being edited is drawn on a layer of its own, so dragging it leaves the others' layer alone.
  const drawn = shown.flatMap((p) => (p === currentPin ? [] : [selecting ? { ...p, selected: selection.has(p.uid) } : p]));
  const editing = currentPin ? [{ ...currentPin, pin: live ?? currentPin.pin }] : [];
  const overlapping = useMemo(
    () => !props.overlapDismissed && !!size && balloonsOverlapOnScreen(shown.map((p) => p.pin), size, pinScaleOf(pinStyle)),
    [props.overlapDismissed, size, shown, pinStyle],
  );
  const hint = outside ? t.tapInsidePlan : awaitingPin ? (currentNo ? t.tapHintNo(currentNo) : t.tapToPin) : currentPin ? t.dragHint : t.pinned;
  const pageCount = doc?.pageCount ?? 1;

  return (
    <div className="survey-plan">
      <div className="survey-plan-bar">
        <button type="button" onClick={() => setZoom((z) => clampZoom(z / 1.5))} aria-label={t.zoom.out}>−</button>
        <button type="button" onClick={() => setZoom(1)} aria-label={t.zoom.fit}>
          {zoom === 1 ? t.zoom.fitShort : `${Math.round(zoom * 100)}%`}
        </button>
        <button type="button" onClick={() => setZoom((z) => clampZoom(z * 1.5))} aria-label={t.zoom.in}>+</button>
        {pageCount > 1 && (
          <span>
            <button type="button" disabled={page <= 0} onClick={() => onPageChange(page - 1)}>{t.prevPage}</button>
            {page + 1} / {pageCount}
            <button type="button" disabled={page >= pageCount - 1} onClick={() => onPageChange(page + 1)}>{t.nextPage}</button>
          </span>
        )}
        <AddModeSwitch on={props.addMode} onChange={props.onAddModeChange} />
        <button type="button" aria-pressed={selecting} disabled={!props.editable} onClick={() => (selecting ? setSelecting(false) : setSelecting(true))}>
          {t.align.select}
        </button>
        <PinStylePopover style={pinStyle} onStyle={props.onPinStyleChange} uiPct={props.uiPct} onUiPct={props.onUiPctChange} />
        <span className="survey-plan-legend">
          {t.legendPinned} {props.placedCount} · {t.legendUnpinned} {props.unplacedCount}
        </span>
      </div>
      {selecting && (
        <AlignToolbar
          count={selection.size}
          onAlign={align}
          onMerge={() => props.onMergeNumbers([...selection])}
          onAll={() => setSelection(new Set(shown.map((p) => p.uid)))}
          canUndo={undo.length > 0}
          onUndo={() => {
            const last = undo[undo.length - 1];
            setUndo(undo.slice(0, -1));
            if (last) props.onBalloonsMove(last);
          }}
          onDone={() => {
            setSelection(new Set());
            setUndo([]);
            setSelecting(false);
          }}
        />
      )}
      {overlapping && (
        <p className="survey-notice" role="status">
          {t.overlapLooksOnly}
          <button type="button" onClick={props.onOverlapDismiss}>
            {t.overlapDismiss}
          </button>
        </p>
      )}
      <div
        ref={stage}
        className="survey-plan-stage"
        data-state={state}
        onPointerDown={down}
        onPointerMove={move}
        onPointerUp={up}
        onPointerCancel={cancel}
        onWheel={(e) => {
          if (e.ctrlKey) zoomAround(zoom * Math.exp(-e.deltaY / 200), e.clientX, e.clientY);
        }}
      >
        {state === "none" && <p>{t.noPlan}</p>}
        {state === "loading" && <p>{t.loading}</p>}
        {state === "error" && <p role="alert">{t.loadError}</p>}
        <div className="survey-plan-page" hidden={state !== "ready"} style={pinch ? { transform: `scale(${pinch})`, transformOrigin: "center" } : undefined}>
          <canvas ref={canvas} data-testid="survey-plan-canvas" />
          {size && (
            <svg className="survey-plan-pins" width={size.width} height={size.height} aria-hidden="true">
              <PlanPins pins={drawn} size={size} r={r} shape={pinStyle.shape} />
            </svg>
          )}
          {size && (
            <svg className="survey-plan-pins" width={size.width} height={size.height} aria-hidden="true">
              <PlanPins pins={editing} size={size} r={r} shape={pinStyle.shape} />
              {currentPin && <Handles pin={live ?? currentPin.pin} size={size} />}
              {marquee && (
                <rect
                  x={Math.min(marquee.a.x, marquee.b.x) * size.width}
                  y={Math.min(marquee.a.y, marquee.b.y) * size.height}
                  width={Math.abs(marquee.a.x - marquee.b.x) * size.width}
                  height={Math.abs(marquee.a.y - marquee.b.y) * size.height}
                  fill="none"
                  stroke="var(--accent, #2563eb)"
                  strokeDasharray="4 3"
                />
              )}
            </svg>
          )}
        </div>
      </div>
      <p className="survey-plan-hint" aria-live="polite">
        {hint}
      </p>
    </div>
  );
}

const balloonItems = (pins: readonly PlanPin[]): BalloonItem[] => pins.map((p) => ({ uid: p.uid, p: p.pin.balloon }));

function Handles({ pin, size }: { pin: SurveyPin; size: { width: number; height: number } }) {
  const at = (p: NormPoint) => ({ x: p.x * size.width, y: p.y * size.height });
  const anchor = at(pin.anchor);
  const corners = pin.mark === "hatch" && pin.hatch ? [at({ x: pin.hatch.x0, y: pin.hatch.y0 }), at({ x: pin.hatch.x1, y: pin.hatch.y0 }), at({ x: pin.hatch.x1, y: pin.hatch.y1 }), at({ x: pin.hatch.x0, y: pin.hatch.y1 })] : [];
  return (
    <g data-handles="">
      <circle cx={anchor.x} cy={anchor.y} r={9} fill="none" stroke="var(--accent, #2563eb)" strokeWidth={2} />
      {corners.map((c, i) => (
        <rect key={i} x={c.x - 5} y={c.y - 5} width={10} height={10} fill="#fff" stroke="var(--accent, #2563eb)" />
      ))}
    </g>
  );
}
