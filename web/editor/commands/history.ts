// Undo and redo of the store's history.
import type { CommandContext } from "./context";

export function undo(ctx: CommandContext): void {
  if (ctx.store.undo()) ctx.setStatus(ctx.dictionary().status.undone);
}

export function redo(ctx: CommandContext): void {
  if (ctx.store.redo()) ctx.setStatus(ctx.dictionary().status.redone);
}
