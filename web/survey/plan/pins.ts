// Where a new pin's balloon goes and how balloons are sized and hit on screen. Distances
// that must look alike on every sheet are measured on an A4 reference page at 200 dpi.
import type { NormPoint, SurveyPin } from "../model";

export const REF_W = 1654;
export const REF_H = 2339;
export const BALLOON_PX = 24.5;
export const MIN_GAP_PX = 27.5;
const MULTIPLIERS = [1, 1.7, 2.4, 3.1];
const ROTATIONS = [30, -30, 60, -60, 90, -90, 120, -120, 150, -150, 180];
export const HIT_SLOP_PX = 8;

const round4 = (n: number) => Math.round(n * 10000) / 10000;
const clamp = (n: number, lo: number, hi: number) => Math.min(hi, Math.max(lo, n));

/** The wall's away direction as a unit vector, or null when unknown. */
export type Away = NormPoint | null;

export function placeBalloon(anchor: NormPoint, away: Away, others: readonly NormPoint[]): NormPoint {
  const base = away ? { x: away.x * BALLOON_PX, y: away.y * BALLOON_PX } : { x: anchor.x < 0.5 ? -BALLOON_PX : BALLOON_PX, y: -0.6 * BALLOON_PX };
  const halfW = BALLOON_PX / 2 / REF_W;
  const halfH = BALLOON_PX / 2 / REF_H;
  const at = (off: NormPoint): NormPoint => ({
    x: round4(clamp(anchor.x + off.x / REF_W, halfW, 1 - halfW)),
    y: round4(clamp(anchor.y + off.y / REF_H, halfH, 1 - halfH)),
  });
  const collides = (p: NormPoint) => others.some((o) => Math.hypot((p.x - o.x) * REF_W, (p.y - o.y) * REF_H) < MIN_GAP_PX);
  const rotate = (v: NormPoint, deg: number) => {
    const r = (deg * Math.PI) / 180;
    return { x: v.x * Math.cos(r) - v.y * Math.sin(r), y: v.x * Math.sin(r) + v.y * Math.cos(r) };
  };
  const candidates: NormPoint[] = [];
  for (const m of MULTIPLIERS) candidates.push(at({ x: base.x * m, y: base.y * m }));
  for (const deg of ROTATIONS) for (const m of MULTIPLIERS) candidates.push(at({ x: rotate(base, deg).x * m, y: rotate(base, deg).y * m }));
  return candidates.find((c) => !collides(c)) ?? candidates[0]!;
}

export function newSurveyPin(page: number, anchor: NormPoint, away: Away, others: readonly NormPoint[]): SurveyPin {
  return { page, anchor, balloon: placeBalloon(anchor, away, others), rotation: 0, balloonMoved: false };
}

export function balloonRadius(renderedWidth: number, scale: number): number {
  return Math.max(8, clamp((renderedWidth * 20) / REF_W, 11, 20) * scale);
}

export interface PinOnPage {
  uid: string;
  pin: SurveyPin;
}

/** The balloons under a tap on the page, nearest first. */
export function hitBalloons(pins: readonly PinOnPage[], point: NormPoint, page: number, size: { width: number; height: number }, scale: number): string[] {
  const r = balloonRadius(size.width, scale);
  const reach = Math.min(r + HIT_SLOP_PX, 0.9 * Math.min((BALLOON_PX / REF_W) * size.width, (BALLOON_PX / REF_H) * size.height));
  return pins
    .filter((p) => p.pin.page === page)
    .map((p) => ({ uid: p.uid, d: Math.hypot((p.pin.balloon.x - point.x) * size.width, (p.pin.balloon.y - point.y) * size.height) }))
    .filter((p) => p.d <= reach)
    .sort((a, b) => a.d - b.d)
    .map((p) => p.uid);
}

/** Two balloons drawn over each other on screen although they keep their distance on the reference page. */
export function balloonsOverlapOnScreen(pins: readonly SurveyPin[], size: { width: number; height: number }, scale: number): boolean {
  const onScreen = 2 * balloonRadius(size.width, scale);
  for (let i = 0; i < pins.length; i++)
    for (let j = i + 1; j < pins.length; j++) {
      const a = pins[i]!;
      const b = pins[j]!;
      if (a.page !== b.page) continue;
      const dx = b.balloon.x - a.balloon.x;
      const dy = b.balloon.y - a.balloon.y;
      if (Math.hypot(dx * size.width, dy * size.height) < onScreen && Math.hypot(dx * REF_W, dy * REF_H) >= MIN_GAP_PX) return true;
    }
  return false;
}

export interface BalloonItem {
  uid: string;
  p: NormPoint;
}
export type AlignOperation = "left" | "hcenter" | "right" | "top" | "vmiddle" | "bottom" | "hdist" | "vdist";

/** The balloons that move when the selection is aligned or spaced out, with their new positions. */
export function alignBalloons(items: readonly BalloonItem[], operation: AlignOperation): BalloonItem[] {
  const distribute = operation === "hdist" || operation === "vdist";
  if (items.length < (distribute ? 3 : 2)) return [];
  const axis: "x" | "y" = ["left", "hcenter", "right", "hdist"].includes(operation) ? "x" : "y";
  const values = items.map((it) => it.p[axis]);
  const lo = Math.min(...values);
  const hi = Math.max(...values);
  const target = new Map<string, number>();
  if (distribute) {
    const order = items.map((it, i) => ({ it, i })).sort((a, b) => a.it.p[axis] - b.it.p[axis] || a.i - b.i);
    order.forEach(({ it }, k) => target.set(it.uid, lo + ((hi - lo) * k) / (order.length - 1)));
  } else {
    const to = operation === "left" || operation === "top" ? lo : operation === "right" || operation === "bottom" ? hi : (lo + hi) / 2;
    for (const it of items) target.set(it.uid, to);
  }
  const moved: BalloonItem[] = [];
  for (const it of items) {
    const p = { ...it.p, [axis]: round4(clamp(target.get(it.uid)!, 0, 1)) };
    if (p.x !== it.p.x || p.y !== it.p.y) moved.push({ uid: it.uid, p });
  }
  return moved;
}

/** The balloons inside the rectangle spanned by two corners, edges included. */
export function selectBalloonsInRect(items: readonly BalloonItem[], a: NormPoint, b: NormPoint): string[] {
  const [x0, x1] = [Math.min(a.x, b.x), Math.max(a.x, b.x)];
  const [y0, y1] = [Math.min(a.y, b.y), Math.max(a.y, b.y)];
  return items.filter(({ p }) => p.x >= x0 && p.x <= x1 && p.y >= y0 && p.y <= y1).map((it) => it.uid);
}
