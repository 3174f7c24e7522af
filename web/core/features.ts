// Optional project modules switched on per organisation or per member by the operators.
// The backend decides; a feature counts as off unless it plainly answers true.
import type { SupabaseClient } from "@supabase/supabase-js";
import { answersTrue } from "./backend/answers";
import { supabase } from "./backend/client";

export const KNOWN_FEATURES = ["field_survey"] as const;
export type ProjectFeature = (typeof KNOWN_FEATURES)[number];

export function projectHasFeature(projectId: string, feature: ProjectFeature, client: SupabaseClient | null = supabase): Promise<boolean> {
  return answersTrue(client, "project_has_feature", { p_project: projectId, p_feature: feature });
}
