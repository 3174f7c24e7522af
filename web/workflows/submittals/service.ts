// The submittal data service, with the conventions of the RFI service. Reviews carry the
// round (revision) they belong to; screens show the current round's.
import { fail } from "../../core/backend/answers";
import { requireClient } from "../../core/backend/client";
import {
  attachmentExtension,
  deleteRow,
  deleteWatcher,
  insertComment,
  insertWatcher,
  listChildRows,
  listForProjects,
  listWatcherRows,
  recordStoragePath,
  signedAttachmentUrl,
  updateRow,
  uploadRecordAttachment,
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

async function call<T>(client: Client, name: string, args: Record<string, unknown>): Promise<T> {
  const { data, error } = await requireClient(client).rpc(name, args);
  fail(error);
  return data as T;
}

export const createSubmittal = (client: Client, draft: SubmittalDraft) =>
  call<Submittal>(client, "create_submittal", {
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

export const setSubmittalStatus = (client: Client, id: string, status: string, expected: string | null) =>
  call<Submittal>(client, "set_submittal_status", { p_id: id, p_status: status, p_expected: expected });
export const setSubmittalBall = (client: Client, id: string, ball: string | null) =>
  call<Submittal>(client, "set_submittal_ball", { p_id: id, p_ball: ball });
export const compileSubmittal = (client: Client, id: string, disposition: string) =>
  call<Submittal>(client, "compile_submittal", { p_id: id, p_disposition: disposition });
export const addSubmittalReviewer = (client: Client, item: string, user: string, sequence = 0) =>
  call<SubmittalReview>(client, "add_submittal_reviewer", { p_item: item, p_reviewer: user, p_sequence: sequence });
export const submitReview = (client: Client, review: string, response: string, comment: string | null) =>
  call<SubmittalReview>(client, "submit_review", { p_review: review, p_response: response, p_comment: comment });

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

export const listSubmittalComments = (client: Client, itemId: string) =>
  listChildRows<SubmittalComment>(client, "submittal_comments", "item_id", itemId);
export const addSubmittalComment = (client: Client, itemId: string, body: string) =>
  insertComment<SubmittalComment>(client, "submittal_comments", "item_id", itemId, body);
export const listSubmittalActivity = (client: Client, itemId: string) =>
  listChildRows<SubmittalActivity>(client, "submittal_activity", "item_id", itemId);
export const listSubmittalWatchers = (client: Client, itemId: string) =>
  listWatcherRows<SubmittalWatcher>(client, "submittal_watchers", "item_id", itemId);
export const addSubmittalWatcher = (client: Client, itemId: string, userId: string) =>
  insertWatcher<SubmittalWatcher>(client, "submittal_watchers", "item_id", itemId, userId);
export const removeSubmittalWatcher = (client: Client, itemId: string, userId: string) =>
  deleteWatcher(client, "submittal_watchers", "item_id", itemId, userId);
export const listSubmittalAttachments = (client: Client, itemId: string) =>
  listChildRows<SubmittalAttachment>(client, "submittal_attachments", "item_id", itemId);

export function submittalStoragePath(projectId: string, itemId: string, extension: string): string {
  return recordStoragePath("submittal", projectId, itemId, extension);
}

export function uploadSubmittalAttachment(
  client: Client,
  projectId: string,
  itemId: string,
  file: File,
  options: { caption?: string; version?: number; kind?: string } = {},
): Promise<SubmittalAttachment> {
  return uploadRecordAttachment<SubmittalAttachment>(
    client,
    "submittal_attachments",
    submittalStoragePath(projectId, itemId, attachmentExtension(file)),
    file,
    { item_id: itemId, project_id: projectId, caption: options.caption ?? "", version: options.version ?? 1, kind: options.kind ?? "other" },
  );
}

export const submittalAttachmentUrl = (client: Client, path: string) => signedAttachmentUrl(client, path);
