// The enrichment with the real engines, which load only when it runs: after an upload, and
// when a reviewer runs it again.
import type { SupabaseClient } from "@supabase/supabase-js";

export async function enrichWithEngines(client: SupabaseClient | null, sheetId: string): Promise<void> {
  const [{ runChangeEnrichment }, { defaultEnrichmentDeps }] = await Promise.all([import("./enrichment"), import("./enrichment-deps")]);
  await runChangeEnrichment(client, sheetId, defaultEnrichmentDeps);
}
