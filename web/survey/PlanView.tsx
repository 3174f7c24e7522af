// The sheet under the survey: its own document engine (closed with the view), one canvas at
// a capped resolution, numbered pins drawn over it, taps reported in page fractions.
import { useEffect, useRef, useState, type PointerEvent as ReactPointerEvent } from "react";
import { diagWarn } from "../core/diag/log";
import type { DrawingDocument } from "../documents/drawingDocument";
import { loadEngineModule } from "../documents/loadEngine";
import { useDictionary } from "../text";
import type { NormPoint, SurveyPin } from "./model";
import { balloonRadius } from "./pins";
import { probeWallDirection, type WallDirection } from "./wallProbe";

export const MAX_PIXEL_RATIO = 2;
export const MAX_CANVAS_PIXELS = 16_000_000;
export const ZOOM_MIN = 1;
export const ZOOM_MAX = 6;
const PAN_THRESHOLD_PX = 8;

export interface PlanPin {
  no: string;
  uid: string;
  pin: SurveyPin;
  selected: boolean;
}

export interface PlanViewProps {
  file: File | null;
  page: number;
  onPageChange: (page: number) => void;
  pins: readonly PlanPin[];
  onTap: (point: NormPoint, rendered: { width: number; height: number }, wall: WallDirection) => void;
  awaitingPin: boolean;
  currentNo: string;
  pinScale?: number;
}

type State = "none" | "loading" | "ready" | "error";

const round4 = (n: number) => Math.round(n * 10000) / 10000;
const clampZoom = (z: number) => Math.round(Math.min(ZOOM_MAX, Math.max(ZOOM_MIN, z)) * 100) / 100;

/** The canvas's pixels per CSS pixel: the device ratio capped at 2, and lower for huge canvases. */
export function canvasRatio(cssWidth: number, cssHeight: number, deviceRatio: number): number {
  const ratio = Math.min(MAX_PIXEL_RATIO, Math.max(1, deviceRatio || 1));
  const pixels = cssWidth * cssHeight * ratio * ratio;
  return pixels > MAX_CANVAS_PIXELS ? Math.sqrt(MAX_CANVAS_PIXELS / (cssWidth * cssHeight)) : ratio;
}

