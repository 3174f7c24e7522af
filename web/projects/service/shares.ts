// Read-only share links of a drawing: issued and revoked by owners and editors, opened by
// anyone holding the token through the "share-sheet" function.
import type { SupabaseClient } from "@supabase/supabase-js";
import { fail } from "../../core/backend/answers";
import { requireClient } from "../../core/backend/client";
import { settings } from "../../core/config";
import { builtInBackend, openGuestDrawing, type GuestBackend, type GuestDrawing } from "./guest-drawing";

export const SHARE_TTL_HOURS = 168;
export const SHARED_FILE_FAILED = "도면을 불러오지 못했습니다";

export interface ShareLink {
  id: string;
  target_sheet_id: string;
  expires_at: string;
  revoked_at: string | null;
  created_at: string;
}

export async function createSheetShareToken(client: SupabaseClient | null, sheetId: string, ttlHours = SHARE_TTL_HOURS): Promise<{ token: string }> {
  const { data, error } = await requireClient(client).rpc("create_sheet_share_token", { p_sheet_id: sheetId, p_ttl_hours: ttlHours });
  fail(error);
  return { token: (data as { token: string }).token };
}

export async function revokeSheetShareToken(client: SupabaseClient | null, linkId: string): Promise<void> {
  fail((await requireClient(client).rpc("revoke_sheet_share_token", { p_id: linkId })).error);
}

export async function listSheetShareLinks(client: SupabaseClient | null, sheetId: string): Promise<ShareLink[]> {
  if (!client) return [];
  const { data, error } = await client
    .from("share_links")
    .select("id, target_sheet_id, expires_at, revoked_at, created_at")
    .eq("target_sheet_id", sheetId)
    .order("created_at", { ascending: false });
  fail(error);
  return (data ?? []) as ShareLink[];
}

export function isActiveShareLink(link: ShareLink, now: Date = new Date()): boolean {
  return link.revoked_at === null && Date.parse(link.expires_at) > now.getTime();
}

export function shareLinkUrl(token: string, webOrigin: string = settings.webOrigin): string {
  return `${webOrigin}/share/${token}`;
}

export async function fetchSharedSheet(token: string, backend: GuestBackend = builtInBackend()): Promise<GuestDrawing> {
  return openGuestDrawing(backend, "share-sheet", { token }, () => new Error(SHARED_FILE_FAILED));
}
