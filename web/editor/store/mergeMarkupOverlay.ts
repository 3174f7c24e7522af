import { sortMarkups, type Markup } from "../../markups/markup";

export interface OverlayMergeInput {
  annotations: readonly Markup[];
  /** Other authors' markups from the collaboration session. */
  overlay: readonly Markup[];
  agentOverlay: readonly Markup[];
  /** Others' markups the user, as owner, has edited: their local copy wins. */
  ownerEditedIds: ReadonlySet<string>;
  dropForeign: boolean;
  currentUserId: string | null | undefined;
}

/** The markups to show, in paint order. */
export function mergeMarkupOverlay(input: OverlayMergeInput): Markup[] {
  const { ownerEditedIds, currentUserId } = input;
  const merged = new Map<string, Markup>();
  for (const markup of input.annotations) {
    const foreign = markup.author !== undefined && markup.author !== currentUserId;
    if (input.dropForeign && foreign && !ownerEditedIds.has(markup.id)) continue;
    merged.set(markup.id, markup);
  }
  for (const markup of input.overlay) {
    if (ownerEditedIds.has(markup.id) && merged.has(markup.id)) continue;
    merged.set(markup.id, markup);
  }
  for (const markup of input.agentOverlay) if (!merged.has(markup.id)) merged.set(markup.id, markup);
  return sortMarkups([...merged.values()]);
}
