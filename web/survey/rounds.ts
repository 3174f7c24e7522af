// Survey rounds with their sheets and entry counts. Reads give empty answers without a
// backend or on error; writes throw.
import type { SupabaseClient } from "@supabase/supabase-js";
import { fail } from "../core/backend/answers";
import { readAllPages } from "../core/backend/pages";
import { diagWarn } from "../core/diag/log";
import { formatLocalDate } from "../core/local-date";
import { createInspectionLog, listInspectionLogs } from "../reports/forms/service";
import { EXTERIOR_SURVEY_TYPE } from "../reports/forms/surveyAreas";
import type { InspectionLog } from "../reports/forms/types";

export type Client = SupabaseClient | null;
export const UNCONFIGURED = "supabase unconfigured";

export interface SurveyRound {
  id: string;
  project_id: string;
  name: string;
  started_on: string;
  created_at: string;
}

export type RoundKey = string | null;
export interface RoundOption {
  key: RoundKey;
  name: string | null;
}

const need = (client: Client): SupabaseClient => {
  if (!client) throw new Error(UNCONFIGURED);
  return client;
};

export const isExteriorSurveyLog = (log: Pick<InspectionLog, "inspection_type">) =>
  log.inspection_type === null || log.inspection_type === EXTERIOR_SURVEY_TYPE;
export const entriesOf = (log: Pick<InspectionLog, "body">): unknown[] => (Array.isArray(log.body?.entries) ? log.body.entries : []);

const fetchRounds = (client: SupabaseClient, projectId: string) =>
  readAllPages<SurveyRound>((from, to) =>
    client.from("field_surveys").select("id, project_id, name, started_on, created_at").eq("project_id", projectId).order("created_at").order("id").range(from, to),
  );

export async function listSurveyRounds(client: Client, projectId: string): Promise<SurveyRound[]> {
  if (!client) return [];
  try {
    return await fetchRounds(client, projectId);
  } catch {
    return [];
  }
}

const roundsKey = (projectId: string) => `nv.surveyRounds.v1:${projectId}`;
const isRound = (r: unknown): r is SurveyRound => !!r && typeof (r as SurveyRound).id === "string" && typeof (r as SurveyRound).name === "string";

/**
 * The rounds as last read, kept on the device so that offline the survey opens the same round
 * as online; `read` says whether the server answered now.
 */
export async function readSurveyRounds(client: Client, projectId: string): Promise<{ rounds: SurveyRound[]; read: boolean }> {
  if (client) {
    try {
      const rounds = await fetchRounds(client, projectId);
      try {
        localStorage.setItem(roundsKey(projectId), JSON.stringify(rounds));
      } catch (error) {
        diagWarn("survey", "측정 회차 목록을 기기에 받아 두지 못함", { reason: String(error) });
      }
      return { rounds, read: true };
    } catch (error) {
      diagWarn("survey", "측정 회차 목록을 못 읽음 — 기억한 회차로 연다", { reason: String(error) });
    }
  }
  try {
    const kept = JSON.parse(localStorage.getItem(roundsKey(projectId)) ?? "[]") as unknown;
    return { rounds: Array.isArray(kept) ? kept.filter(isRound) : [], read: false };
  } catch {
    return { rounds: [], read: false };
  }
}

export async function createSurveyRound(client: Client, projectId: string, name: string, today = formatLocalDate()): Promise<SurveyRound> {
  const { data, error } = await need(client)
    .from("field_surveys")
    .insert({ project_id: projectId, name: name.trim(), started_on: today })
    .select("id, project_id, name, started_on, created_at")
    .single();
  fail(error);
  return data as SurveyRound;
}

export function defaultRoundName(roundCount: number, legacyPresent: boolean): string {
  return `측정 ${roundCount + 1 + (legacyPresent ? 1 : 0)}`;
}

export function surveyRoundOptions(rounds: readonly Pick<SurveyRound, "id" | "name">[], includeLegacy: boolean): RoundOption[] {
  const legacy: RoundOption[] = includeLegacy || rounds.length === 0 ? [{ key: null, name: null }] : [];
  return [...legacy, ...rounds.map((r) => ({ key: r.id, name: r.name }))];
}

