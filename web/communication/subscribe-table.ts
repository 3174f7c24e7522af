// One live table subscription: the session's token first, then the channel; the returned
// function also stops a channel that has not opened yet.
import type { RealtimePostgresChangesPayload, SupabaseClient } from "@supabase/supabase-js";
import { setRealtimeAuthFromSession } from "../markups/collab/realtimeAuth";

export interface TableListen {
  channel: string;
  event: "INSERT" | "*";
  table: string;
  filter?: string;
}

export function subscribeTable<Row extends Record<string, unknown>>(
  client: SupabaseClient | null,
  listen: TableListen,
  onChange: (change: RealtimePostgresChangesPayload<Row>) => void,
): () => void {
  if (!client) return () => undefined;
  let stopped = false;
  let channel: ReturnType<SupabaseClient["channel"]> | null = null;
  void setRealtimeAuthFromSession(client)
    .catch(() => undefined)
    .then(() => {
      if (stopped) return;
      const filter = listen.filter ? { filter: listen.filter } : {};
      channel = client
        .channel(listen.channel)
        .on(
          "postgres_changes" as never,
          { event: listen.event, schema: "public", table: listen.table, ...filter },
          (change: RealtimePostgresChangesPayload<Row>) => onChange(change),
        )
        .subscribe();
    });
  return () => {
    stopped = true;
    if (channel) void client.removeChannel(channel);
    channel = null;
  };
}
