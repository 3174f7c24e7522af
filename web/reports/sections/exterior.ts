// The exterior damage survey of a project as report areas: its survey logs' entries grouped by
// area, each area's drawing page, and every entry made a uniform damage record.
import type { SupabaseClient } from "@supabase/supabase-js";
import { fail } from "../../core/backend/answers";
import { readAllPages } from "../../core/backend/pages";
import { normalizePhotoFocus, type PhotoFocus } from "../../markups/photoFocus";
import { floorLabelKo, parseFloorCodes } from "../../projects/floors";
import { normalizeHatchRect } from "../../survey/plan/geometry";
import { isExteriorSurveyLog, loadSurveySheetLinks, scopeToSurveyRound, sheetsOfSurveyRound, type RoundKey } from "../../survey/rounds";
import { orderSurveyAreas } from "../forms/surveyAreas";
import { isUnitPoint } from "./inspections";
import { CAUSES, canonical, DEFECT_TYPES, MEMBER_NAMES } from "./survey";
import type { DamageRecord, SurveyZone } from "./types";

export const DEFAULT_SURVEY_SET = "crack_survey";

export interface SurveyLogRow {
  id: string;
  area: string | null;
  body: unknown;
  inspection_type: string | null;
}

export interface FloorSheet {
  id: string;
  floor: string | null;
}

export interface ExteriorSurvey {
  zones: SurveyZone[];
  skipped: number;
  mismatchedPins: number;
  invalidPins: number;
}

type Entry = Record<string, unknown>;
const isObject = (v: unknown): v is Record<string, unknown> => typeof v === "object" && v !== null && !Array.isArray(v);
const text = (v: unknown): string => (typeof v === "string" ? v.trim() : typeof v === "number" && Number.isFinite(v) ? String(v) : "");
const setKeyOf = (body: unknown) => (isObject(body) && typeof body.setKey === "string" && body.setKey.trim()) || DEFAULT_SURVEY_SET;

const numberOf = (v: unknown): number | null => {
  if (typeof v === "number") return Number.isFinite(v) ? v : null;
  if (typeof v === "string" && v.trim() !== "" && Number.isFinite(Number(v))) return Number(v);
  return null;
};
const flag = (v: unknown): string => (v === true || v === "O" ? "O" : v === false || v === "X" ? "X" : "");

/** Numbers first, numerically, then the rest by text. */
function byNumber(a: Entry, b: Entry): number {
  const x = numberOf(a.no);
  const y = numberOf(b.no);
  if (x !== null && y !== null && x !== y) return x - y;
  if ((x === null) !== (y === null)) return x === null ? 1 : -1;
  const s = text(a.no);
  const t = text(b.no);
  return s < t ? -1 : s > t ? 1 : 0;
}

/** A survey pin by its anchor; an invalid balloon falls back to the anchor. */
function surveyPin(pin: unknown) {
  if (!isObject(pin) || !isUnitPoint(pin.anchor)) return null;
  const page = typeof pin.page === "number" && Number.isInteger(pin.page) && pin.page >= 0 ? pin.page : 0;
  return { anchor: pin.anchor, balloon: isUnitPoint(pin.balloon) ? pin.balloon : pin.anchor, page, raw: pin };
}

