// Text and callout input, and the callout's tip and box.
import { newMarkup, type Markup, type Point } from "../../markups/markup";
import { textBlockHeight } from "../painter/text";
import { errorText, isOtherAuthor, type CommandContext } from "./context";
import { addAnnotation } from "./markups";
import { editTargets, mayEdit, refusedReadOnly, sendOwnerEdits, sendOwnerEditsLater } from "./ownership";

export const TEXT_COLOR = "#18181B";
const CALLOUT_STROKE = "#0e9f6e";
const CALLOUT_PADDING_CSS = 12;

/** An open text editor: a new text at pdfPoint, or an edit of editId. */
export interface TextInputState {
  anchor: Point;
  pdfPoint: Point;
  fontSize: number;
  editId?: string;
  initialValue?: string;
}

export interface CalloutInputState {
  anchor: Point;
  leaderTip: Point;
  boxTopLeft: Point;
  boxBottomRight: Point;
  fontSize: number;
  pdfPerCssPx: number;
}

/** Where the inline editor sits: just above the baseline of the text. */
export function textEditorPosition(input: TextInputState): Point {
  return { x: input.anchor.x + 2, y: input.anchor.y - (Math.round(input.fontSize * 1.2) + 2) };
}

export function calloutEditorPosition(input: CalloutInputState): Point {
  return { x: input.anchor.x + 4, y: input.anchor.y + 4 };
}

/** Room the inline editor needs to be typed in, past its top-left corner. */
const EDITOR_ROOM = { width: 120, lineFactor: 1.2, padding: 8 };

/** Keeps the inline editor's corner inside the canvas box, leaving room for one line. */
export function clampEditorPosition(position: Point, bounds: Pick<DOMRect, "left" | "top" | "right" | "bottom">, fontSize: number): Point {
  const height = Math.round(fontSize * EDITOR_ROOM.lineFactor) + EDITOR_ROOM.padding;
  const clamp = (value: number, low: number, high: number) => Math.max(low, Math.min(value, Math.max(low, high)));
  return {
    x: clamp(position.x, bounds.left, bounds.right - EDITOR_ROOM.width),
    y: clamp(position.y, bounds.top, bounds.bottom - height),
  };
}

/** The editor for an existing text or callout, or null when the user may not change it. */
export function openTextEdit(ctx: CommandContext, id: string, anchor: Point, fontSize: number): TextInputState | null {
  if (refusedReadOnly(ctx)) return null;
  const targets = editTargets(ctx);
  const markup = targets.get(id);
  if (!markup || (markup.type !== "text" && markup.type !== "callout")) return null;
  if (!mayEdit(ctx, markup)) {
    ctx.setStatus(ctx.dictionary().status.ownerOnlyContent);
    return null;
  }
  targets.adopt([markup]);
  return { anchor, pdfPoint: markup.geometry.points[0] ?? { x: 0, y: 0 }, fontSize, editId: id, initialValue: markup.label ?? "" };
}

/** A new text, or the edited one's label; an owner's edit of another author's text is sent at once. */
export async function commitText(ctx: CommandContext, input: TextInputState, typed: string): Promise<void> {
  const status = ctx.dictionary().status;
  if (input.editId) {
    const markup = ctx.store.getById(input.editId);
    const text = typed.trim();
    if (!markup || !text || text === markup.label || !mayEdit(ctx, markup) || refusedReadOnly(ctx)) return;
    ctx.store.apply({ op: "update", id: markup.id, changes: { label: text } });
    const foreign = isOtherAuthor(markup, ctx.state().currentUserId);
    const sent = foreign ? sendOwnerEdits(ctx, [markup.id], status.editSaveFailedRetry) : null;
    if (!sent) {
      ctx.setStatus(status.textUpdated);
      return;
    }
    try {
      const [rows] = await sent;
      ctx.setStatus((rows ?? 0) > 0 ? status.textEdited : status.noEditPermission);
    } catch (error) {
      console.warn("owner text edit not saved:", errorText(error));
    }
    return;
  }
  if (!typed.trim() || refusedReadOnly(ctx)) return;
  const preset = ctx.state().preset?.style;
  addAnnotation(
    ctx,
    newMarkup({
      type: "text",
      source: "user",
      status: "active",
      pageIndex: ctx.state().pageIndex,
      geometry: { type: "point", points: [input.pdfPoint] },
      style: {
        fontColor: preset?.fontColor ?? preset?.strokeColor ?? TEXT_COLOR,
        fontSize: input.fontSize,
        strokeColor: preset?.strokeColor ?? preset?.fontColor ?? TEXT_COLOR,
      },
      label: typed,
    }),
  );
  ctx.setStatus(status.textAdded);
}

