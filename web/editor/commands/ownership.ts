// Who may change what: the read-only refusal, the owner rule on other authors' markups and
// the owner's immediate save and broadcast of such edits.
import type { Markup } from "../../markups/markup";
import type { AnnotationOperation } from "../store/annotationStore";
import { isOtherAuthor, type CommandContext } from "./context";

/** The badge text of the read-only reason, or the session's read-only text without comment rights. */
export function readOnlyText(ctx: CommandContext): string | null {
  const state = ctx.state();
  const d = ctx.dictionary();
  if (state.readOnly) {
    return state.readOnlyReason === "offline" ? d.version.readonlyBadgeOffline
      : state.readOnlyReason === "share" ? d.version.readonlyBadgeShare
      : d.version.readonlyBadge;
  }
  if (state.permission && !state.permission.canComment) return d.status.readOnly;
  return null;
}

/** True (with the reason shown) when no markup may be changed here. */
export function refusedReadOnly(ctx: CommandContext): boolean {
  const text = readOnlyText(ctx);
  if (text) ctx.setStatus(text);
  return text !== null;
}

/** Own markups and those without author, every markup for the owner. */
export function mayEdit(ctx: CommandContext, markup: Markup): boolean {
  const state = ctx.state();
  return state.role === "owner" || !isOtherAuthor(markup, state.currentUserId);
}

/** The stored markups of ids, split by the owner rule; foreign ones are reported with `ownerOnlyEditShort`. */
export function editableOf(ctx: CommandContext, ids: Iterable<string>): Markup[] {
  const editable: Markup[] = [];
  let refused = false;
  for (const id of ids) {
    const markup = ctx.store.getById(id);
    if (!markup) continue;
    if (mayEdit(ctx, markup)) editable.push(markup);
    else refused = true;
  }
  if (refused) ctx.setStatus(ctx.dictionary().status.ownerOnlyEditShort);
  return editable;
}

/** One operation applies directly, several as one batch, none does nothing. */
export function applyAll(ctx: CommandContext, operations: readonly AnnotationOperation[]): void {
  if (operations.length === 1) ctx.store.apply(operations[0]!);
  else ctx.store.applyBatch(operations);
}

/**
 * After an owner changed other authors' markups: they win over the overlay here, go to peers
 * at once (their authors' editors take them in) and to the backend, which never retries them.
 * Resolves to the backend's answer for each, or null when nothing was sent.
 */
export function sendOwnerEdits(ctx: CommandContext, ids: readonly string[], failureText: string): Promise<number[]> | null {
  const state = ctx.state();
  const send = state.onOwnerEditMarkup;
  if (state.role !== "owner" || !send) return null;
  const foreign = ids.map((id) => ctx.store.getById(id)).filter((m): m is Markup => !!m && isOtherAuthor(m, state.currentUserId));
  if (foreign.length === 0) return null;
  ctx.markOwnerEdited(foreign.map((m) => m.id));
  state.session?.broadcastMarkupDelta(foreign, []);
  return Promise.all(foreign.map((markup) => send(markup))).catch((error: unknown) => {
    ctx.setStatus(failureText);
    throw error;
  });
}

/** Fire and forget: the failure text is shown, nothing else waits for it. */
export function sendOwnerEditsLater(ctx: CommandContext, ids: readonly string[], failureText: string): void {
  sendOwnerEdits(ctx, ids, failureText)?.catch(() => undefined);
}