/** Undefined remembered means nothing was chosen yet. */
export function pickSurveyRound(options: readonly RoundOption[], remembered: RoundKey | undefined): RoundKey {
  if (remembered !== undefined && options.some((o) => o.key === remembered)) return remembered;
  return options.length ? options[options.length - 1]!.key : null;
}

const memoryKey = (projectId: string) => `nv.fieldSurveyRound.v1:${projectId}`;

export function loadRememberedSurveyRound(projectId: string): RoundKey | undefined {
  try {
    const value = localStorage.getItem(memoryKey(projectId));
    if (value === null || value === "") return undefined;
    return value === "-" ? null : value;
  } catch {
    return undefined;
  }
}

export function rememberSurveyRound(projectId: string, round: RoundKey): void {
  try {
    localStorage.setItem(memoryKey(projectId), round ?? "-");
  } catch (error) {
    diagWarn("survey", "고른 측정 회차를 기기에 기억하지 못함", { reason: String(error) });
  }
}

interface Filterable<Q> {
  eq(column: string, value: string): Q;
  is(column: string, value: null): Q;
}
export function scopeToSurveyRound<Q extends Filterable<Q>>(query: Q, round: RoundKey): Q {
  return round ? query.eq("survey_id", round) : query.is("survey_id", null);
}

export async function surveyLogs(client: SupabaseClient, projectId: string): Promise<InspectionLog[]> {
  return (await listInspectionLogs(client, projectId)).filter(isExteriorSurveyLog);
}

export async function hasUnassignedSurveyLogs(client: Client, projectId: string): Promise<boolean> {
  if (!client) return false;
  try {
    return (await surveyLogs(client, projectId)).some((log) => log.survey_id === null && entriesOf(log).length > 0);
  } catch {
    return true;
  }
}

export interface SurveySheetLinks {
  bySurvey: Map<string, Set<string>>;
  uploaded: Set<string>;
}

export async function loadSurveySheetLinks(client: Client, projectId: string): Promise<SurveySheetLinks> {
  const links: SurveySheetLinks = { bySurvey: new Map(), uploaded: new Set() };
  if (!client) return links;
  try {
    const rows = await readAllPages<{ survey_id: string; sheet_id: string; origin: string }>((from, to) =>
      client.from("field_survey_sheets").select("survey_id, sheet_id, origin").eq("project_id", projectId).order("survey_id").order("sheet_id").range(from, to),
    );
    for (const row of rows) {
      const set = links.bySurvey.get(row.survey_id) ?? new Set<string>();
      set.add(row.sheet_id);
      links.bySurvey.set(row.survey_id, set);
      if ((row.origin ?? "upload") === "upload") links.uploaded.add(row.sheet_id);
    }
  } catch {
    return { bySurvey: new Map(), uploaded: new Set() };
  }
  return links;
}

export async function linkSheetsToSurveyRound(
  client: Client,
  projectId: string,
  round: RoundKey,
  sheetIds: readonly string[],
  origin: "upload" | "copy" = "upload",
): Promise<void> {
  const ids = [...new Set(sheetIds)];
  if (!round || ids.length === 0) return;
  const { error } = await need(client)
    .from("field_survey_sheets")
    .upsert(
      ids.map((sheet_id) => ({ survey_id: round, sheet_id, project_id: projectId, origin })),
      { onConflict: "survey_id,sheet_id", ignoreDuplicates: true },
    );
  fail(error);
}

export function sheetsOfSurveyRound<S extends { id: string }>(sheets: readonly S[], round: RoundKey, links: SurveySheetLinks): S[] {
  if (round) {
    const linked = links.bySurvey.get(round) ?? new Set<string>();
    return sheets.filter((s) => linked.has(s.id));
  }
  return sheets.filter((s) => !links.uploaded.has(s.id));
}

export async function countSurveyEntriesByRound(client: Client, projectId: string): Promise<Map<RoundKey, number>> {
  const counts = new Map<RoundKey, number>();
  if (!client) return counts;
  try {
    for (const log of await surveyLogs(client, projectId)) counts.set(log.survey_id, (counts.get(log.survey_id) ?? 0) + entriesOf(log).length);
  } catch {
    return new Map();
  }
  return counts;
}

