// Guest links on the owner side: issuing, listing and revoking, and the state a link is in.
import { fail } from "../../core/backend/answers";
import { requireClient } from "../../core/backend/client";
import { settings } from "../../core/config";
import { readAllPages } from "../../core/backend/pages";
import type { Client } from "../records/records";

export type ExternalTargetKind = "rfi" | "submittal" | "issue" | "rfq";
export type ExternalScope = "respond" | "view" | "quote";

export interface ExternalToken {
  readonly id: string;
  readonly target_kind: string;
  readonly target_id: string;
  readonly project_id: string;
  readonly scope: string;
  readonly email: string | null;
  readonly created_by: string | null;
  readonly expires_at: string;
  readonly used_at: string | null;
  readonly responded_at: string | null;
  readonly revoked_at: string | null;
  readonly created_at: string;
}

const TOKEN_COLUMNS =
  "id, target_kind, target_id, project_id, scope, email, created_by, expires_at, used_at, responded_at, revoked_at, created_at";

export const LINK_DAYS = [7, 30, 90] as const;
export const DEFAULT_TTL_HOURS = 168;

export interface ExternalTokenRequest {
  readonly targetId: string;
  readonly scope: ExternalScope;
  readonly email?: string | null;
  readonly ttlHours?: number;
}

export async function createExternalToken(
  client: Client,
  kind: ExternalTargetKind,
  request: ExternalTokenRequest,
): Promise<{ token: string }> {
  const email = request.email?.trim();
  const { data, error } = await requireClient(client).rpc("create_external_token", {
    p_target_kind: kind,
    p_target_id: request.targetId,
    p_scope: request.scope,
    p_email: email ? email : null,
    p_ttl_hours: request.ttlHours ?? DEFAULT_TTL_HOURS,
  });
  fail(error);
  return { token: (data as { token: string }).token };
}

export const createRfiExternalToken = (client: Client, request: ExternalTokenRequest) =>
  createExternalToken(client, "rfi", request);
export const createSubmittalExternalToken = (client: Client, request: ExternalTokenRequest) =>
  createExternalToken(client, "submittal", request);
export const createIssueExternalToken = (client: Client, request: ExternalTokenRequest) =>
  createExternalToken(client, "issue", request);

export async function revokeExternalToken(client: Client, id: string): Promise<void> {
  if (!client) return;
  const { error } = await client.rpc("revoke_external_token", { p_id: id });
  fail(error);
}

export async function listExternalTokens(client: Client, kind: ExternalTargetKind, targetId: string): Promise<ExternalToken[]> {
  if (!client) return [];
  return readAllPages<ExternalToken>((from, to) =>
    client
      .from("external_tokens")
      .select(TOKEN_COLUMNS)
      .eq("target_kind", kind)
      .eq("target_id", targetId)
      .order("created_at", { ascending: false })
      .order("id")
      .range(from, to),
  );
}

export const listRfiExternalTokens = (client: Client, id: string) => listExternalTokens(client, "rfi", id);
export const listSubmittalExternalTokens = (client: Client, id: string) => listExternalTokens(client, "submittal", id);
export const listIssueExternalTokens = (client: Client, id: string) => listExternalTokens(client, "issue", id);

/** Links handed to outsiders are built from the product's web origin, never the page's. */
export function externalLinkUrl(token: string, origin: string = settings.webOrigin): string {
  return `${origin}/external/${token}`;
}

export type ExternalLinkStatus = "revoked" | "expired" | "responded" | "viewed" | "active";

export function externalLinkStatus(
  link: Pick<ExternalToken, "revoked_at" | "expires_at" | "responded_at" | "used_at">,
  now: Date = new Date(),
): ExternalLinkStatus {
  if (link.revoked_at) return "revoked";
  if (new Date(link.expires_at).getTime() <= now.getTime()) return "expired";
  if (link.responded_at) return "responded";
  if (link.used_at) return "viewed";
  return "active";
}
