// An owner's change of this user's own markups, received from a peer: taken into the store
// outside the history and into both baselines, so the next autosave does not write it back.
import type { Markup } from "../../markups/markup";
import type { AnnotationOperation } from "../store/annotationStore";
import { isOtherAuthor, type CommandContext } from "./context";

export interface OwnerDeltaTarget {
  /** The markups now count as saved and broadcast; deleted ids leave both baselines. */
  adoptIntoBaselines(markups: readonly Markup[], deletedIds: readonly string[]): void;
}

export function applyOwnerDelta(ctx: CommandContext, upserts: readonly Markup[], deletes: readonly string[], target: OwnerDeltaTarget): void {
  const me = ctx.state().currentUserId;
  const operations: AnnotationOperation[] = [];
  const adopted: Markup[] = [];
  for (const markup of upserts) {
    if (isOtherAuthor(markup, me)) continue;
    const local = ctx.store.getById(markup.id);
    if (local && isOtherAuthor(local, me)) continue;
    operations.push(local ? { op: "update", id: markup.id, changes: markup } : { op: "add", annotation: markup });
  }
  const deleted = deletes.filter((id) => {
    const local = ctx.store.getById(id);
    return !!local && !isOtherAuthor(local, me);
  });
  for (const id of deleted) operations.push({ op: "delete", id });
  if (operations.length === 0) return;
  ctx.store.applyBatch(operations, { record: false });
  for (const operation of operations) {
    const stored = operation.op === "delete" ? undefined : ctx.store.getById(operation.op === "add" ? operation.annotation.id : operation.id);
    if (stored) adopted.push(stored);
  }
  target.adoptIntoBaselines(adopted, deleted);
}
