// A circle on a photo that reports and surveys draw attention to: x and y as fractions of the
// width and height, r as a fraction of the shorter side.
export interface PhotoFocus {
  x: number;
  y: number;
  r: number;
}

export const PHOTO_FOCUS_RADIUS = Object.freeze({ min: 0.08, max: 0.7, default: 0.32 });

const clamp = (value: number, min: number, max: number) => Math.min(max, Math.max(min, value));
const round4 = (value: number) => Math.round(value * 10_000) / 10_000;
const finite = (value: unknown): value is number => typeof value === "number" && Number.isFinite(value);

export function normalizePhotoFocus(focus: Partial<PhotoFocus> | null | undefined): PhotoFocus | null {
  if (!focus || !finite(focus.x) || !finite(focus.y) || !finite(focus.r)) return null;
  return {
    x: round4(clamp(focus.x, 0, 1)),
    y: round4(clamp(focus.y, 0, 1)),
    r: round4(clamp(focus.r, PHOTO_FOCUS_RADIUS.min, PHOTO_FOCUS_RADIUS.max)),
  };
}

/** Darkens everything outside the focus and rings it. */
export function drawPhotoFocusSpotlight(
  context: CanvasRenderingContext2D,
  width: number,
  height: number,
  focus: PhotoFocus,
): void {
  const cx = focus.x * width;
  const cy = focus.y * height;
  const radius = focus.r * Math.min(width, height);
  const shade = context.createRadialGradient(cx, cy, 0.94 * radius, cx, cy, 1.1 * radius);
  shade.addColorStop(0, "rgba(0, 0, 0, 0)");
  shade.addColorStop(1, "rgba(0, 0, 0, 0.62)");
  context.save();
  context.fillStyle = shade;
  context.fillRect(0, 0, width, height);
  context.beginPath();
  context.arc(cx, cy, radius, 0, Math.PI * 2);
  context.lineWidth = Math.max(2, 0.035 * radius);
  context.strokeStyle = "rgba(255, 214, 120, 0.9)";
  context.stroke();
  context.restore();
}
