// Project members and invitations.
import type { SupabaseClient } from "@supabase/supabase-js";
import { fail } from "../../core/backend/answers";
import { requireClient } from "../../core/backend/client";
import { ApiError } from "../../core/diag/api-error";
import type { InvitationRow, PendingInvitation } from "./types";

const INVITATION_COLUMNS = "id, project_id, email, token, role, status, expires_at";

/** The row carries the invitation code this once; the mail is best effort. */
export async function createInvitation(client: SupabaseClient | null, projectId: string, email: string, role: string): Promise<InvitationRow> {
  const c = requireClient(client);
  const { data, error } = await c
    .from("invitations")
    .insert({ project_id: projectId, email: email.trim().toLowerCase(), role })
    .select(INVITATION_COLUMNS)
    .single();
  fail(error);
  const row = data as InvitationRow;
  try {
    await c.functions.invoke("send-invite-email", { body: { invitationId: row.id } });
  } catch {
    // The manager can still copy the link.
  }
  return row;
}

/** A fresh code for a pending invitation, for a manager's copy link. */
export async function issueInvitationLink(client: SupabaseClient | null, invitationId: string): Promise<string> {
  const { data, error } = await requireClient(client).rpc("issue_invitation_link", { p_invitation: invitationId });
  fail(error);
  return data as string;
}

/** Redeems an invitation code; the project id. */
export async function acceptInvitation(client: SupabaseClient | null, token: string): Promise<string> {
  const { data, error } = await requireClient(client).rpc("accept_invitation", { p_token: token.trim() });
  fail(error);
  return data as string;
}

/** Accepts one of my own pending invitations (the invitee's banner); the project id. */
export async function acceptInvitationById(client: SupabaseClient | null, invitationId: string): Promise<string> {
  const { data, error } = await requireClient(client).rpc("accept_invitation", { p_invitation: invitationId });
  fail(error);
  return data as string;
}

export async function revokeInvitation(client: SupabaseClient | null, invitationId: string): Promise<void> {
  const { error } = await requireClient(client).from("invitations").update({ status: "revoked" }).eq("id", invitationId);
  fail(error);
}

export async function listMyPendingInvitations(client: SupabaseClient | null): Promise<PendingInvitation[]> {
  const { data, error } = await requireClient(client).rpc("my_pending_invitations");
  fail(error);
  return (data ?? []) as PendingInvitation[];
}

export async function setMemberRole(client: SupabaseClient | null, projectId: string, userId: string, role: string): Promise<void> {
  const { error } = await requireClient(client).from("project_members").update({ role }).eq("project_id", projectId).eq("user_id", userId);
  fail(error);
}

export async function removeMember(client: SupabaseClient | null, projectId: string, userId: string): Promise<void> {
  const { error } = await requireClient(client).from("project_members").delete().eq("project_id", projectId).eq("user_id", userId);
  fail(error);
}

export async function leaveProject(client: SupabaseClient | null, projectId: string): Promise<void> {
  const c = requireClient(client);
  const { data: session } = await c.auth.getSession();
  const uid = session.session?.user.id;
  if (!uid) throw new ApiError("authRequired");
  await removeMember(c, projectId, uid);
}

export async function transferProjectOwnership(client: SupabaseClient | null, projectId: string, newOwnerId: string): Promise<void> {
  const { error } = await requireClient(client).rpc("transfer_project_ownership", { p_project: projectId, p_new_owner: newOwnerId });
  fail(error);
}
