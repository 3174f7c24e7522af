// The survey pins drawn over the page: arrow, reverse arrow or hatch from the numbered
// balloon, the balloon in the chosen shape with its halo, and the selection ring.
import { memo } from "react";
import { hatchLines } from "./geometry";
import type { PinShape } from "../prefs";
import type { NormPoint, SurveyPin } from "../model";

export interface DrawnPin {
  no: string;
  uid: string;
  pin: SurveyPin;
  selected: boolean;
}

const NEW_TONE = "#0050ff";
const DANGER = "var(--danger, #d92d20)";
const ACCENT = "var(--accent, #2563eb)";
const HATCH_GAP_PX = 6;
const round2 = (n: number) => Math.round(n * 100) / 100;

/** The outline of a balloon of radius r at (x, y). */
export function BalloonShape({ shape, x, y, r, ...paint }: { shape: PinShape; x: number; y: number; r: number; fill?: string; opacity?: number; stroke?: string; strokeDasharray?: string }) {
  if (shape === "square") return <rect x={x - 0.9 * r} y={y - 0.9 * r} width={1.8 * r} height={1.8 * r} rx={0.25 * r} {...paint} />;
  if (shape === "diamond") {
    const d = 1.2 * r;
    const points = [[x, y - d], [x + d, y], [x, y + d], [x - d, y]].map(([px, py]) => `${round2(px!)},${round2(py!)}`).join(" ");
    return <polygon points={points} {...paint} />;
  }
  return <circle cx={x} cy={y} r={r} {...paint} />;
}

function arrowHead(from: NormPoint, to: NormPoint, r: number): string | null {
  const len = Math.max(7, 0.75 * r);
  const half = Math.max(4, 0.4 * r);
  const dx = to.x - from.x;
  const dy = to.y - from.y;
  const d = Math.hypot(dx, dy);
  if (d < len) return null;
  const ux = dx / d;
  const uy = dy / d;
  const bx = to.x - ux * len;
  const by = to.y - uy * len;
  return [[to.x, to.y], [bx - uy * half, by + ux * half], [bx + uy * half, by - ux * half]].map(([px, py]) => `${round2(px!)},${round2(py!)}`).join(" ");
}

/** Where the line from the anchor meets the balloon, so a reverse head stays visible. */
function balloonEdge(b: NormPoint, a: NormPoint, r: number): NormPoint {
  const d = Math.hypot(a.x - b.x, a.y - b.y) || 1;
  return { x: b.x + ((a.x - b.x) / d) * r, y: b.y + ((a.y - b.y) / d) * r };
}

function Hatch({ box, colour }: { box: { x: number; y: number; w: number; h: number }; colour: string }) {
  const lines = hatchLines(box.x, box.y, box.x + box.w, box.y + box.h, HATCH_GAP_PX).map(({ from, to }, k) => (
    <line key={k} x1={from.x} y1={from.y} x2={to.x} y2={to.y} stroke={colour} strokeWidth={0.8} />
  ));
  return (
    <g data-hatch="">
      <rect x={box.x} y={box.y} width={box.w} height={box.h} fill="none" stroke={colour} strokeWidth={2} />
      {lines}
    </g>
  );
}

export function PlanPins({ pins, size, r, shape }: { pins: readonly DrawnPin[]; size: { width: number; height: number }; r: number; shape: PinShape }) {
  return (
    <>
      {pins.map((p) => (
        <PlanPinMark key={p.uid} p={p} width={size.width} height={size.height} r={r} shape={shape} />
      ))}
    </>
  );
}

interface MarkProps {
  p: DrawnPin;
  width: number;
  height: number;
  r: number;
  shape: PinShape;
}

// A drag redraws only the pin that moves: the others keep their pin object and are skipped.
const samePin = (a: MarkProps, b: MarkProps) =>
  a.p.pin === b.p.pin && a.p.no === b.p.no && a.p.selected === b.p.selected && a.width === b.width && a.height === b.height && a.r === b.r && a.shape === b.shape;

const PlanPinMark = memo(function PlanPinMark({ p, width, height, r, shape }: MarkProps) {
  const a = { x: p.pin.anchor.x * width, y: p.pin.anchor.y * height };
  const b = { x: p.pin.balloon.x * width, y: p.pin.balloon.y * height };
  const colour = p.pin.tone === "new" ? NEW_TONE : DANGER;
  const hatch = p.pin.mark === "hatch" && p.pin.hatch ? p.pin.hatch : null;
  const box = hatch && { x: hatch.x0 * width, y: hatch.y0 * height, w: (hatch.x1 - hatch.x0) * width, h: (hatch.y1 - hatch.y0) * height };
  const head = hatch ? null : p.pin.mark === "reverse" ? arrowHead(a, balloonEdge(b, a, r), r) : arrowHead(b, a, r);
  const end = box ? { x: Math.min(Math.max(b.x, box.x), box.x + box.w), y: Math.min(Math.max(b.y, box.y), box.y + box.h) } : a;
  return (
    <g data-pin={p.no} data-tone={p.pin.tone} data-mark={p.pin.mark ?? "arrow"}>
      {box && <Hatch box={box} colour={colour} />}
      <line x1={b.x} y1={b.y} x2={end.x} y2={end.y} stroke={colour} strokeWidth={2} />
      {head ? <polygon points={head} fill={colour} /> : !box && <circle cx={a.x} cy={a.y} r={2.5} fill={colour} />}
      <BalloonShape shape={shape} x={b.x} y={b.y} r={r * 1.55} fill={colour} opacity={p.selected ? 0.28 : 0.14} />
      <BalloonShape shape={shape} x={b.x} y={b.y} r={r} fill={colour} />
      {p.selected && <BalloonShape shape={shape} x={b.x} y={b.y} r={r * 1.5} fill="none" stroke={ACCENT} strokeDasharray="4 3" />}
      <text x={b.x} y={b.y} fill="#fff" fontFamily="monospace" fontSize={r * 0.95} textAnchor="middle" dominantBaseline="central">
        {p.no}
      </text>
    </g>
  );
}, samePin);
