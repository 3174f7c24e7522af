import type { Markup, Point } from "../../markups/markup";
import { paletteColorAt } from "../../markups/palette";
import { screenPointOf, userMarkup } from "./gesture";
import type { MeasureCountTool } from "./types";

export const DEFAULT_COUNT_SUBJECT = "카운트";
const PILL_FONT = "600 12px system-ui, -apple-system, sans-serif";

function markersOf(markups: readonly Markup[], subject: string): Markup[] {
  return markups.filter(
    (m) => m.type === "measurement" && m.geometry?.type === "point" && (m.countSubject ?? m.subject) === subject,
  );
}

/** One past the larger of the marker count and the highest ordinal, so a deletion never repeats a number. */
export function nextCountOrdinal(markups: readonly Markup[], subject: string): number {
  const markers = markersOf(markups, subject);
  let highest = 0;
  for (const m of markers) {
    const ordinal = m.payload?.countOrdinal;
    if (typeof ordinal === "number" && Number.isFinite(ordinal)) highest = Math.max(highest, ordinal);
  }
  return 1 + Math.max(markers.length, highest);
}

export function createMeasureCountTool(): MeasureCountTool {
  let subject = DEFAULT_COUNT_SUBJECT;
  let color = paletteColorAt(0).stroke;
  let hover: Point | null = null;
  return {
    name: "measure-count",
    cursor: "copy",
    setSubject(name, entry) {
      subject = name.trim() || DEFAULT_COUNT_SUBJECT;
      if (entry) color = entry.stroke;
    },
    getSubject() {
      return { name: subject, color };
    },
    countForSubject(markups) {
      return markersOf(markups, subject).length;
    },
    onPointerDown(event, context) {
      if (event.button !== 0) return;
      const n = nextCountOrdinal(context.getAnnotations(), subject);
      const at = context.screenToPdf(screenPointOf(event, context));
      context.onAnnotationAdd(
        userMarkup("measurement", { type: "point", points: [at] }, { strokeColor: color, fillColor: color, strokeWidth: 2 }, {
          label: `${subject} ${n}`,
          subject,
          countSubject: subject,
          payload: { measurement: { type: "count", count: 1 }, countOrdinal: n },
        }),
      );
    },
    onPointerMove(event, context) {
      hover = screenPointOf(event, context);
    },
    onDrawOverlay(ctx, _view, context) {
      if (!hover) return;
      const text = `${subject} · ${markersOf(context.getAnnotations(), subject).length}개`;
      ctx.save();
      ctx.font = PILL_FONT;
      const x = hover.x + 16;
      const y = hover.y - 28;
      const w = 30 + ctx.measureText(text).width;
      ctx.shadowColor = "rgba(0,0,0,0.2)";
      ctx.shadowBlur = 6;
      ctx.shadowOffsetY = 1;
      ctx.beginPath();
      ctx.roundRect(x, y, w, 22, 11);
      ctx.fillStyle = color;
      ctx.fill();
      ctx.shadowColor = "transparent";
      ctx.beginPath();
      ctx.arc(x + 11, y + 11, 4, 0, Math.PI * 2);
      ctx.fillStyle = "#ffffff";
      ctx.fill();
      ctx.textBaseline = "middle";
      ctx.fillText(text, x + 20, y + 11);
      ctx.restore();
    },
    reset() {
      hover = null;
    },
  };
}
