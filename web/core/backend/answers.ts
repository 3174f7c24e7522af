// Backend answers into thrown errors carrying the backend's message.
import type { SupabaseClient } from "@supabase/supabase-js";
import { backendFailure } from "../diag/api-error";

export function fail(error: { message: string; code?: string } | null | undefined): void {
  if (error) throw backendFailure(error);
}

/** Whether a yes-or-no procedure plainly answers true; no client, an error or a throw is no. */
export async function answersTrue(client: SupabaseClient | null, procedure: string, args?: Record<string, unknown>): Promise<boolean> {
  if (!client) return false;
  try {
    const { data, error } = await client.rpc(procedure, args);
    return !error && data === true;
  } catch {
    return false;
  }
}
