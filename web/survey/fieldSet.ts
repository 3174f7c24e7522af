// The crack survey's field set: the organisation's own before the built-in one, cached on the
// device, the built-in copy when the server has none or cannot be read.
import type { SupabaseClient } from "@supabase/supabase-js";
import { diagWarn } from "../core/diag/log";
import { CRACK_SURVEY_SET_KEY } from "../reports/forms/surveyAreas";
import { BUILT_IN_CRACK_SET, fieldDef, type FieldInput, type FieldValue, type SurveyFieldDef, type SurveyFieldSet } from "./model";

export type FieldSetSource = "server" | "cache" | "fallback" | "error";
export interface LoadedFieldSet {
  set: SurveyFieldSet;
  source: FieldSetSource;
  setId: string | null;
}

const UUID = /^[0-9a-f]{8}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{12}$/i;
const cacheKey = (orgId: string | null) => `nv.surveyFieldSet.v1:${orgId || "-"}`;
const INPUTS: readonly FieldInput[] = ["select", "number", "bool", "text"];

interface DefRow {
  field_key: string;
  label: string | null;
  input_type: string | null;
  unit: string | null;
  input_unit: string | null;
  input_scale: number | string | null;
  options: unknown;
  required: boolean | null;
  surfaces: unknown;
  report_label: string | null;
  sort_order: number | null;
  default_value: unknown;
}

const texts = (v: unknown): string[] | undefined => (Array.isArray(v) ? v.filter((x): x is string => typeof x === "string") : undefined);
const scalar = (v: unknown): FieldValue | undefined => (v === null || ["string", "number", "boolean"].includes(typeof v) ? (v as FieldValue) : undefined);

export function defFromRow(row: DefRow): SurveyFieldDef {
  const scale = Number(row.input_scale);
  return fieldDef({
    fieldKey: row.field_key,
    label: row.label ?? row.field_key,
    inputType: INPUTS.includes(row.input_type as FieldInput) ? (row.input_type as FieldInput) : "select",
    ...(row.unit ? { unit: row.unit } : {}),
    ...(row.input_unit ? { inputUnit: row.input_unit } : {}),
    inputScale: Number.isFinite(scale) && scale > 0 ? scale : 1,
    options: texts(row.options) ?? [],
    required: row.required === true,
    surfaces: texts(row.surfaces) ?? ["report"],
    ...(row.report_label ? { reportLabel: row.report_label } : {}),
    sortOrder: row.sort_order ?? 0,
    ...(scalar(row.default_value) !== undefined ? { defaultValue: scalar(row.default_value) } : {}),
  });
}

function readCache(orgId: string | null): { set: SurveyFieldSet; setId: string | null } | null {
  try {
    const parsed = JSON.parse(localStorage.getItem(cacheKey(orgId)) ?? "null") as { set?: SurveyFieldSet; setId?: string | null } | null;
    return parsed?.set && Array.isArray(parsed.set.defs) && parsed.set.defs.length > 0 ? { set: parsed.set, setId: parsed.setId ?? null } : null;
  } catch {
    return null;
  }
}
function writeCache(orgId: string | null, set: SurveyFieldSet, setId: string): void {
  try {
    localStorage.setItem(cacheKey(orgId), JSON.stringify({ set, setId }));
  } catch (error) {
    diagWarn("survey", "필드 세트를 기기에 받아 두지 못함", { reason: String(error) });
  }
}

export async function loadSurveyFieldSet(client: SupabaseClient | null, orgId: string | null): Promise<LoadedFieldSet> {
  const org = orgId && UUID.test(orgId) ? orgId : null;
  // Offline the organisation's set as last read; only a device that never read one falls back.
  if (!client) return readCache(orgId) ? { ...readCache(orgId)!, source: "cache" } : { set: BUILT_IN_CRACK_SET, source: "fallback", setId: null };
  try {
    const sets = client.from("inspection_field_sets").select("id, org_id, set_key, name, sort_order").eq("set_key", CRACK_SURVEY_SET_KEY);
    const { data, error } = await (org ? sets.or(`org_id.is.null,org_id.eq.${org}`) : sets.is("org_id", null)).order("sort_order").order("set_key");
    if (error) throw new Error(error.message);
    const rows = (data ?? []) as { id: string; org_id: string | null; name: string }[];
    const chosen = rows.find((r) => r.org_id === org && org) ?? rows.find((r) => r.org_id === null);
    if (!chosen) return { set: BUILT_IN_CRACK_SET, source: "fallback", setId: null };
    const defs = await client.from("inspection_field_defs").select("*").eq("set_id", chosen.id).order("sort_order").order("field_key");
    if (defs.error) throw new Error(defs.error.message);
    if (!defs.data?.length) {
      diagWarn("survey", "세트는 있으나 필드 정의가 0건 — 폴백으로 그린다");
      return { set: BUILT_IN_CRACK_SET, source: "fallback", setId: chosen.id };
    }
    const set: SurveyFieldSet = { setKey: CRACK_SURVEY_SET_KEY, name: chosen.name, defs: (defs.data as DefRow[]).map(defFromRow) };
    writeCache(orgId, set, chosen.id);
    return { set, source: "server", setId: chosen.id };
  } catch (error) {
    const cached = readCache(orgId);
    if (cached) {
      diagWarn("survey", "필드 정의를 못 읽어 기기에 받아 둔 세트로 그린다", { reason: String(error) });
      return { ...cached, source: "cache" };
    }
    diagWarn("survey", "필드 정의를 못 읽어 폴백으로 그린다", { reason: String(error) });
    return { set: BUILT_IN_CRACK_SET, source: "error", setId: null };
  }
}
