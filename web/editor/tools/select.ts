import type { Markup, Point } from "../../markups/markup";
import { capturePointer, distance, screenPointOf, strokePath, zoomOf } from "./gesture";
import { hitTestMarkups, markupBox } from "./hitTest";
import type { Context2D, EditorTool, ToolContext } from "./types";

const PICK_TOLERANCE = 6;
const DRAG_THRESHOLD = 3;
const REPEAT_RADIUS = 8;
const TIP_HANDLE_RADIUS = 9 + 3;
const BOX_HANDLE_RADIUS = 8 + 3;
const MIN_CALLOUT_BOX = 12;
const BLUE = "#3B82F6";

const HANDLES = ["tl", "tc", "tr", "mr", "br", "bc", "bl", "ml"] as const;
type Handle = (typeof HANDLES)[number];

interface Box {
  left: number;
  top: number;
  right: number;
  bottom: number;
}

function calloutBox(markup: Markup): Box {
  const [, a, b] = markup.geometry.points as [Point, Point, Point];
  return { left: Math.min(a.x, b.x), top: Math.min(a.y, b.y), right: Math.max(a.x, b.x), bottom: Math.max(a.y, b.y) };
}

function handlePoint(box: Box, handle: Handle): Point {
  const x = handle.endsWith("l") ? box.left : handle.endsWith("r") ? box.right : (box.left + box.right) / 2;
  const y = handle.startsWith("t") ? box.top : handle.startsWith("b") ? box.bottom : (box.top + box.bottom) / 2;
  return { x, y };
}

function movedBox(box: Box, handle: Handle, to: Point): Box {
  const next = { ...box };
  if (handle === "tl" || handle === "ml" || handle === "bl") next.left = to.x;
  if (handle === "tr" || handle === "mr" || handle === "br") next.right = to.x;
  if (handle === "tl" || handle === "tc" || handle === "tr") next.top = to.y;
  if (handle === "bl" || handle === "bc" || handle === "br") next.bottom = to.y;
  return {
    left: Math.min(next.left, next.right),
    right: Math.max(next.left, next.right),
    top: Math.min(next.top, next.bottom),
    bottom: Math.max(next.top, next.bottom),
  };
}

type Gesture =
  | { kind: "tip"; id: string; point: Point }
  | { kind: "box"; id: string; handle: Handle; box: Box; point: Point }
  | { kind: "marquee"; start: Point; current: Point; additive: boolean; dragged: boolean }
  | { kind: "pick"; start: Point; ids: string[]; moving: boolean; offset: Point; cycle: string[] | null };

