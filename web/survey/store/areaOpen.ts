// Opening an area of the survey: the stored draft (with any journal a closed page left), then,
// when online, the server's log of the area merged in and the areas other logs name.
import type { SupabaseClient } from "@supabase/supabase-js";
import { readDraftEntries, replaySurveyJournals } from "./drafts";
import type { SurveyEntry, SurveyFieldDef } from "../model";
import { readAreaLogs, type PushTarget } from "./push";
import { isExteriorSurveyLog } from "../rounds";
import { draftKey, type SurveyDraft, type SurveyStore } from "./offlineStore";
import { mergeServerEntries } from "./sync";

export interface OpenedArea {
  draft: SurveyDraft | null;
  list: SurveyEntry[];
  /** Entries the server holds. */
  known: Set<string>;
  /** Whether the server was read. */
  seen: boolean;
  /** Only submitted logs: the area takes no more entries. */
  locked: boolean;
  /** The survey areas the project's logs name; null when not read. */
  serverAreas: string[] | null;
}

/** `client` is null offline. */
export async function openSurveyArea(
  store: SurveyStore,
  client: SupabaseClient | null,
  target: PushTarget,
  defs: readonly SurveyFieldDef[],
  idOf: (no: string) => string,
): Promise<OpenedArea> {
  const key = draftKey(target.projectId, target.sheetId, target.area, target.round);
  await replaySurveyJournals(store, key);
  const draft = await store.load(key);
  const opened: OpenedArea = { draft, list: readDraftEntries(draft, defs, idOf), known: new Set(), seen: false, locked: false, serverAreas: null };
  if (!client) return opened;
  try {
    const logs = (await readAreaLogs(client, target)).filter(isExteriorSurveyLog);
    const log = logs.find((l) => l.status === "draft");
    opened.locked = !log && logs.length > 0;
    if (log && Array.isArray(log.body?.entries) && log.body.entries.length) {
      const merged = mergeServerEntries(opened.list, log.body.entries, { projectId: target.projectId, sheetId: target.sheetId, area: target.area, defs });
      opened.list = merged.entries;
      opened.known = merged.known;
    }
    opened.seen = true;
    const { data } = await client.from("inspection_logs").select("area, inspection_type").eq("project_id", target.projectId).not("area", "is", null).limit(1000);
    const rows = (data ?? []) as { area: string; inspection_type: string | null }[];
    opened.serverAreas = [...new Set(rows.filter(isExteriorSurveyLog).map((r) => r.area).filter((a) => a.trim()))];
  } catch {
    opened.seen = false;
  }
  return opened;
}
