// Reviewing a markup named by a chat message: only approvers may, and approving publishes the
// markup first unless it is published already (a reviewer cannot publish another's markup,
// so publishing it again would count 0 rows and fail the approval).
import { requireClient, supabase } from "../../core/backend/client";
import { publishMarkupsByAnn, setMarkupReview } from "../../markups/service";
import { editorRoleFlags } from "../../markups/roleFlags";
import { rowsOrThrow } from "../backend-call";

export type ChatReview = "approved" | "reviseNeeded";

export interface ReviewTarget {
  sheet_id: string | null;
  ann_id: string | null;
}

export interface ReviewDeps {
  isPublished: (sheetId: string, annId: string) => Promise<boolean>;
  publishByAnn: (sheetId: string, annIds: readonly string[], publish: boolean) => Promise<number>;
  setReview: (sheetId: string, annIds: readonly string[], status: ChatReview) => Promise<number>;
}

export const canReviewFromChat = (role: string | null | undefined): boolean => editorRoleFlags(role).canApprove;

async function isPublished(sheetId: string, annId: string): Promise<boolean> {
  const rows = rowsOrThrow<{ visibility: string }[]>(
    await requireClient(supabase).from("markups").select("visibility").eq("sheet_id", sheetId).eq("ann_id", annId).is("deleted_at", null),
  );
  return rows.some((r) => r.visibility === "published");
}

const PAGE_DEPS: ReviewDeps = { isPublished, publishByAnn: publishMarkupsByAnn, setReview: setMarkupReview };

export async function reviewFromChat(
  target: ReviewTarget,
  review: ChatReview,
  role: string | null | undefined,
  deps: ReviewDeps = PAGE_DEPS,
): Promise<void> {
  const { sheet_id: sheetId, ann_id: annId } = target;
  if (!canReviewFromChat(role)) throw new Error("not an approver");
  if (!sheetId || !annId) throw new Error("no markup to review");
  if (review === "approved" && !(await deps.isPublished(sheetId, annId))) {
    if ((await deps.publishByAnn(sheetId, [annId], true)) < 1) throw new Error("markup not published");
  }
  await deps.setReview(sheetId, [annId], review);
}
