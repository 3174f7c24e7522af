// The submittal data service, with the conventions of the RFI service. Reviews carry the
// round (revision) they belong to; screens show the current round's.
import {
  ballProcedure,
  callProcedure,
  deleteRow,
  listChildRows,
  listForProjects,
  recordChildren,
  statusProcedure,
  updateRow,
  type Client,
} from "../records/records";
import type {
  Submittal,
  SubmittalActivity,
  SubmittalAttachment,
  SubmittalComment,
  SubmittalDraft,
  SubmittalPatch,
  SubmittalReview,
  SubmittalWatcher,
} from "./types";

export const listSubmittals = (client: Client, projectId: string) =>
  listChildRows<Submittal>(client, "submittal_items", "project_id", projectId, "number");

export const listSubmittalsForProjects = (
  client: Client,
  projectIds: readonly string[],
  options: { ball?: string; recentLimit?: number } = {},
) => listForProjects<Submittal>(client, "submittal_items", projectIds, options);

export const createSubmittal = (client: Client, draft: SubmittalDraft) =>
  callProcedure<Submittal>(client, "create_submittal", {
    p_project: draft.projectId ?? null,
    p_title: draft.title,
    p_spec_section: draft.specSection ?? null,
    p_type: draft.type ?? "other",
    p_discipline: draft.discipline ?? null,
    p_due: draft.due ?? null,
    p_sheet: draft.sheetId ?? null,
    p_page: draft.page ?? null,
    p_x: draft.x ?? null,
    p_y: draft.y ?? null,
  });

export const setSubmittalStatus = statusProcedure<Submittal>("set_submittal_status");
export const setSubmittalBall = ballProcedure<Submittal>("set_submittal_ball");
export const compileSubmittal = (client: Client, id: string, disposition: string) =>
  callProcedure<Submittal>(client, "compile_submittal", { p_id: id, p_disposition: disposition });
export const addSubmittalReviewer = (client: Client, item: string, user: string, sequence = 0) =>
  callProcedure<SubmittalReview>(client, "add_submittal_reviewer", { p_item: item, p_reviewer: user, p_sequence: sequence });
export const submitReview = (client: Client, review: string, response: string, comment: string | null) =>
  callProcedure<SubmittalReview>(client, "submit_review", { p_review: review, p_response: response, p_comment: comment });

export const updateSubmittal = (client: Client, id: string, patch: SubmittalPatch) =>
  updateRow(client, "submittal_items", id, patch);
export const deleteSubmittal = (client: Client, id: string) => deleteRow(client, "submittal_items", id);
export const removeSubmittalReview = (client: Client, id: string) => deleteRow(client, "submittal_reviews", id);

export const listSubmittalReviews = (client: Client, itemId: string) =>
  listChildRows<SubmittalReview>(client, "submittal_reviews", "item_id", itemId, "sequence_order");

/** The reviews of the submittal's current round. */
export function currentRoundReviews(reviews: readonly SubmittalReview[], item: Pick<Submittal, "revision">): SubmittalReview[] {
  return reviews.filter((review) => review.round === item.revision);
}

/** Comments, activity, watchers and attachments, keyed by `item_id`. */
export const submittalChildren = recordChildren<SubmittalComment, SubmittalActivity, SubmittalWatcher, SubmittalAttachment>(
  "submittal",
  "item_id",
);

export const listSubmittalAttachments = submittalChildren.listAttachments;
export const submittalStoragePath = submittalChildren.storagePath;
export const submittalAttachmentUrl = submittalChildren.attachmentUrl;
export const uploadSubmittalAttachment = (
  client: Client,
  projectId: string,
  itemId: string,
  file: File,
  options: { caption?: string; version?: number; kind?: string } = {},
) =>
  submittalChildren.uploadAttachment(client, projectId, itemId, file, {
    caption: options.caption ?? "",
    version: options.version ?? 1,
    kind: options.kind ?? "other",
  });

/** What the submittal drawer's shared sections write through. */
export const submittalFamily = {
  children: submittalChildren,
  setStatus: setSubmittalStatus,
  setBall: setSubmittalBall,
  upload: uploadSubmittalAttachment,
  remove: deleteSubmittal,
};
