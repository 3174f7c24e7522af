// Private channels are authorised by the signed-in user's token: it is set before any channel
// subscribes and follows every refresh.
import type { SupabaseClient } from "@supabase/supabase-js";
import { supabase } from "../../core/backend/client";

export async function setRealtimeAuthFromSession(client: SupabaseClient | null = supabase): Promise<void> {
  if (!client) return;
  const { data } = await client.auth.getSession();
  const token = data.session?.access_token;
  if (token) await client.realtime.setAuth(token);
}

export function followRealtimeAuth(client: SupabaseClient | null = supabase): () => void {
  if (!client) return () => undefined;
  const { data } = client.auth.onAuthStateChange((event, session) => {
    if ((event === "TOKEN_REFRESHED" || event === "SIGNED_IN") && session?.access_token) {
      void client.realtime.setAuth(session.access_token);
    }
  });
  return () => data.subscription.unsubscribe();
}
