// The RFI data service. Lists read every page; an update or delete that changes no row is
// reported as refused.
import { fail } from "../../core/backend/answers";
import { requireClient } from "../../core/backend/client";
import { readAllPages } from "../../core/backend/pages";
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
import type { Rfi, RfiActivity, RfiAttachment, RfiComment, RfiDraft, RfiPatch, RfiWatcher } from "./types";

export async function listRfis(client: Client, projectId: string): Promise<Rfi[]> {
  return listChildRows<Rfi>(client, "rfis", "project_id", projectId, "number");
}

export function listRfisForProjects(
  client: Client,
  projectIds: readonly string[],
  options: { ball?: string; recentLimit?: number } = {},
): Promise<Rfi[]> {
  return listForProjects<Rfi>(client, "rfis", projectIds, options);
}

/** A backend that lacks the newer creation procedure: PostgREST's "not found" code or its message. */
export function isMissingCreateRfiV2(error: { code?: string; message?: string } | null | undefined): boolean {
  if (!error) return false;
  if (error.code === "PGRST202") return true;
  const message = (error.message ?? "").toLowerCase();
  return message.includes("create_rfi_v2") && ["does not exist", "could not find", "not found"].some((m) => message.includes(m));
}

export async function createRfi(client: Client, draft: RfiDraft): Promise<Rfi> {
  const c = requireClient(client);
  const pin = {
    p_sheet: draft.sheetId ?? null,
    p_page: draft.page ?? null,
    p_x: draft.x ?? null,
    p_y: draft.y ?? null,
  };
  const common = {
    p_project: draft.projectId ?? null,
    p_subject: draft.subject,
    p_question: draft.question,
    p_discipline: draft.discipline ?? null,
    p_due: draft.due ?? null,
  };
  const first = await c.rpc("create_rfi_v2", {
    ...common,
    p_priority: draft.priority ?? "normal",
    ...pin,
    p_attach_path: draft.attachPath ?? null,
    p_attach_caption: draft.attachCaption ?? "",
  });
  if (!first.error) return first.data as Rfi;
  if (!isMissingCreateRfiV2(first.error)) throw new Error(first.error.message);
  const older = await c.rpc("create_rfi", { ...common, ...pin });
  fail(older.error);
  return older.data as Rfi;
}

export const setRfiStatus = statusProcedure<Rfi>("set_rfi_status");
export const setRfiBall = ballProcedure<Rfi>("set_rfi_ball");
export const answerRfi = (client: Client, id: string, answer: string) =>
  callProcedure<Rfi>(client, "answer_rfi", { p_id: id, p_answer: answer });

export const updateRfi = (client: Client, id: string, patch: RfiPatch) => updateRow(client, "rfis", id, patch);
export const deleteRfi = (client: Client, id: string) => deleteRow(client, "rfis", id);

/** Comments, activity, watchers and attachments, keyed by `rfi_id`. */
export const rfiChildren = recordChildren<RfiComment, RfiActivity, RfiWatcher, RfiAttachment>("rfi", "rfi_id");

export const listRfiAttachments = rfiChildren.listAttachments;
export const rfiStoragePath = rfiChildren.storagePath;
export const rfiAttachmentUrl = rfiChildren.attachmentUrl;
export const uploadRfiAttachment = (client: Client, projectId: string, rfiId: string, file: File, caption = "") =>
  rfiChildren.uploadAttachment(client, projectId, rfiId, file, { caption });

export async function countRfiAttachments(client: Client, projectId: string): Promise<Map<string, number>> {
  if (!client) return new Map();
  const rows = await readAllPages<{ rfi_id: string }>((from, to) =>
    client.from("rfi_attachments").select("rfi_id").eq("project_id", projectId).order("id").range(from, to),
  );
  const counts = new Map<string, number>();
  for (const row of rows) counts.set(row.rfi_id, (counts.get(row.rfi_id) ?? 0) + 1);
  return counts;
}

/** Converts an answered, pinned RFI into an issue at its pin; a second call gets the same issue. */
export async function createIssueFromRfi(
  client: Client,
  input: { rfi: string; title: string; desc: string | null; priority: string },
): Promise<{ id: string; number: number }> {
  const issue = await callProcedure<{ id: string; number: number }>(client, "create_issue_from_rfi", {
    p_rfi: input.rfi,
    p_title: input.title,
    p_desc: input.desc,
    p_priority: input.priority,
    p_assignee: null,
    p_due: null,
  });
  return { id: issue.id, number: issue.number };
}

/** What the RFI drawer's shared sections write through. */
export const rfiFamily = {
  children: rfiChildren,
  setStatus: setRfiStatus,
  setBall: setRfiBall,
  upload: uploadRfiAttachment,
  remove: deleteRfi,
};
