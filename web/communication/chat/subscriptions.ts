// Live chat rows; every channel name carries a random suffix so panels and tabs never share one.
import type { SupabaseClient } from "@supabase/supabase-js";
import { supabase } from "../../core/backend/client";
import { randomSuffix } from "../random-suffix";
import { subscribeTable } from "../subscribe-table";
import type { ChatMessage } from "./service";

type Row = Record<string, unknown>;

export function subscribeProjectMessages(
  projectId: string,
  onRow: (row: ChatMessage) => void,
  client: SupabaseClient | null = supabase,
): () => void {
  return subscribeTable<Row>(
    client,
    { channel: `chat:project:${projectId}:${randomSuffix(7)}`, event: "INSERT", table: "messages", filter: `project_id=eq.${projectId}` },
    (change) => {
      if (change.eventType === "INSERT") onRow(change.new as unknown as ChatMessage);
    },
  );
}

function channelListener(prefix: string, table: string) {
  return (channelId: string, onChange: () => void, client: SupabaseClient | null = supabase): (() => void) =>
    subscribeTable<Row>(
      client,
      { channel: `${prefix}${channelId}:${randomSuffix(7)}`, event: "*", table, filter: `channel_id=eq.${channelId}` },
      () => onChange(),
    );
}

export const subscribeChannelMessages = channelListener("chat:messages:", "messages");
export const subscribeReactions = channelListener("chat:reactions:", "message_reactions");
export const subscribePinDrafts = channelListener("chat:pindrafts:", "chat_pin_drafts");