export function PlanView({ file, page, onPageChange, pins, onTap, awaitingPin, currentNo, pinScale = 1 }: PlanViewProps) {
  const t = useDictionary().mobile.survey;
  const stage = useRef<HTMLDivElement>(null);
  const canvas = useRef<HTMLCanvasElement>(null);
  const [doc, setDoc] = useState<DrawingDocument | null>(null);
  const [state, setState] = useState<State>(file ? "loading" : "none");
  const [zoom, setZoom] = useState(1);
  const [size, setSize] = useState<{ width: number; height: number } | null>(null);
  const [stageSize, setStageSize] = useState({ width: 0, height: 0 });
  const [outside, setOutside] = useState(false);
  const drag = useRef<{ x: number; y: number; left: number; top: number; moved: boolean } | null>(null);

  useEffect(() => {
    if (!file) {
      setState("none");
      setDoc(null);
      return;
    }
    let live = true;
    let opened: DrawingDocument | null = null;
    let dispose: (() => void) | null = null;
    setState("loading");
    void (async () => {
      try {
        const m = await loadEngineModule();
        const engine = await m.createPDFEngine({ wasmUrl: m.PDFIUM_WASM_URL });
        dispose = () => engine.dispose();
        opened = await m.openDocument(async () => engine, await file.arrayBuffer(), file.name, file.type);
        if (!live) return opened.close();
        setDoc(opened);
        setState("ready");
      } catch (error) {
        diagWarn("survey", "도면 로드 실패 — 위치 없이 기록만 가능", { reason: String(error) });
        if (live) setState("error");
      }
    })();
    return () => {
      live = false;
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

  useEffect(() => setZoom(1), [page]);

  useEffect(() => {
    if (!doc || !canvas.current || stageSize.width === 0) return;
    const pageSize = doc.getPageSize(Math.min(page, doc.pageCount - 1));
    const fit = Math.min((stageSize.width - 12) / pageSize.width, (stageSize.height - 12) / pageSize.height) * zoom;
    const css = { width: Math.max(1, Math.round(pageSize.width * fit)), height: Math.max(1, Math.round(pageSize.height * fit)) };
    const ratio = canvasRatio(css.width, css.height, window.devicePixelRatio);
    const c = canvas.current;
    c.style.width = `${css.width}px`;
    c.style.height = `${css.height}px`;
    setSize(css);
    void doc.renderPage(Math.min(page, doc.pageCount - 1), c, { scale: fit * ratio }).catch((error: unknown) => diagWarn("survey", "페이지 렌더 실패", { reason: String(error) }));
  }, [doc, page, zoom, stageSize]);

  useEffect(() => {
    if (!outside) return;
    const timer = setTimeout(() => setOutside(false), 2500);
    return () => clearTimeout(timer);
  }, [outside]);

  const down = (e: ReactPointerEvent) => {
    const el = stage.current!;
    drag.current = { x: e.clientX, y: e.clientY, left: el.scrollLeft, top: el.scrollTop, moved: false };
  };
  const move = (e: ReactPointerEvent) => {
    const d = drag.current;
    if (!d || zoom <= 1) return;
    if (!d.moved && Math.hypot(e.clientX - d.x, e.clientY - d.y) <= PAN_THRESHOLD_PX) return;
    d.moved = true;
    stage.current!.scrollLeft = d.left - (e.clientX - d.x);
    stage.current!.scrollTop = d.top - (e.clientY - d.y);
  };
  const up = (e: ReactPointerEvent) => {
    const d = drag.current;
    drag.current = null;
    if (d?.moved || !canvas.current || !size) return;
    const box = canvas.current.getBoundingClientRect();
    const x = (e.clientX - box.left) / box.width;
    const y = (e.clientY - box.top) / box.height;
    if (x < 0 || x > 1 || y < 0 || y > 1) return setOutside(true);
    const c = canvas.current;
    onTap({ x: round4(x), y: round4(y) }, size, probeWallDirection(c, x * c.width, y * c.height));
  };

  const r = size ? balloonRadius(size.width, pinScale) : 12;
  const shown = pins.filter((p) => p.pin.page === page);
  const placed = pins.length;
  const hint = outside ? t.tapInsidePlan : awaitingPin ? t.tapHintNo(currentNo) : t.pinned;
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
        <span className="survey-plan-legend">
          {t.legendPinned} {placed}
        </span>
      </div>
      <div
        ref={stage}
        className="survey-plan-stage"
        data-state={state}
        onPointerDown={down}
        onPointerMove={move}
        onPointerUp={up}
        onWheel={(e) => {
          if (e.ctrlKey) setZoom((z) => clampZoom(z * Math.exp(-e.deltaY / 200)));
        }}
      >
        {state === "none" && <p>{t.noPlan}</p>}
        {state === "loading" && <p>{t.loading}</p>}
        {state === "error" && <p role="alert">{t.loadError}</p>}
        <div className="survey-plan-page" hidden={state !== "ready"}>
          <canvas ref={canvas} data-testid="survey-plan-canvas" />
          {size && (
            <svg className="survey-plan-pins" width={size.width} height={size.height} aria-hidden="true">
              {shown.map((p) => {
                const a = { x: p.pin.anchor.x * size.width, y: p.pin.anchor.y * size.height };
                const b = { x: p.pin.balloon.x * size.width, y: p.pin.balloon.y * size.height };
                const colour = p.pin.tone === "new" ? "#0050ff" : "var(--danger, #d92d20)";
                return (
                  <g key={p.uid} data-pin={p.no} data-tone={p.pin.tone}>
                    <line x1={b.x} y1={b.y} x2={a.x} y2={a.y} stroke={colour} strokeWidth={2} />
                    <circle cx={a.x} cy={a.y} r={2.5} fill={colour} />
                    <circle cx={b.x} cy={b.y} r={r * 1.55} fill={colour} opacity={p.selected ? 0.28 : 0.14} />
                    <circle cx={b.x} cy={b.y} r={r} fill={colour} />
                    {p.selected && <circle cx={b.x} cy={b.y} r={r * 1.5} fill="none" stroke="var(--accent, #2563eb)" strokeDasharray="4 3" />}
                    <text x={b.x} y={b.y} fill="#fff" fontFamily="monospace" fontSize={r * 0.95} textAnchor="middle" dominantBaseline="central">
                      {p.no}
                    </text>
                  </g>
                );
              })}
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
