// The inspection tables of a project's field sets: each set's report columns over its logs'
// entries, the rows per area and the by-type summary, read with the caller's rights.
import type { SupabaseClient } from "@supabase/supabase-js";
import { fail } from "../../core/backend/answers";
import { readAllPages } from "../../core/backend/pages";
import { scopeToSurveyRound, type RoundKey } from "../../survey/rounds";
import type { InspectionSet, InspectionTables, Point } from "./types";

export interface LogRow {
  id: string;
  area: string | null;
  body: unknown;
}

export interface FieldSetRow {
  id: string;
  org_id: string | null;
  set_key: string;
  name: string;
  group_field_key: string | null;
  sort_order: number;
}

export interface FieldDefRow {
  set_id: string;
  field_key: string;
  label: string;
  input_type: string;
  unit: string | null;
  surfaces: unknown;
  report_label: string | null;
  sort_order: number;
}

export interface LoggedEntry {
  no: string;
  annId?: string;
  sheetId?: string;
  pin?: ValidPin;
  values: Record<string, unknown>;
  note?: string;
}

export interface ValidPin {
  anchor: Point;
  balloon: Point;
  page: number;
  rotation: number;
  raw: Record<string, unknown>;
}

const FULL_AREA = "full_area";
const FULL_AREA_TEXT = "전체면적";

const isObject = (v: unknown): v is Record<string, unknown> => typeof v === "object" && v !== null && !Array.isArray(v);
export const isUnitPoint = (p: unknown): p is Point =>
  isObject(p) && typeof p.x === "number" && typeof p.y === "number" && Number.isFinite(p.x) && Number.isFinite(p.y) && p.x >= 0 && p.x <= 1 && p.y >= 0 && p.y <= 1;

export function validPin(pin: unknown): ValidPin | null {
  if (!isObject(pin) || !isUnitPoint(pin.anchor) || !isUnitPoint(pin.balloon)) return null;
  const page = typeof pin.page === "number" && Number.isInteger(pin.page) && pin.page >= 0 ? pin.page : 0;
  const rotation = [0, 90, 180, 270].includes(pin.rotation as number) ? (pin.rotation as number) : 0;
  return { anchor: pin.anchor, balloon: pin.balloon, page, rotation, raw: pin };
}

/** A log's set key and its usable entries, or null when it has none. */
export function loggedEntries(body: unknown): { setKey: string; entries: LoggedEntry[] } | null {
  if (!isObject(body) || typeof body.setKey !== "string" || !body.setKey.trim() || !Array.isArray(body.entries)) return null;
  const entries = body.entries.flatMap((e): LoggedEntry[] => {
    if (!isObject(e)) return [];
    const no = typeof e.no === "number" && Number.isFinite(e.no) ? String(e.no) : typeof e.no === "string" ? e.no.trim() : "";
    if (!no) return [];
    const pin = validPin(e.pin);
    return [{
      no,
      ...(typeof e.annId === "string" ? { annId: e.annId } : {}),
      ...(typeof e.sheetId === "string" ? { sheetId: e.sheetId } : {}),
      ...(pin ? { pin } : {}),
      values: isObject(e.values) ? e.values : {},
      ...(typeof e.note === "string" ? { note: e.note } : {}),
    }];
  });
  return entries.length ? { setKey: body.setKey.trim(), entries } : null;
}

/** Numbers numerically when both are numbers and differ, otherwise as text. */
export function compareNumbers(a: string, b: string): number {
  const x = Number(a);
  const y = Number(b);
  if (a.trim() !== "" && b.trim() !== "" && Number.isFinite(x) && Number.isFinite(y) && x !== y) return x - y;
  return a < b ? -1 : a > b ? 1 : 0;
}

export function formatFieldValue(value: unknown, def: Pick<FieldDefRow, "input_type"> | undefined): string {
  if (value === null || value === undefined || value === "") return "";
  if (def?.input_type === "bool" && typeof value === "boolean") return value ? "O" : "X";
  if (typeof value === "number") return Number.isFinite(value) ? String(value) : "";
  if (typeof value === "boolean") return value ? "O" : "X";
  if (def?.input_type === "number" && value === FULL_AREA) return FULL_AREA_TEXT;
  return String(value);
}

const hasReportSurface = (surfaces: unknown) => Array.isArray(surfaces) && surfaces.includes("report");