export function createSelectTool(): EditorTool {
  let gesture: Gesture | null = null;
  let memory: { id: string; point: Point } | null = null;
  let cursor = "default";

  const selectedCallout = (context: ToolContext, minPoints: number): Markup | null => {
    const selected = context.getSelectedIds();
    if (selected.length !== 1) return null;
    const markup = context.getSelectableAnnotations().find((m) => m.id === selected[0]);
    return markup && markup.type === "callout" && markup.geometry.points.length >= minPoints ? markup : null;
  };

  /** Only selected markups that can be selected on this page move. */
  const movable = (context: ToolContext, ids: readonly string[]): string[] => {
    const selectable = new Set(context.getSelectableAnnotations().map((m) => m.id));
    return ids.filter((id) => selectable.has(id));
  };

  const pressHandle = (context: ToolContext, screen: Point): Gesture | null => {
    if (context.onUpdateCalloutTip) {
      const callout = selectedCallout(context, 1);
      if (callout && distance(screen, context.pdfToScreen(callout.geometry.points[0]!)) <= TIP_HANDLE_RADIUS) {
        return { kind: "tip", id: callout.id, point: callout.geometry.points[0]! };
      }
    }
    if (context.onUpdateCalloutBox) {
      const callout = selectedCallout(context, 3);
      if (callout) {
        const box = calloutBox(callout);
        const handle = HANDLES.find((h) => distance(screen, context.pdfToScreen(handlePoint(box, h))) <= BOX_HANDLE_RADIUS);
        if (handle) return { kind: "box", id: callout.id, handle, box, point: handlePoint(box, handle) };
      }
    }
    return null;
  };

  const reset = (): void => {
    gesture = null;
    memory = null;
    cursor = "default";
  };

  return {
    name: "select",
    get cursor() {
      return cursor;
    },
    onPointerDown(event, context) {
      if (event.button !== 0) return;
      const screen = screenPointOf(event, context);
      const handle = pressHandle(context, screen);
      if (handle) {
        gesture = handle;
        capturePointer(event, context);
        return;
      }
      const zoom = zoomOf(context);
      const hits = hitTestMarkups(context.getSelectableAnnotations(), context.screenToPdf(screen), PICK_TOLERANCE / zoom, zoom);
      const first = hits[0];
      if (first === undefined) {
        gesture = { kind: "marquee", start: screen, current: screen, additive: event.shiftKey, dragged: false };
        memory = null;
        capturePointer(event, context);
        return;
      }
      if (event.shiftKey) {
        context.onSelect([first], true);
        memory = null;
        gesture = null;
        return;
      }
      const selected = context.getSelectedIds();
      const repeated =
        memory !== null &&
        distance(screen, memory.point) <= REPEAT_RADIUS &&
        selected.length === 1 &&
        selected[0] === memory.id &&
        hits.includes(memory.id);
      const base = { kind: "pick" as const, start: screen, moving: false, offset: { x: 0, y: 0 } };
      if (repeated) {
        gesture = { ...base, ids: [memory!.id], cycle: hits };
      } else if (selected.includes(first)) {
        gesture = { ...base, ids: [...selected], cycle: null };
        memory = { id: first, point: screen };
      } else {
        context.onSelect([first], false);
        gesture = { ...base, ids: [first], cycle: null };
        memory = { id: first, point: screen };
      }
      capturePointer(event, context);
    },
    onPointerMove(event, context) {
      if (!gesture) return;
      const screen = screenPointOf(event, context);
      switch (gesture.kind) {
        case "tip":
        case "box":
          gesture.point = context.screenToPdf(screen);
          return;
        case "marquee":
          gesture.current = screen;
          if (distance(gesture.start, screen) >= DRAG_THRESHOLD) gesture.dragged = true;
          return;
        case "pick": {
          if (!gesture.moving && distance(gesture.start, screen) < DRAG_THRESHOLD) return;
          gesture.moving = true;
          cursor = "move";
          const zoom = zoomOf(context);
          gesture.offset = { x: (screen.x - gesture.start.x) / zoom, y: (screen.y - gesture.start.y) / zoom };
        }
      }
    },
    onPointerUp(event, context) {
      const done = gesture;
      gesture = null;
      cursor = "default";
      if (!done) return;
      switch (done.kind) {
        case "tip":
          context.onUpdateCalloutTip?.(done.id, context.screenToPdf(screenPointOf(event, context)));
          return;
        case "box": {
          const box = movedBox(done.box, done.handle, context.screenToPdf(screenPointOf(event, context)));
          if (box.right - box.left < MIN_CALLOUT_BOX || box.bottom - box.top < MIN_CALLOUT_BOX) return;
          context.onUpdateCalloutBox?.(done.id, { x: box.left, y: box.top }, { x: box.right, y: box.bottom });
          return;
        }
        case "marquee": {
          if (!done.dragged) {
            if (!done.additive) context.onSelect([], false);
            return;
          }
          const a = context.screenToPdf(done.start);
          const b = context.screenToPdf(done.current);
          const left = Math.min(a.x, b.x);
          const right = Math.max(a.x, b.x);
          const top = Math.min(a.y, b.y);
          const bottom = Math.max(a.y, b.y);
          const ids = context
            .getSelectableAnnotations()
            .filter((m) => {
              if (m.status === "rejected" || !m.geometry?.points?.length) return false;
              const box = markupBox(m);
              return box.left <= right && box.right >= left && box.top <= bottom && box.bottom >= top;
            })
            .map((m) => m.id);
          context.onSelect(ids, done.additive);
          return;
        }
        case "pick": {
          if (done.moving && (done.offset.x !== 0 || done.offset.y !== 0)) {
            const ids = movable(context, done.ids);
            if (ids.length > 0) context.onAnnotationsMove(ids, done.offset.x, done.offset.y);
            memory = null;
            return;
          }
          if (done.cycle && memory) {
            const at = done.cycle.indexOf(memory.id);
            const next = done.cycle[(at + 1) % done.cycle.length]!;
            context.onSelect([next], false);
            memory = { id: next, point: done.start };
          }
        }
      }
    },
    onDrawOverlay(ctx, view, context) {
      ctx.save();
      if (gesture?.kind === "marquee" && gesture.dragged) {
        const x = Math.min(gesture.start.x, gesture.current.x);
        const y = Math.min(gesture.start.y, gesture.current.y);
        const w = Math.abs(gesture.current.x - gesture.start.x);
        const h = Math.abs(gesture.current.y - gesture.start.y);
        ctx.fillStyle = "rgba(59,130,246,0.08)";
        ctx.fillRect(x, y, w, h);
        ctx.setLineDash([4, 3]);
        ctx.lineWidth = 1;
        ctx.strokeStyle = BLUE;
        ctx.strokeRect(x, y, w, h);
      }
      const callout = selectedCallout(context, 3);
      if (callout) drawCalloutHandles(ctx, callout, gesture, context);
      if (gesture?.kind === "pick" && gesture.moving) drawMoving(ctx, view.zoom, gesture.offset, movable(context, gesture.ids), context);
      ctx.restore();
    },
    reset,
  };
}

