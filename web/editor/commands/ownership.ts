// Who may change what: the read-only refusal, the owner rule on other authors' markups and
// the owner's immediate save and broadcast of such edits.
import type { Markup } from "../../markups/markup";
import type { AnnotationOperation, ApplyOptions } from "../store/annotationStore";
import { isOtherAuthor, shownMarkups, type CommandContext } from "./context";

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

const timeOf = (m: Markup): number => new Date(m.updatedAt).getTime() || 0;

export interface EditTargets {
  /**
   * What the user sees of id: the store's copy, or another author's copy from the live overlay
   * when it is newer or the only one, so an edit never writes back an older version.
   */
  get(id: string): Markup | undefined;
  /** Brings such overlay copies into the store, outside the history, before they are changed. */
  adopt(markups: readonly Markup[]): void;
}

export function editTargets(ctx: CommandContext): EditTargets {
  const me = ctx.state().currentUserId;
  let overlay: Map<string, Markup> | null = null;
  const seen = () => (overlay ??= new Map(shownMarkups(ctx).filter((m) => isOtherAuthor(m, me)).map((m) => [m.id, m])));
  return {
    get(id) {
      const stored = ctx.store.getById(id);
      const shown = seen().get(id);
      return shown && (!stored || timeOf(shown) > timeOf(stored)) ? shown : stored;
    },
    adopt(markups) {
      const operations: AnnotationOperation[] = [];
      for (const m of markups) {
        const stored = ctx.store.getById(m.id);
        if (!stored) operations.push({ op: "add", annotation: m });
        else if (timeOf(m) > timeOf(stored)) operations.push({ op: "update", id: m.id, changes: m });
      }
      ctx.store.applyBatch(operations, { record: false });
    },
  };
}

/** The markups of ids as shown, split by the owner rule; foreign ones are reported with `ownerOnlyEditShort`. */
export function editableOf(ctx: CommandContext, ids: Iterable<string>): Markup[] {
  const targets = editTargets(ctx);
  const editable: Markup[] = [];
  let refused = false;
  for (const id of ids) {
    const markup = targets.get(id);
    if (!markup) continue;
    if (mayEdit(ctx, markup)) editable.push(markup);
    else refused = true;
  }
  if (refused) ctx.setStatus(ctx.dictionary().status.ownerOnlyEditShort);
  targets.adopt(editable);
  return editable;
}

/** One operation applies directly, several as one batch, none does nothing. */
export function applyAll(ctx: CommandContext, operations: readonly AnnotationOperation[], options: ApplyOptions = {}): void {
  if (operations.length === 1) ctx.store.apply(operations[0]!, options);
  else ctx.store.applyBatch(operations, options);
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