export interface SurveyEntryCounts {
  bySheet: Map<string, number>;
  byArea: Map<string, number>;
  unpinnedByArea: Map<string, number>;
  total: number;
}
export const EMPTY_SURVEY_COUNTS: SurveyEntryCounts = Object.freeze({ bySheet: new Map(), byArea: new Map(), unpinnedByArea: new Map(), total: 0 });

const bump = (map: Map<string, number>, key: string) => map.set(key, (map.get(key) ?? 0) + 1);

export async function loadSurveyEntryCounts(client: Client, projectId: string, round?: RoundKey): Promise<SurveyEntryCounts> {
  if (!client) return EMPTY_SURVEY_COUNTS;
  try {
    const counts: SurveyEntryCounts = { bySheet: new Map(), byArea: new Map(), unpinnedByArea: new Map(), total: 0 };
    for (const log of await surveyLogs(client, projectId)) {
      if (round !== undefined && log.survey_id !== round) continue;
      const area = log.area ?? "";
      for (const raw of entriesOf(log)) {
        counts.total += 1;
        bump(counts.byArea, area);
        const sheetId = (raw as { sheetId?: unknown } | null)?.sheetId;
        if (typeof sheetId === "string" && sheetId) bump(counts.bySheet, sheetId);
        else bump(counts.unpinnedByArea, area);
      }
    }
    return counts;
  } catch {
    return EMPTY_SURVEY_COUNTS;
  }
}

/** A sheet's unpinned entries: those of areas named after one of its floors. */
export function unpinnedForFloors(counts: SurveyEntryCounts, floorNames: readonly string[]): number {
  let total = 0;
  for (const [area, n] of counts.unpinnedByArea) if (floorNames.some((f) => area === f || area.startsWith(f + " "))) total += n;
  return total;
}

export interface RoundCopy {
  projectId: string;
  name: string;
  copyFrom?: RoundKey;
  copySheetIds?: readonly string[];
  today?: string;
}
export interface RoundCopyResult {
  survey: SurveyRound;
  copiedAreas: number;
  copiedEntries: number;
  failedAreas: number;
  copiedSheets: number;
}

export async function copySurveyRound(client: Client, copy: RoundCopy): Promise<RoundCopyResult> {
  const today = copy.today ?? formatLocalDate();
  const survey = await createSurveyRound(client, copy.projectId, copy.name, today);
  const result: RoundCopyResult = { survey, copiedAreas: 0, copiedEntries: 0, failedAreas: 0, copiedSheets: 0 };
  if (copy.copyFrom === undefined) return result;
  const sheetIds = [...new Set(copy.copySheetIds ?? [])];
  if (sheetIds.length) {
    await linkSheetsToSurveyRound(client, copy.projectId, survey.id, sheetIds, "copy");
    result.copiedSheets = sheetIds.length;
  }
  const sources = (await surveyLogs(need(client), copy.projectId))
    .filter((log) => log.survey_id === copy.copyFrom && (log.area ?? "").trim() !== "" && entriesOf(log).length > 0)
    .sort((a, b) => a.created_at.localeCompare(b.created_at));
  const seen = new Set<string>();
  for (const log of sources) {
    if (seen.has(log.area!)) continue;
    seen.add(log.area!);
    const entries = entriesOf(log).map((raw) => {
      const e = raw as Record<string, unknown>;
      const pin = e.pin as Record<string, unknown> | undefined;
      return {
        no: e.no,
        uid: crypto.randomUUID(),
        values: e.values ?? {},
        ...(typeof e.sheetId === "string" ? { sheetId: e.sheetId } : {}),
        ...(pin ? { pin: { ...pin } } : {}),
      };
    });
    try {
      await createInspectionLog(client, copy.projectId, {
        inspection_date: today,
        inspection_type: EXTERIOR_SURVEY_TYPE,
        area: log.area,
        body: { ...(log.body.setKey ? { setKey: log.body.setKey } : {}), entries },
        survey_id: survey.id,
      });
      result.copiedAreas += 1;
      result.copiedEntries += entries.length;
    } catch {
      result.failedAreas += 1;
    }
  }
  return result;
}