function drawCalloutHandles(ctx: Context2D, callout: Markup, gesture: Gesture | null, context: ToolContext): void {
  const tipPage = gesture?.kind === "tip" && gesture.id === callout.id ? gesture.point : callout.geometry.points[0]!;
  const box = calloutBox(callout);
  const tip = context.pdfToScreen(tipPage);
  ctx.setLineDash([]);
  if (gesture?.kind === "tip") {
    const centre = context.pdfToScreen({ x: (box.left + box.right) / 2, y: (box.top + box.bottom) / 2 });
    ctx.setLineDash([4, 3]);
    ctx.lineWidth = 1.5;
    ctx.strokeStyle = BLUE;
    strokePath(ctx, [centre, tip]);
    ctx.stroke();
    ctx.setLineDash([]);
  }
  ctx.beginPath();
  ctx.arc(tip.x, tip.y, 5, 0, Math.PI * 2);
  ctx.fillStyle = "#ffffff";
  ctx.fill();
  ctx.lineWidth = 2;
  ctx.strokeStyle = BLUE;
  ctx.stroke();
  ctx.lineWidth = 1.5;
  for (const handle of HANDLES) {
    const p = context.pdfToScreen(handlePoint(box, handle));
    ctx.fillRect(p.x - 3, p.y - 3, 6, 6);
    ctx.strokeRect(p.x - 3, p.y - 3, 6, 6);
  }
  if (gesture?.kind === "box" && gesture.id === callout.id) {
    const next = movedBox(gesture.box, gesture.handle, gesture.point);
    const a = context.pdfToScreen({ x: next.left, y: next.top });
    const b = context.pdfToScreen({ x: next.right, y: next.bottom });
    ctx.setLineDash([4, 3]);
    ctx.strokeRect(a.x, a.y, b.x - a.x, b.y - a.y);
  }
}

function drawMoving(ctx: Context2D, zoom: number, offset: Point, ids: readonly string[], context: ToolContext): void {
  const moving = new Set(ids);
  ctx.globalAlpha = 0.7;
  ctx.setLineDash([4, 3]);
  ctx.lineWidth = 1.5;
  ctx.strokeStyle = BLUE;
  for (const markup of context.getSelectableAnnotations()) {
    if (!moving.has(markup.id)) continue;
    const points = markup.geometry.points.map((p) => {
      const s = context.pdfToScreen(p);
      return { x: s.x + offset.x * zoom, y: s.y + offset.y * zoom };
    });
    if (markup.geometry.type === "point") {
      for (const p of points) {
        ctx.beginPath();
        ctx.arc(p.x, p.y, 5, 0, Math.PI * 2);
        ctx.stroke();
      }
      continue;
    }
    strokePath(ctx, points, markup.geometry.type === "rect" || markup.geometry.type === "polygon");
    ctx.stroke();
  }
}
