// Review states and publishing.
import type { Markup } from "../../markups/markup";
import { editorRoleFlags } from "../../markups/roleFlags";
import type { ReviewStatus } from "../../markups/reviewStatus";
import { MarkupReviewFailed } from "../../markups/service/errors";
import type { AnnotationOperation } from "../store/annotationStore";
import { errorText, type CommandContext } from "./context";
import { applyAll, editTargets, refusedReadOnly } from "./ownership";

/** Review needs canApprove when the role is known; the backend refuses it otherwise anyway. */
export function mayReview(ctx: CommandContext): boolean {
  const role = ctx.state().role;
  return !role || editorRoleFlags(role).canApprove;
}

export async function setReviewStatus(ctx: CommandContext, ids: readonly string[], status: ReviewStatus): Promise<void> {
  if (refusedReadOnly(ctx)) return;
  const texts = ctx.dictionary().status;
  if (!mayReview(ctx)) {
    ctx.setStatus(texts.reviewNeedsApprover);
    return;
  }
  const targets = editTargets(ctx);
  const changed = ids.map((id) => targets.get(id)).filter((m): m is Markup => !!m && (m.reviewStatus ?? "none") !== status);
  if (changed.length === 0) return;
  targets.adopt(changed);
  applyAll(ctx, changed.map((m): AnnotationOperation => ({ op: "update", id: m.id, changes: { reviewStatus: status } })));
  const state = ctx.state();
  if (!state.onSetReview) return;
  try {
    await state.onSetReview(changed.map((m) => m.id), status);
    state.session?.notifyLocalMarkupsChanged();
  } catch (error) {
    ctx.setStatus(
      error instanceof MarkupReviewFailed ? texts.reviewSavePartial(error.requested, error.affected) : texts.reviewSaveFailed(errorText(error)),
    );
  }
}

export async function publishMarkups(ctx: CommandContext, ids: readonly string[], publish: boolean): Promise<void> {
  const state = ctx.state();
  if (!state.onPublishMarkups || ids.length === 0 || refusedReadOnly(ctx)) return;
  const texts = ctx.dictionary().status;
  const visibility = publish ? "published" : "private";
  const targets = editTargets(ctx);
  const changed = ids.map((id) => targets.get(id)).filter((m): m is Markup => !!m && m.visibility !== visibility);
  targets.adopt(changed);
  applyAll(ctx, changed.map((m): AnnotationOperation => ({ op: "update", id: m.id, changes: { visibility } })));
  try {
    const count = await state.onPublishMarkups([...ids], publish);
    const n = ids.length;
    ctx.setStatus(count === n ? (publish ? texts.published(n) : texts.unpublished(n)) : texts.publishPartial(count, n));
    state.session?.notifyLocalMarkupsChanged();
  } catch (error) {
    ctx.setStatus(texts.publishFailed(errorText(error)));
  }
}
