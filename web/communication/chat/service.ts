// The chat's backend calls; each raises the backend's message, and "Supabase not configured"
// without a backend.
import type { SupabaseClient } from "@supabase/supabase-js";
import { requireClient, supabase } from "../../core/backend/client";
import { rowsOrThrow } from "../backend-call";

export interface Channel {
  id: string;
  project_id: string;
  name: string;
  topic: string | null;
  kind: "public" | "private";
  is_dm: boolean;
  dm_key: string | null;
  is_default: boolean;
  archived_at: string | null;
  created_at: string;
}

export interface ChatMessage {
  id: string;
  channel_id: string;
  project_id: string;
  body: string;
  author: string | null;
  created_at: string;
  edited_at: string | null;
  deleted_at: string | null;
}

export interface DrawingRefInput {
  chain_id: string;
  sheet_id: string;
  page_index: number;
  pin_x: number;
  pin_y: number;
  label?: string | null;
  ann_id?: string | null;
}

export interface DrawingRef extends DrawingRefInput {
  id: string;
  message_id: string;
  channel_id: string;
  project_id: string;
  label: string | null;
  ann_id: string | null;
}

export interface Reaction {
  message_id: string;
  user_id: string;
  emoji: string;
}

export interface PinDraft {
  draft_id: string;
  channel_id: string;
  chain_id: string;
  sheet_id: string;
  page_index: number;
  pin_x: number;
  pin_y: number;
  ann_id: string | null;
  body: string;
  status: string;
  created_at: string;
  expires_at: string;
}

export const REACTIONS = ["👍", "❤️", "😂", "🎉", "😮", "😢", "🙏", "✅", "👀", "🔥"] as const;

const channels = (c: SupabaseClient, projectId: string) => c.from("channels").select("*").eq("project_id", projectId);

export async function listChannels(projectId: string, client: SupabaseClient | null = supabase): Promise<Channel[]> {
  const c = requireClient(client);
  return rowsOrThrow(
    await channels(c, projectId).eq("is_dm", false).is("archived_at", null).order("is_default", { ascending: false }).order("name"),
  );
}

export async function listDmChannels(projectId: string, client: SupabaseClient | null = supabase): Promise<Channel[]> {
  const c = requireClient(client);
  return rowsOrThrow(await channels(c, projectId).eq("is_dm", true).is("archived_at", null).order("created_at", { ascending: false }));
}

export async function listArchivedChannels(projectId: string, client: SupabaseClient | null = supabase): Promise<Channel[]> {
  const c = requireClient(client);
  return rowsOrThrow(await channels(c, projectId).not("archived_at", "is", null).order("name"));
}

export async function createChannel(
  projectId: string,
  name: string,
  kind: Channel["kind"] = "public",
  client: SupabaseClient | null = supabase,
): Promise<Channel> {
  const c = requireClient(client);
  return rowsOrThrow(await c.from("channels").insert({ project_id: projectId, name: name.trim(), topic: null, kind }).select().single());
}

async function setArchived(id: string, archivedAt: string | null, client: SupabaseClient | null): Promise<void> {
  rowsOrThrow(await requireClient(client).from("channels").update({ archived_at: archivedAt }).eq("id", id));
}

export const archiveChannel = (id: string, client: SupabaseClient | null = supabase) => setArchived(id, new Date().toISOString(), client);
export const unarchiveChannel = (id: string, client: SupabaseClient | null = supabase) => setArchived(id, null, client);

export async function createOrGetDm(projectId: string, peerId: string, client: SupabaseClient | null = supabase): Promise<string> {
  return rowsOrThrow(await requireClient(client).rpc("create_or_get_dm", { p_peer: peerId, p_project: projectId }));
}

export async function listChannelMemberIds(channelId: string, client: SupabaseClient | null = supabase): Promise<string[]> {
  const rows = rowsOrThrow<{ user_id: string }[]>(
    await requireClient(client).from("channel_members").select("user_id").eq("channel_id", channelId),
  );
  return rows.map((r) => r.user_id);
}

export async function listMessages(channelId: string, limit = 200, client: SupabaseClient | null = supabase): Promise<ChatMessage[]> {
  const rows = rowsOrThrow<ChatMessage[]>(
    await requireClient(client)
      .from("messages")
      .select("*")
      .eq("channel_id", channelId)
      .is("deleted_at", null)
      .order("created_at", { ascending: false })
      .limit(limit),
  );
  return rows.reverse();
}