/** The box keeps its left, right and top; its height becomes that of the wrapped text. */
export function autoFitCallout(markup: Markup): Markup {
  const [tip, topLeft, bottomRight] = markup.geometry.points;
  if (markup.style.autoFit === false || !tip || !topLeft || !bottomRight || !markup.label) return markup;
  const height = textBlockHeight(markup.label, markup.style.fontSize ?? 0, markup.style.fontFamily, bottomRight.x - topLeft.x);
  return { ...markup, geometry: { ...markup.geometry, points: [tip, topLeft, { x: bottomRight.x, y: topLeft.y + height }, ...markup.geometry.points.slice(3)] } };
}

/** A new callout at least as wide as the typed text (editorWidth in CSS pixels). */
export function commitCallout(ctx: CommandContext, input: CalloutInputState, typed: string, editorWidth: number): void {
  if (!typed.trim() || refusedReadOnly(ctx)) return;
  const preset = ctx.state().preset?.style;
  const left = input.boxTopLeft.x;
  const width = Math.max(input.boxBottomRight.x - left, (editorWidth + CALLOUT_PADDING_CSS) * input.pdfPerCssPx);
  const callout = newMarkup({
    type: "callout",
    source: "user",
    status: "active",
    pageIndex: ctx.state().pageIndex,
    geometry: { type: "polygon", points: [input.leaderTip, input.boxTopLeft, { x: left + width, y: input.boxBottomRight.y }] },
    style: {
      strokeColor: preset?.strokeColor ?? CALLOUT_STROKE,
      fontColor: preset?.fontColor ?? TEXT_COLOR,
      fontSize: input.fontSize,
      strokeWidth: preset?.strokeWidth ?? 1.5,
    },
    label: typed,
  });
  addAnnotation(ctx, autoFitCallout(callout));
  ctx.setStatus(ctx.dictionary().status.balloonAdded);
}

function editCallout(ctx: CommandContext, id: string, minPoints: number, change: (m: Markup) => Partial<Markup>): void {
  if (refusedReadOnly(ctx)) return;
  const targets = editTargets(ctx);
  const markup = targets.get(id);
  if (!markup || markup.type !== "callout" || markup.geometry.points.length < minPoints) return;
  const status = ctx.dictionary().status;
  if (!mayEdit(ctx, markup)) {
    ctx.setStatus(status.ownerOnlyEdit);
    return;
  }
  targets.adopt([markup]);
  ctx.store.apply({ op: "update", id, changes: change(markup) });
  sendOwnerEditsLater(ctx, [id], status.editSaveFailed);
}

export function moveCalloutTip(ctx: CommandContext, id: string, tip: Point): void {
  editCallout(ctx, id, 1, (m) => ({ geometry: { ...m.geometry, points: [tip, ...m.geometry.points.slice(1)] } }));
}

/** A resized box keeps its drawn size from then on. */
export function resizeCalloutBox(ctx: CommandContext, id: string, topLeft: Point, bottomRight: Point): void {
  editCallout(ctx, id, 3, (m) => ({
    geometry: { ...m.geometry, points: [m.geometry.points[0]!, topLeft, bottomRight] },
    style: { ...m.style, autoFit: false },
  }));
}
