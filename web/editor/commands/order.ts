// Bring to front and send to back within the stack of one page of one file.
import { markupZOrder, sortMarkups, type Markup } from "../../markups/markup";
import type { AnnotationOperation } from "../store/annotationStore";
import { isOtherAuthor, shownMarkups, type CommandContext } from "./context";
import { applyAll, editTargets, refusedReadOnly, sendOwnerEditsLater } from "./ownership";

export type OrderDirection = "front" | "back";

const fileOf = (m: Markup) => m.fileId ?? "f0";

/** The new zOrder of each candidate, or null when the candidates already sit at that end. */
export function reorderedZ(stack: readonly Markup[], candidates: ReadonlySet<string>, direction: OrderDirection): Map<string, number> | null {
  const n = candidates.size;
  const end = direction === "front" ? stack.slice(stack.length - n) : stack.slice(0, n);
  if (end.length === n && end.every((m) => candidates.has(m.id))) return null;
  const others = stack.filter((m) => !candidates.has(m.id)).map(markupZOrder);
  const moving = stack.filter((m) => candidates.has(m.id));
  const base = others.length === 0 ? 0 : direction === "front" ? Math.max(0, ...others) : Math.min(0, ...others);
  return new Map(moving.map((m, i) => [m.id, direction === "front" ? base + 1 + i : base - n + i]));
}

export function orderMarkups(ctx: CommandContext, ids: readonly string[], direction: OrderDirection): void {
  if (ids.length === 0 || refusedReadOnly(ctx)) return;
  const state = ctx.state();
  const status = ctx.dictionary().status;
  const wanted = new Set(ids);
  const shown = sortMarkups(shownMarkups(ctx));
  const candidates = shown.filter(
    (m) => wanted.has(m.id) && (state.role === "owner" || !isOtherAuthor(m, state.currentUserId)),
  );
  const first = candidates[0];
  if (!first) {
    ctx.setStatus(status.noReorderable);
    return;
  }
  const stack = shown.filter((m) => fileOf(m) === fileOf(first) && m.pageIndex === first.pageIndex);
  const onStack = new Set(candidates.filter((m) => fileOf(m) === fileOf(first) && m.pageIndex === first.pageIndex).map((m) => m.id));
  const z = reorderedZ(stack, onStack, direction);
  if (!z) return;
  const targets = editTargets(ctx);
  targets.adopt(candidates.filter((m) => z.has(m.id)).map((m) => targets.get(m.id)!));
  const operations: AnnotationOperation[] = [...z].map(([id, zOrder]) => ({ op: "update", id, changes: { zOrder } }));
  applyAll(ctx, operations);
  sendOwnerEditsLater(ctx, [...z.keys()], status.orderSaveFailed);
  ctx.setStatus(direction === "front" ? status.broughtFront : status.sentBack);
}