export async function postMessage(
  channelId: string,
  projectId: string,
  body: string,
  client: SupabaseClient | null = supabase,
): Promise<ChatMessage> {
  return rowsOrThrow(
    await requireClient(client).from("messages").insert({ channel_id: channelId, project_id: projectId, body }).select().single(),
  );
}

/** One procedure posts both, so a refused location never leaves the message behind. The
 *  server derives the chain from the sheet. */
export async function postMessageWithDrawingRef(
  channelId: string,
  _projectId: string,
  body: string,
  ref: DrawingRefInput,
  client: SupabaseClient | null = supabase,
): Promise<ChatMessage> {
  return rowsOrThrow(
    await requireClient(client).rpc("post_message_with_drawing_ref", {
      p_channel: channelId,
      p_body: body,
      p_ref: { ...ref, label: ref.label ?? null, ann_id: ref.ann_id ?? null },
    }),
  );
}

export async function listDrawingRefs(channelId: string, client: SupabaseClient | null = supabase): Promise<DrawingRef[]> {
  return rowsOrThrow(
    await requireClient(client)
      .from("message_drawing_refs")
      .select("id,message_id,channel_id,project_id,chain_id,sheet_id,page_index,pin_x,pin_y,label,ann_id")
      .eq("channel_id", channelId),
  );
}

export async function markChannelRead(channelId: string, client: SupabaseClient | null = supabase): Promise<void> {
  rowsOrThrow(await requireClient(client).rpc("mark_channel_read", { p_channel: channelId }));
}

export async function loadLastReads(
  projectId: string,
  userId: string,
  client: SupabaseClient | null = supabase,
): Promise<Map<string, string | null>> {
  const rows = rowsOrThrow<{ channel_id: string; last_read_at: string | null }[]>(
    await requireClient(client)
      .from("channel_members")
      .select("channel_id,last_read_at")
      .eq("project_id", projectId)
      .eq("user_id", userId),
  );
  return new Map(rows.map((r) => [r.channel_id, r.last_read_at]));
}

export async function listRecentProjectMessages(
  projectId: string,
  limit = 400,
  client: SupabaseClient | null = supabase,
): Promise<Pick<ChatMessage, "channel_id" | "author" | "created_at">[]> {
  return rowsOrThrow(
    await requireClient(client)
      .from("messages")
      .select("channel_id,author,created_at")
      .eq("project_id", projectId)
      .is("deleted_at", null)
      .order("created_at", { ascending: false })
      .limit(limit),
  );
}

export async function listReactions(channelId: string, client: SupabaseClient | null = supabase): Promise<Reaction[]> {
  return rowsOrThrow(await requireClient(client).from("message_reactions").select("message_id,user_id,emoji").eq("channel_id", channelId));
}

export async function addReaction(
  messageId: string,
  channelId: string,
  projectId: string,
  emoji: string,
  client: SupabaseClient | null = supabase,
): Promise<void> {
  const { error } = await requireClient(client)
    .from("message_reactions")
    .insert({ message_id: messageId, channel_id: channelId, project_id: projectId, emoji });
  // A second press racing the first finds the reaction there already.
  if (error && !/duplicate key|unique/i.test(error.message)) throw new Error(error.message);
}

export async function removeReaction(
  messageId: string,
  emoji: string,
  userId: string,
  client: SupabaseClient | null = supabase,
): Promise<void> {
  rowsOrThrow(
    await requireClient(client).from("message_reactions").delete().eq("message_id", messageId).eq("emoji", emoji).eq("user_id", userId),
  );
}

export async function listPinDrafts(channelId: string, client: SupabaseClient | null = supabase): Promise<PinDraft[]> {
  return rowsOrThrow(
    await requireClient(client)
      .from("chat_pin_drafts")
      .select("draft_id,channel_id,chain_id,sheet_id,page_index,pin_x,pin_y,ann_id,body,status,created_at,expires_at")
      .eq("channel_id", channelId)
      .eq("status", "draft")
      .order("created_at"),
  );
}

export async function postPinDraft(draftId: string, client: SupabaseClient | null = supabase): Promise<unknown> {
  return rowsOrThrow(await requireClient(client).rpc("post_chat_pin_draft", { p_draft_id: draftId }));
}

export async function discardPinDraft(draftId: string, client: SupabaseClient | null = supabase): Promise<void> {
  rowsOrThrow(await requireClient(client).rpc("discard_chat_pin_draft", { p_draft_id: draftId }));
}
