// Opening an area of the survey: the stored draft (with any journal a closed page left), and,
// apart from it, the server's log of the area merged in and the areas other logs name. The
// two are apart so that the draft shows at once and the server is read whenever it is reachable.
import type { SupabaseClient } from "@supabase/supabase-js";
import { readDraftEntries, replaySurveyJournals } from "./drafts";
import type { SurveyEntry, SurveyFieldDef } from "../model";
import { readAreaLogs, type PushTarget } from "./push";
import { isExteriorSurveyLog } from "../rounds";
import type { SurveyDraft, SurveyStore } from "./offlineStore";
import { mergeServerEntries } from "./sync";

export async function loadAreaDraft(
  store: SurveyStore,
  key: string,
  defs: readonly SurveyFieldDef[],
  idOf: (no: string) => string,
  locks?: unknown,
): Promise<{ draft: SurveyDraft | null; list: SurveyEntry[] }> {
  await replaySurveyJournals(store, key, undefined, locks);
  const draft = await store.load(key);
  return { draft, list: readDraftEntries(draft, defs, idOf) };
}

export interface ServerArea {
  list: SurveyEntry[];
  /** Entries the server holds. */
  known: Set<string>;
  /** The stored form the server holds of each of them. */
  confirmed: Map<string, string>;
  /** Only submitted logs: the area takes no more entries. */
  locked: boolean;
  /** The survey areas the project's logs name. */
  serverAreas: string[];
}

/** The area's round log merged into `list`; null when the server could not be read. */
export async function readServerArea(client: SupabaseClient, target: PushTarget, list: readonly SurveyEntry[], defs: readonly SurveyFieldDef[]): Promise<ServerArea | null> {
  try {
    const logs = (await readAreaLogs(client, target)).filter(isExteriorSurveyLog);
    const log = logs.find((l) => l.status === "draft");
    const opened: ServerArea = { list: [...list], known: new Set(), confirmed: new Map(), locked: !log && logs.length > 0, serverAreas: [] };
    if (log && Array.isArray(log.body?.entries) && log.body.entries.length) {
      const merged = mergeServerEntries(list, log.body.entries, { projectId: target.projectId, sheetId: target.sheetId, area: target.area, defs });
      Object.assign(opened, { list: merged.entries, known: merged.known, confirmed: merged.confirmed });
    }
    const { data, error } = await client.from("inspection_logs").select("area, inspection_type").eq("project_id", target.projectId).not("area", "is", null).limit(1000);
    if (error) return null;
    const rows = (data ?? []) as { area: string; inspection_type: string | null }[];
    opened.serverAreas = [...new Set(rows.filter(isExteriorSurveyLog).map((r) => r.area).filter((a) => a.trim()))];
    return opened;
  } catch {
    return null;
  }
}
