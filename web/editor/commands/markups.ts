// Adding, selecting, moving and deleting markups.
import { DEFAULT_LAYER, type Markup } from "../../markups/markup";
import type { AnnotationOperation } from "../store/annotationStore";
import { deleteMany, moveMany } from "../store/annotationActions";
import { errorText, isOtherAuthor, shownMarkups, type CommandContext } from "./context";
import { editTargets, mayEdit, refusedReadOnly, sendOwnerEditsLater } from "./ownership";

export const blank = (text: string | undefined): boolean => !text || !text.trim();

/** The page key of the current page of the active file. */
export function pageKey(ctx: CommandContext): { fileId: string; sheetId: string; pageIndex: number } {
  const { activeFileId, pageIndex } = ctx.state();
  const fileId = activeFileId ?? "f0";
  return { fileId, sheetId: `${fileId}:${pageIndex}`, pageIndex };
}

/** Stamps a tool's new markup with the page, file, layer and armed preset, then adds it. */
export function addAnnotation(ctx: CommandContext, markup: Markup): void {
  const state = ctx.state();
  const page = pageKey(ctx);
  const activeLayer = state.activeLayer && !state.lockedLayers.has(state.activeLayer) ? state.activeLayer : null;
  const layer = typeof markup.layer === "string" && !blank(markup.layer) ? markup.layer : activeLayer ?? DEFAULT_LAYER;
  const stamped: Markup = {
    ...markup,
    layer,
    fileId: markup.fileId ?? page.fileId,
    sheetId: markup.sheetId ?? page.sheetId,
    pageIndex: state.pageIndex,
  };
  const preset = state.preset;
  if (preset) {
    if (preset.reviewStatus && preset.reviewStatus !== "none" && !stamped.reviewStatus) stamped.reviewStatus = preset.reviewStatus;
    if (preset.subject && blank(stamped.subject)) stamped.subject = preset.subject;
    if (preset.countSubject && blank(stamped.countSubject)) stamped.countSubject = preset.countSubject;
  }
  ctx.store.apply({ op: "add", annotation: stamped });
}

/**
 * Markups made outside the drawing tools (the compare panel's candidates) as one undoable step:
 * each gets a UUID, the active layer when it names none, and keeps its own file and page.
 */
export function addAnnotations(ctx: CommandContext, markups: readonly Omit<Markup, "id" | "createdAt" | "updatedAt">[]): string[] {
  if (markups.length === 0) return [];
  const state = ctx.state();
  const layer = state.activeLayer && !state.lockedLayers.has(state.activeLayer) ? state.activeLayer : DEFAULT_LAYER;
  const now = new Date();
  const added: Markup[] = markups.map((m) => ({ ...m, layer: typeof m.layer === "string" && !blank(m.layer) ? m.layer : layer, id: crypto.randomUUID(), createdAt: now, updatedAt: now }));
  const operations: AnnotationOperation[] = added.map((annotation) => ({ op: "add", annotation }));
  ctx.store.applyBatch(operations);
  return added.map((m) => m.id);
}

/** Not additive: exactly these ids (a lone material pin opens its panel); additive: each id toggled. */
export function selectMarkups(ctx: CommandContext, ids: readonly string[], additive: boolean): void {
  if (!additive) {
    ctx.setSelection(new Set(ids));
    const only = ids.length === 1 ? ctx.store.getById(ids[0]!) : undefined;
    if (only?.type === "material-pin") ctx.panels?.openMaterialPanel?.(only.id);
    return;
  }
  const next = new Set(ctx.state().selection);
  for (const id of ids) {
    if (next.has(id)) next.delete(id);
    else next.add(id);
  }
  ctx.setSelection(next);
}

/** Drops ids that left the store; other authors' markups shown from the live overlay stay. */
export function pruneSelection(ctx: CommandContext): void {
  const { selection, currentUserId } = ctx.state();
  const overlay = new Set(shownMarkups(ctx).filter((m) => isOtherAuthor(m, currentUserId)).map((m) => m.id));
  const kept = [...selection].filter((id) => ctx.store.getById(id) || overlay.has(id));
  if (kept.length !== selection.size) ctx.setSelection(new Set(kept));
}

export function clearSelection(ctx: CommandContext): void {
  if (ctx.state().selection.size > 0) ctx.setSelection(new Set());
}

/**
 * One undo step. Other authors' markups move only for the owner, whose move is sent at once;
 * anyone else's would change only this editor's copy and never be saved.
 */
export function moveMarkups(ctx: CommandContext, ids: readonly string[], dx: number, dy: number): void {
  if (dx === 0 && dy === 0) return;
  if (refusedReadOnly(ctx)) return;
  const targets = editTargets(ctx);
  const existing = ids.map((id) => targets.get(id)).filter((m): m is Markup => !!m);
  const movable = existing.filter((m) => mayEdit(ctx, m));
  if (movable.length < existing.length) ctx.setStatus(ctx.dictionary().status.ownerOnlyEdit);
  if (movable.length === 0) return;
  targets.adopt(movable);
  const movedIds = movable.map((m) => m.id);
  moveMany(ctx.store, movedIds, dx, dy);
  sendOwnerEditsLater(ctx, movedIds, ctx.dictionary().status.moveSaveFailed);
}

/** Every markup of the active file on the page shown now. */
export function selectAllOnPage(ctx: CommandContext): void {
  const { fileId, pageIndex } = pageKey(ctx);
  ctx.setSelection(new Set(ctx.store.getAll().filter((m) => (m.fileId ?? "f0") === fileId && m.pageIndex === pageIndex).map((m) => m.id)));
}

/**
 * Own markups, or all for an owner. Authors are read from what is shown, so a markup that is
 * only in the live overlay is judged by its real author; ids shown nowhere are dropped.
 */
export async function deleteMarkups(ctx: CommandContext, ids: readonly string[]): Promise<void> {
  if (ids.length === 0 || refusedReadOnly(ctx)) return;
  const state = ctx.state();
  const status = ctx.dictionary().status;
  const shown = new Map(shownMarkups(ctx).map((m) => [m.id, m]));
  const known = [...new Set(ids)].map((id) => shown.get(id) ?? ctx.store.getById(id)).filter((m): m is Markup => !!m);
  if (known.length === 0) return;
  const allowed = known.filter((m) => state.role === "owner" || !isOtherAuthor(m, state.currentUserId));
  if (allowed.length === 0) {
    ctx.setStatus(status.ownerOnlyDelete);
    return;
  }
  const allowedIds = allowed.map((m) => m.id);
  const foreign = allowed.filter((m) => isOtherAuthor(m, state.currentUserId)).map((m) => m.id);
  deleteMany(ctx.store, allowedIds);
  const selection = new Set(state.selection);
  for (const id of allowedIds) selection.delete(id);
  ctx.setSelection(selection);
  if (!state.onDeleteMarkups) {
    ctx.setStatus(status.deleted(allowedIds.length));
    return;
  }
  try {
    await state.onDeleteMarkups(allowedIds);
    ctx.setStatus(status.deleted(allowedIds.length));
    if (foreign.length > 0 && state.session) {
      state.session.dropFromOverlay(foreign);
      state.session.broadcastMarkupDelta([], foreign);
    }
    state.session?.notifyLocalMarkupsChanged();
  } catch (error) {
    ctx.setStatus(status.deleteFailed(errorText(error)));
  }
}
