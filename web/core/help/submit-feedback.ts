// Customer feedback to the backend. The server decides who reported it and checks the
// type, the lengths and the project link; the dialog only trims.
import type { SupabaseClient } from "@supabase/supabase-js";
import { supabase } from "../backend/client";
import { AUTH_NOT_CONFIGURED } from "../identity/auth-service";

export type FeedbackType = "feature" | "bug" | "other";

export interface FeedbackResult {
  id: string | null;
  error: string | null;
}

export async function submitFeedback(
  type: FeedbackType,
  title: string,
  body: string,
  projectId?: string | null,
  client: SupabaseClient | null = supabase,
): Promise<FeedbackResult> {
  if (!client) return { id: null, error: AUTH_NOT_CONFIGURED };
  try {
    const { data, error } = await client.rpc("submit_voc", {
      p_type: type,
      p_title: title,
      p_body: body,
      p_project_id: projectId ?? null,
    });
    if (error) return { id: null, error: error.message };
    return { id: typeof data === "string" ? data : null, error: null };
  } catch (failure) {
    return { id: null, error: failure instanceof Error ? failure.message : "" };
  }
}