/** For each key, the organisation's own set wins over the shared one. */
function chosenSets(sets: readonly FieldSetRow[]): FieldSetRow[] {
  const byKey = new Map<string, FieldSetRow>();
  for (const set of sets) {
    const held = byKey.get(set.set_key);
    if (!held || (held.org_id === null && set.org_id !== null)) byKey.set(set.set_key, set);
  }
  return [...byKey.values()].sort((a, b) => a.sort_order - b.sort_order);
}

export function inspectionTablesFrom(logs: readonly LogRow[], sets: readonly FieldSetRow[], defs: readonly FieldDefRow[], numberHead: string): InspectionTables | null {
  const parsed = logs.flatMap((log) => {
    const found = loggedEntries(log.body);
    return found ? [{ log, ...found }] : [];
  });
  if (parsed.length === 0) return null;
  const out: InspectionSet[] = [];
  const evidence = new Set<string>();
  const chosen = chosenSets(sets);
  const keys = [...new Set(parsed.map((p) => p.setKey))];
  const ordered = [...chosen.filter((s) => keys.includes(s.set_key)).map((s) => s.set_key), ...keys.filter((k) => !chosen.some((s) => s.set_key === k))];
  for (const key of ordered) {
    const set = chosen.find((s) => s.set_key === key);
    const mine = set ? defs.filter((d) => d.set_id === set.id) : [];
    const columns: { label: string; defs: FieldDefRow[] }[] = [];
    for (const def of [...mine].filter((d) => hasReportSurface(d.surfaces) && d.report_label?.trim()).sort((a, b) => a.sort_order - b.sort_order || (a.field_key < b.field_key ? -1 : 1))) {
      const label = def.report_label!.trim();
      const column = columns.find((c) => c.label === label);
      if (column) column.defs.push(def);
      else columns.push({ label, defs: [def] });
    }
    const rows: string[][] = [];
    const areas = new Map<string, number>();
    const group = set?.group_field_key ? mine.find((d) => d.field_key === set.group_field_key) : undefined;
    const groupCounts = new Map<string, number>();
    for (const { log, entries } of parsed.filter((p) => p.setKey === key)) {
      evidence.add(`inspection_log:${log.id}`);
      for (const entry of [...entries].sort((a, b) => compareNumbers(a.no, b.no))) {
        rows.push([entry.no, ...columns.map((c) => c.defs.map((d) => formatFieldValue(entry.values[d.field_key], d)).filter(Boolean).join(" × "))]);
        const area = log.area?.trim() ?? "";
        areas.set(area, (areas.get(area) ?? 0) + 1);
        if (group) {
          const value = formatFieldValue(entry.values[group.field_key], group);
          if (value) groupCounts.set(value, (groupCounts.get(value) ?? 0) + 1);
        }
      }
    }
    out.push({
      setKey: key,
      head: [numberHead, ...columns.map((c) => c.label)],
      rows,
      areas: [...areas].map(([area, count]) => ({ area, count })),
      byType: group
        ? { label: group.report_label?.trim() || group.label, rows: [...groupCounts].sort((a, b) => b[1] - a[1] || (a[0] < b[0] ? -1 : a[0] > b[0] ? 1 : 0)) }
        : null,
    });
  }
  return { count: out.reduce((n, s) => n + s.rows.length, 0), sets: out, evidence: [...evidence] };
}

export async function buildInspectionTables(client: SupabaseClient, projectId: string, numberHead: string, round?: RoundKey): Promise<InspectionTables | null> {
  const logs = await readAllPages<LogRow>((from, to) => {
    const query = client.from("inspection_logs").select("id, area, body").eq("project_id", projectId);
    return (round === undefined ? query : scopeToSurveyRound(query, round)).order("id").range(from, to);
  });
  const keys = [...new Set(logs.flatMap((l) => loggedEntries(l.body)?.setKey ?? []))];
  if (keys.length === 0) return null;
  const sets = await client.from("inspection_field_sets").select("id, org_id, set_key, name, group_field_key, sort_order").in("set_key", keys).order("sort_order");
  fail(sets.error);
  const ids = ((sets.data ?? []) as FieldSetRow[]).map((s) => s.id);
  const defs = ids.length
    ? await client.from("inspection_field_defs").select("set_id, field_key, label, input_type, unit, surfaces, report_label, sort_order").in("set_id", ids)
    : { data: [], error: null };
  fail(defs.error);
  return inspectionTablesFrom(logs, (sets.data ?? []) as FieldSetRow[], (defs.data ?? []) as FieldDefRow[], numberHead);
}
