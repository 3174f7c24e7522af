// The project's field-survey switch as the backend last answered it, kept on the device: the
// survey is the phone's offline work, and offline the backend cannot be asked.
import type { SupabaseClient } from "@supabase/supabase-js";
import { supabase } from "../core/backend/client";

const switchKey = (projectId: string) => `nv.surveyFeature.v1:${projectId}`;

function kept(projectId: string): boolean {
  try {
    return localStorage.getItem(switchKey(projectId)) === "1";
  } catch {
    return false;
  }
}

/** The backend's answer when it gives one; the kept answer when it cannot be asked. */
export async function surveyFeatureOn(projectId: string, online: boolean, client: SupabaseClient | null = supabase): Promise<boolean> {
  if (!online || !client) return kept(projectId);
  try {
    const { data, error } = await client.rpc("project_has_feature", { p_project: projectId, p_feature: "field_survey" });
    if (error) return kept(projectId);
    const on = data === true;
    try {
      localStorage.setItem(switchKey(projectId), on ? "1" : "0");
    } catch {
      // Only the offline answer suffers.
    }
    return on;
  } catch {
    return kept(projectId);
  }
}
