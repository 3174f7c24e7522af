// Adding, selecting and moving markups.
import { DEFAULT_LAYER, type Markup } from "../../markups/markup";
import { deleteMany, moveMany } from "../store/annotationActions";
import type { CommandContext } from "./context";
import { isOtherAuthor } from "./context";

const blank = (text: string | undefined): boolean => !text || !text.trim();

/** Stamps a tool's new markup with the page, file, layer and armed preset, then adds it. */
export function addAnnotation(ctx: CommandContext, markup: Markup): void {
  const state = ctx.state();
  const fileId = state.activeFileId ?? "f0";
  const activeLayer = state.activeLayer && !state.lockedLayers.has(state.activeLayer) ? state.activeLayer : null;
  const layer = typeof markup.layer === "string" && !blank(markup.layer) ? markup.layer : activeLayer ?? DEFAULT_LAYER;
  const stamped: Markup = {
    ...markup,
    layer,
    fileId: markup.fileId ?? fileId,
    sheetId: markup.sheetId ?? `${fileId}:${state.pageIndex}`,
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

/** Not additive: exactly these ids; additive: each id toggled. */
export function selectMarkups(ctx: CommandContext, ids: readonly string[], additive: boolean): void {
  if (!additive) {
    ctx.setSelection(new Set(ids));
    return;
  }
  const next = new Set(ctx.state().selection);
  for (const id of ids) {
    if (next.has(id)) next.delete(id);
    else next.add(id);
  }
  ctx.setSelection(next);
}

/** Drops ids that left the store. */
export function pruneSelection(ctx: CommandContext): void {
  const selection = ctx.state().selection;
  const kept = [...selection].filter((id) => ctx.store.getById(id));
  if (kept.length !== selection.size) ctx.setSelection(new Set(kept));
}

/** One undo step; an owner's move of other authors' markups is sent at once. */
export function moveMarkups(ctx: CommandContext, ids: readonly string[], dx: number, dy: number): void {
  if (dx === 0 && dy === 0) return;
  const existing = ids.map((id) => ctx.store.getById(id)).filter((m): m is Markup => !!m);
  if (existing.length === 0) return;
  moveMany(ctx.store, ids, dx, dy);
  const state = ctx.state();
  const send = state.onOwnerEditMarkup;
  if (state.role !== "owner" || !send) return;
  const foreign = existing.filter((m) => isOtherAuthor(m, state.currentUserId)).map((m) => m.id);
  if (foreign.length === 0) return;
  ctx.markOwnerEdited(foreign);
  for (const id of foreign) {
    const moved = ctx.store.getById(id);
    if (moved) send(moved).catch(() => ctx.setStatus(ctx.dictionary().status.moveSaveFailed));
  }
}

/** Every markup of the active file on the page shown now. */
export function selectAllOnPage(ctx: CommandContext): void {
  const { activeFileId, pageIndex } = ctx.state();
  const file = activeFileId ?? "f0";
  ctx.setSelection(new Set(ctx.store.getAll().filter((m) => (m.fileId ?? "f0") === file && m.pageIndex === pageIndex).map((m) => m.id)));
}

/** Own markups, or all for an owner; one undo step, then the backend when it keeps them. */
export async function deleteMarkups(ctx: CommandContext, ids: readonly string[]): Promise<void> {
  if (ids.length === 0) return;
  const state = ctx.state();
  const status = ctx.dictionary().status;
  const allowed = ids.filter((id) => {
    const markup = ctx.store.getById(id);
    return !markup || !isOtherAuthor(markup, state.currentUserId) || state.role === "owner";
  });
  if (allowed.length === 0) {
    ctx.setStatus(status.ownerOnlyDelete);
    return;
  }
  deleteMany(ctx.store, allowed);
  const selection = new Set(state.selection);
  for (const id of allowed) selection.delete(id);
  ctx.setSelection(selection);
  if (!state.onDeleteMarkups) {
    ctx.setStatus(status.deleted(allowed.length));
    return;
  }
  try {
    await state.onDeleteMarkups(allowed);
    ctx.setStatus(status.deleted(allowed.length));
  } catch (error) {
    ctx.setStatus(status.deleteFailed(error instanceof Error ? error.message : String(error)));
  }
}
