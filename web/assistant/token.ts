// The signed-in user's access token, read from the backend client's session at each call.
import type { SupabaseClient } from "@supabase/supabase-js";
import { supabase } from "../core/backend/client";
import type { TokenSource } from "./proxy";

export function sessionTokenSource(client: SupabaseClient | null = supabase): TokenSource {
  return async () => {
    if (!client) return null;
    const { data } = await client.auth.getSession();
    return data.session?.access_token ?? null;
  };
}
