// The entries of one sheet and round across its areas, for the list dialog: the device's
// drafts, and when online the round's logs, each entry once with whether it is on the server.
import type { SupabaseClient } from "@supabase/supabase-js";
import { readDraftEntries } from "./drafts";
import { derivedEntryId, parseEntry, splitMulti, type SurveyEntry, type SurveyFieldDef } from "../model";
import { serverEntryId } from "./push";
import { entriesOf, surveyLogs, type RoundKey } from "../rounds";
import type { SurveyStore } from "./offlineStore";

export interface ListedArea {
  area: string;
  entries: SurveyEntry[];
}
export interface SheetEntryList {
  areas: ListedArea[];
  onServer: Set<string>;
}

export interface ListScope {
  projectId: string;
  sheetId: string;
  round: RoundKey;
  defs: readonly SurveyFieldDef[];
  /** The area on screen, whose entries may be newer than its stored draft. */
  shown: { area: string; entries: readonly SurveyEntry[] };
}

export async function loadSheetEntryList(client: SupabaseClient | null, store: SurveyStore, scope: ListScope): Promise<SheetEntryList> {
  const { projectId, sheetId, round, defs } = scope;
  const byArea = new Map<string, SurveyEntry[]>();
  for (const { draft } of await store.listAll()) {
    if (draft.projectId !== projectId || draft.sheetId !== sheetId || (draft.surveyId ?? null) !== round) continue;
    byArea.set(draft.area, readDraftEntries(draft, defs, (no) => derivedEntryId(projectId, sheetId, draft.area, no)));
  }
  byArea.set(scope.shown.area, [...scope.shown.entries]);
  const onServer = new Set<string>();
  if (client) {
    for (const log of await surveyLogs(client, projectId)) {
      if ((log.survey_id ?? null) !== round || !log.area?.trim()) continue;
      const area = log.area;
      const local = byArea.get(area) ?? [];
      const ids = new Set(local.map((e) => e.uid));
      const target = { projectId, sheetId, area };
      for (const raw of entriesOf(log)) {
        const sheet = (raw as { sheetId?: unknown } | null)?.sheetId;
        if (typeof sheet === "string" && sheet !== sheetId) continue;
        const id = serverEntryId(target, raw);
        onServer.add(id);
        if (ids.has(id)) continue;
        const entry = parseEntry(raw, defs, () => id);
        if (entry) local.push({ ...entry, uid: id });
        ids.add(id);
      }
      byArea.set(area, local);
    }
  }
  return { areas: [...byArea].map(([area, entries]) => ({ area, entries })), onServer };
}

export type ListFilter = "notUploaded" | "noPhoto" | "noPin" | { type: string };

/** Numbers in numeric order when both are numbers, else as text. */
export function compareNumbers(a: string, b: string): number {
  const [x, y] = [Number(a), Number(b)];
  if (a.trim() !== "" && b.trim() !== "" && Number.isFinite(x) && Number.isFinite(y)) return x - y;
  return a.localeCompare(b);
}

export function matchesFilters(entry: SurveyEntry, filters: readonly ListFilter[], onServer: ReadonlySet<string>): boolean {
  return filters.every((f) =>
    f === "notUploaded" ? !onServer.has(entry.uid) : f === "noPhoto" ? entry.photos.length === 0 : f === "noPin" ? !entry.pin : splitMulti(entry.values.defect_type).includes(f.type),
  );
}
