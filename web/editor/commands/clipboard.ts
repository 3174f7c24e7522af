// Copy, paste and duplicate. The clipboard lives in memory, one per editor.
import { newMarkup, type Markup } from "../../markups/markup";
import type { AnnotationOperation } from "../store/annotationStore";
import type { CommandContext } from "./context";
import { pageKey } from "./markups";
import { refusedReadOnly } from "./ownership";

export interface MarkupClipboard {
  items: readonly Markup[];
}

export const DUPLICATE_OFFSET = 12;

/** False on an empty selection, so the browser copies text as usual. */
export function copyMarkups(ctx: CommandContext, clipboard: MarkupClipboard): boolean {
  const selection = ctx.state().selection;
  if (selection.size === 0) return false;
  const items = [...selection].map((id) => ctx.store.getById(id)).filter((m): m is Markup => !!m);
  clipboard.items = items;
  ctx.setStatus(ctx.dictionary().status.copied(items.length));
  return true;
}

/** New markups at the same page coordinates on the current page; author, review, visibility and order stay behind. */
export function pasteMarkups(ctx: CommandContext, clipboard: MarkupClipboard): boolean {
  if (clipboard.items.length === 0 || !ctx.state().activeFileId) return false;
  if (refusedReadOnly(ctx)) return true;
  const page = pageKey(ctx);
  const copies = clipboard.items.map((m) =>
    newMarkup({
      type: m.type,
      source: m.source,
      status: m.status,
      geometry: structuredClone(m.geometry),
      style: structuredClone(m.style),
      ...(m.label !== undefined && { label: m.label }),
      ...(m.payload !== undefined && { payload: structuredClone(m.payload) }),
      ...(m.subject !== undefined && { subject: m.subject }),
      ...(m.layer !== undefined && { layer: m.layer }),
      pageIndex: page.pageIndex,
      fileId: page.fileId,
      sheetId: page.sheetId,
    }),
  );
  ctx.store.applyBatch(copies.map((annotation): AnnotationOperation => ({ op: "add", annotation })));
  ctx.setSelection(new Set(copies.map((m) => m.id)));
  ctx.setStatus(ctx.dictionary().status.pasted(copies.length));
  return true;
}

/** A copy 12 page units right and down of each; one undo entry per copy. */
export function duplicateMarkups(ctx: CommandContext, ids: readonly string[]): void {
  if (refusedReadOnly(ctx)) return;
  const copies: string[] = [];
  for (const id of ids) {
    const m = ctx.store.getById(id);
    if (!m) continue;
    const copy = newMarkup({
      type: m.type,
      source: m.source,
      status: m.status,
      pageIndex: m.pageIndex,
      style: structuredClone(m.style),
      geometry: { ...m.geometry, points: m.geometry.points.map((p) => ({ x: p.x + DUPLICATE_OFFSET, y: p.y + DUPLICATE_OFFSET })) },
      ...(m.fileId !== undefined && { fileId: m.fileId }),
      ...(m.sheetId !== undefined && { sheetId: m.sheetId }),
      ...(m.label !== undefined && { label: m.label }),
      ...(m.payload !== undefined && { payload: structuredClone(m.payload) }),
    });
    ctx.store.apply({ op: "add", annotation: copy });
    copies.push(copy.id);
  }
  if (copies.length === 0) return;
  ctx.setSelection(new Set(copies));
  ctx.setStatus(ctx.dictionary().status.cloned(copies.length));
}