export function damageRecord(entry: Entry, keepPin: boolean): DamageRecord {
  const values = isObject(entry.values) ? entry.values : {};
  const pin = keepPin ? surveyPin(entry.pin) : null;
  const raw = pin?.raw ?? {};
  const isNew = raw.tone === "new";
  const ownNote = text(values.note) || text(entry.note);
  const hatch = raw.mark === "hatch" && isObject(raw.hatch) ? normalizeHatchRect(raw.hatch) : null;
  const photo = Array.isArray(entry.photos) && isObject(entry.photos[0]) ? entry.photos[0] : null;
  return {
    no: text(entry.no),
    memberName: canonical(text(values.member), MEMBER_NAMES),
    widthMm: numberOf(values.width_mm),
    lengthMm: numberOf(values.length_mm),
    depthMm: numberOf(values.depth_mm),
    countEa: numberOf(values.qty_ea),
    extent: values.width_mm === "full_area" ? "full_area" : null,
    structural: flag(values.structural),
    progressing: flag(values.progressing),
    leaking: flag(values.leaking),
    defectType: canonical(text(values.defect_type), DEFECT_TYPES),
    cause: canonical(text(values.cause), CAUSES),
    note: isNew ? (ownNote ? `신규, ${ownNote}` : "신규") : ownNote,
    location: text(values.location),
    pin: pin
      ? { anchor: pin.anchor, balloon: pin.balloon, mark: hatch ? "hatch" : "reverse", ...(hatch ? { hatch } : {}), ...(isNew ? { tone: "new" as const } : {}) }
      : null,
    photoPath: photo && typeof photo.path === "string" ? photo.path : null,
    photoFocus: photo ? normalizePhotoFocus(photo.focus as Partial<PhotoFocus> | null | undefined) : null,
  };
}

/** The first floor sheet naming the area's floor: "지상 1층" for "지상 1층 수직부재". */
function floorSheetRef(area: string, sheets: readonly FloorSheet[]): string | undefined {
  const sheet = sheets.find((s) => parseFloorCodes(s.floor).map(floorLabelKo).some((label) => area === label || area.startsWith(`${label} `)));
  return sheet ? `${sheet.id}#0` : undefined;
}

export function exteriorSurveyFrom(logs: readonly SurveyLogRow[], sheets: readonly FloorSheet[], setKey?: string): ExteriorSurvey {
  const wanted = setKey?.trim() || DEFAULT_SURVEY_SET;
  const out: ExteriorSurvey = { zones: [], skipped: 0, mismatchedPins: 0, invalidPins: 0 };
  const byArea = new Map<string, Entry[]>();
  for (const log of logs) {
    if (!isExteriorSurveyLog(log) || setKeyOf(log.body) !== wanted) continue;
    const entries = isObject(log.body) && Array.isArray(log.body.entries) ? log.body.entries.filter(isObject) : [];
    if (entries.length === 0) continue;
    const area = log.area?.trim();
    if (!area) {
      out.skipped++;
      continue;
    }
    byArea.set(area, [...(byArea.get(area) ?? []), ...entries]);
  }
  for (const area of orderSurveyAreas([...byArea.keys()])) {
    const entries = [...byArea.get(area)!].sort(byNumber);
    for (const e of entries) if (isObject(e.pin) && !isUnitPoint(e.pin.anchor)) out.invalidPins++;
    const first = entries.find((e) => surveyPin(e.pin) && typeof e.sheetId === "string");
    const ref = first ? `${first.sheetId as string}#${surveyPin(first.pin)!.page}` : undefined;
    const records = entries.map((e) => {
      const pin = surveyPin(e.pin);
      const onRef = !pin || !ref || `${String(e.sheetId)}#${pin.page}` === ref;
      if (!onRef) out.mismatchedPins++;
      return damageRecord(e, onRef);
    });
    const drawingRef = ref ?? floorSheetRef(area, sheets);
    out.zones.push({ zone: area, ...(drawingRef ? { drawingRef } : {}), records });
  }
  return out;
}

export async function loadExteriorSurvey(client: SupabaseClient, projectId: string, options: { setKey?: string; round?: RoundKey } = {}): Promise<ExteriorSurvey> {
  const { round } = options;
  const logs = await readAllPages<SurveyLogRow>((from, to) => {
    const query = client.from("inspection_logs").select("id, area, body, inspection_type").eq("project_id", projectId);
    return (round === undefined ? query : scopeToSurveyRound(query, round)).order("inspection_date").order("created_at").order("id").range(from, to);
  });
  const answer = await client.from("sheets").select("id, floor, created_at").eq("project_id", projectId).not("floor", "is", null).order("created_at");
  fail(answer.error);
  let sheets = (answer.data ?? []) as FloorSheet[];
  if (round !== undefined) sheets = sheetsOfSurveyRound(sheets, round, await loadSurveySheetLinks(client, projectId));
  return exteriorSurveyFrom(logs, sheets, options.setKey);
}
