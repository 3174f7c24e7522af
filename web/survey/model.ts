// The survey's records and the small rules every survey screen shares: field definitions,
// entries and pins, their stored form, values in input units, the derived entry id.
import { CRACK_SURVEY_SET_KEY, FULL_AREA_VALUE } from "../reports/forms/surveyAreas";
import { placeBalloon } from "./plan/pins";

export const FULL_AREA = FULL_AREA_VALUE;
export type FieldInput = "select" | "number" | "bool" | "text";
export type FieldValue = string | number | boolean | null;

export interface SurveyFieldDef {
  fieldKey: string;
  label: string;
  inputType: FieldInput;
  unit?: string;
  inputUnit?: string;
  inputScale: number;
  options: string[];
  required: boolean;
  surfaces: string[];
  reportLabel?: string;
  sortOrder: number;
  defaultValue?: FieldValue;
}

export interface SurveyFieldSet {
  setKey: string;
  name: string;
  defs: SurveyFieldDef[];
}

export interface NormPoint {
  x: number;
  y: number;
}
export interface Hatch {
  x0: number;
  y0: number;
  x1: number;
  y1: number;
}
export type PinMark = "arrow" | "reverse" | "hatch";

export interface SurveyPin {
  page: number;
  anchor: NormPoint;
  balloon: NormPoint;
  rotation: number;
  balloonMoved?: boolean;
  mark?: PinMark;
  hatch?: Hatch;
  tone?: "new";
}

export interface SurveyPhoto {
  path: string;
  caption: string;
  focus?: { x: number; y: number; r: number };
}

export interface SurveyEntry {
  no: string;
  uid: string;
  annId: string | null;
  sheetId: string | null;
  values: Record<string, FieldValue>;
  statuses: Record<string, "confirmed">;
  photos: SurveyPhoto[];
  surveyedAt: string | null;
  pin: SurveyPin | null;
}

type DefRow = [key: string, label: string, input: FieldInput, extra?: Partial<SurveyFieldDef>];
const mm = { unit: "mm", inputUnit: "mm" };
const CRACK_ROWS: DefRow[] = [
  ["location", "위치", "text", { reportLabel: "위 치", surfaces: ["report", "list"] }],
  ["member", "부재명", "select", { required: true, reportLabel: "부재명", surfaces: ["report", "list", "filter"], options: ["벽체", "조적벽", "보", "기둥", "슬래브"] }],
  ["width_mm", "폭", "number", { ...mm, reportLabel: "폭(mm)" }],
  ["length_mm", "길이", "number", { ...mm, reportLabel: "길이(mm)" }],
  ["depth_mm", "깊이", "number", { ...mm, reportLabel: "깊이(mm)", defaultValue: null }],
  ["qty_ea", "개수", "number", { unit: "EA", inputUnit: "EA", reportLabel: "개수(EA)", defaultValue: 1 }],
  ["structural", "구조체 여부", "bool", { defaultValue: true, surfaces: ["report", "filter"] }],
  [
    "defect_type",
    "유형 및 형상",
    "select",
    {
      required: true,
      surfaces: ["report", "list", "filter"],
      options: ["수직균열", "수평균열", "사선균열", "이질재료접합부균열", "철근 노출 및 부식", "콘크리트 박리ㆍ박락", "누수흔적", "도장 박리ㆍ박락"],
    },
  ],
  ["progressing", "진행 여부", "bool", { defaultValue: false, surfaces: ["report", "filter"] }],
  ["leaking", "누수 여부", "bool", { defaultValue: false, surfaces: ["report", "filter"] }],
  ["cause", "원인", "select", { reportLabel: "원인, 발생시기 추정 등", surfaces: ["report", "filter"], options: ["건조수축", "응력집중", "수축팽창", "시공이음", "배관누수", "결로"] }],
  ["note", "비 고", "text", { reportLabel: "비 고", surfaces: ["report", "list"] }],
];

export function fieldDef(fields: Partial<SurveyFieldDef> & { fieldKey: string }): SurveyFieldDef {
  return { label: fields.fieldKey, inputType: "select", inputScale: 1, options: [], required: false, surfaces: ["report"], sortOrder: 0, ...fields };
}

/** The crack survey as built in, for when the server has none. */
export const BUILT_IN_CRACK_SET: SurveyFieldSet = {
  setKey: CRACK_SURVEY_SET_KEY,
  name: "균열조사",
  defs: CRACK_ROWS.map(([fieldKey, label, inputType, extra], i) => fieldDef({ fieldKey, label, inputType, sortOrder: i === 0 ? 1 : i * 10, ...extra })),
};

export const MULTI_VALUE_FIELDS: readonly string[] = ["member", "defect_type", "cause"];

const round4 = (n: number) => Math.round(n * 10000) / 10000;
const scaleOf = (def: Pick<SurveyFieldDef, "inputScale">) => (def.inputScale > 0 ? def.inputScale : 1);

/** A stored value as the screen shows it, in the field's input unit. */
export const toInputUnit = (def: SurveyFieldDef, stored: number) => round4(stored / scaleOf(def));
/** A typed value in the input unit, as stored in the field's unit. */
export const fromInputUnit = (def: SurveyFieldDef, typed: number) => round4(typed * scaleOf(def));

export function splitMulti(value: FieldValue | undefined): string[] {
  if (typeof value !== "string") return [];
  return value
    .split("+")
    .map((part) => part.trim())
    .filter(Boolean);
}
export function joinMulti(parts: readonly string[]): string | null {
  const kept = parts.map((p) => p.trim()).filter(Boolean);
  return kept.length ? kept.join("+") : null;
}
export function toggleMulti(value: FieldValue | undefined, option: string): string | null {
  const parts = splitMulti(value);
  return joinMulti(parts.includes(option) ? parts.filter((p) => p !== option) : [...parts, option]);
}

// FNV-1a 64-bit over UTF-16 code units.
const FNV_OFFSET = 0xcbf29ce484222325n;
const FNV_PRIME = 0x100000001b3n;
const MASK64 = (1n << 64n) - 1n;
function fnv1a64(text: string, basis: bigint): bigint {
  let hash = basis;
  for (let i = 0; i < text.length; i++) {
    hash ^= BigInt(text.charCodeAt(i));
    hash = (hash * FNV_PRIME) & MASK64;
  }
  return hash;
}

/** A stable id for an entry that came without a uid: the same on every device. */
export function derivedEntryId(projectId: string | null, sheetId: string | null, area: string | null, no: string | null): string {
  const joined = [projectId ?? "", sheetId ?? "", area ?? "", no ?? ""].join("|");
  const h1 = fnv1a64(joined, FNV_OFFSET);
  const h2 = fnv1a64("B:" + joined, ~FNV_OFFSET & MASK64);
  const hex = h1.toString(16).padStart(16, "0") + h2.toString(16).padStart(16, "0");
  return `${hex.slice(0, 8)}-${hex.slice(8, 12)}-${hex.slice(12, 16)}-${hex.slice(16, 20)}-${hex.slice(20, 32)}`;
}

const isScalar = (v: unknown): v is FieldValue => v === null || ["string", "number", "boolean"].includes(typeof v);

export function newSurveyEntry(no: string, uid: string, defs: readonly SurveyFieldDef[]): SurveyEntry {
  const values: Record<string, FieldValue> = {};
  for (const def of defs) values[def.fieldKey] = def.defaultValue !== undefined && isScalar(def.defaultValue) ? def.defaultValue : null;
  return { no, uid, annId: null, sheetId: null, values, statuses: {}, photos: [], surveyedAt: null, pin: null };
}

const isIntegerText = (no: string) => /^\d+$/.test(no.trim());

export function nextSurveyNumber(entries: readonly Pick<SurveyEntry, "no">[]): string {
  let max = 0;
  for (const e of entries) if (isIntegerText(String(e.no))) max = Math.max(max, Number(e.no));
  return String(max + 1);
}

export const numericNo = (no: string) => (Number.isFinite(Number(no)) ? Number(no) : Number.MAX_SAFE_INTEGER);
export const sortByNumber = <T extends Pick<SurveyEntry, "no">>(entries: readonly T[]): T[] => [...entries].sort((a, b) => numericNo(a.no) - numericNo(b.no));

export const RECENT_LIMIT = 4;
export const directKey = (fieldKey: string) => `${fieldKey}#direct`;

/** The values a new entry takes from the previous one; of several values only known options and typed ones. */
export function carriedValues(previous: SurveyEntry, defs: readonly SurveyFieldDef[], recent: Record<string, string[]> = {}): Record<string, FieldValue> {
  const out: Record<string, FieldValue> = {};
  for (const def of defs) {
    if (!(def.fieldKey in previous.values) || def.fieldKey === "note") continue;
    const value = previous.values[def.fieldKey] ?? null;
    if (value === FULL_AREA) continue;
    if (MULTI_VALUE_FIELDS.includes(def.fieldKey) && def.options.length) {
      const typed = recent[directKey(def.fieldKey)] ?? [];
      out[def.fieldKey] = joinMulti(splitMulti(value).filter((part) => def.options.includes(part) || typed.includes(part)));
    } else out[def.fieldKey] = value;
  }
  return out;
}

/** A value typed into a grid: "+" would split it, so it becomes a space; spaces collapse. */
export const customValue = (typed: string) => typed.replace(/\+/g, " ").replace(/\s+/g, " ").trim();

export function withRecent(recent: Record<string, string[]>, key: string, value: string): Record<string, string[]> {
  const list = [value, ...(recent[key] ?? []).filter((v) => v !== value)].slice(0, RECENT_LIMIT);
  return { ...recent, [key]: list };
}

/** Newest lists win per key; values of the other list fill up to the limit. */
export function mergeRecent(mine: Record<string, string[]>, theirs: Record<string, string[]>): Record<string, string[]> {
  const out: Record<string, string[]> = { ...theirs };
  for (const [key, list] of Object.entries(mine)) out[key] = [...new Set([...list, ...(theirs[key] ?? [])])].slice(0, RECENT_LIMIT);
  return out;
}

export function sizeSummary(entry: SurveyEntry, defs: readonly SurveyFieldDef[], fullAreaText: string): string {
  const width = entry.values.width_mm;
  const length = entry.values.length_mm;
  const qty = entry.values.qty_ea;
  const lengthUnit = defs.find((d) => d.fieldKey === "length_mm")?.unit ?? "mm";
  const widthText = width === FULL_AREA ? fullAreaText : typeof width === "number" ? String(width) : "—";
  const lengthText = typeof length !== "number" ? "—" : lengthUnit === "mm" ? String(Math.round(length)) : (length / 1000).toFixed(1);
  return `${widthText} × ${lengthText}` + (typeof qty === "number" && qty > 1 ? ` × ${qty} EA` : "");
}

/** The size summary without its count, for the rail's cards. */
export const sizeWithoutCount = (entry: SurveyEntry, defs: readonly SurveyFieldDef[], fullAreaText: string): string =>
  sizeSummary({ ...entry, values: { ...entry.values, qty_ea: null } }, defs, fullAreaText);

/** The summary bar: member, defect type, size and the structural flag, placeholders left out. */
export function entrySummary(entry: SurveyEntry, defs: readonly SurveyFieldDef[], texts: { fullArea: string; structuralYes: string; structuralNo: string }): string {
  const size = sizeSummary(entry, defs, texts.fullArea);
  const structural = entry.values.structural;
  return [entry.values.member, entry.values.defect_type, size === "— × —" ? null : size, structural === true ? texts.structuralYes : structural === false ? texts.structuralNo : null]
    .filter((part): part is string => typeof part === "string" && part !== "")
    .join(" · ");
}

const clamp01 = (n: number) => Math.min(1, Math.max(0, n));
const inPage = (p: NormPoint | undefined) => !!p && p.x >= 0 && p.x <= 1 && p.y >= 0 && p.y <= 1;
const roundPoint = (p: NormPoint): NormPoint => ({ x: round4(p.x), y: round4(p.y) });

/** A hatch rectangle clamped, ordered and rounded; none when thinner than 0.002. */
export function normaliseHatch(h: Hatch): Hatch | null {
  const xs = [clamp01(h.x0), clamp01(h.x1)].sort((a, b) => a - b) as [number, number];
  const ys = [clamp01(h.y0), clamp01(h.y1)].sort((a, b) => a - b) as [number, number];
  if (xs[1] - xs[0] < 0.002 || ys[1] - ys[0] < 0.002) return null;
  return { x0: round4(xs[0]), y0: round4(ys[0]), x1: round4(xs[1]), y1: round4(ys[1]) };
}
export const defaultHatch = (anchor: NormPoint): Hatch | null => normaliseHatch({ x0: anchor.x - 0.05, y0: anchor.y - 0.03, x1: anchor.x + 0.05, y1: anchor.y + 0.03 });

export type StoredEntry = Record<string, unknown>;

/** What drafts and pushes keep of an entry. */
export function storedEntry(entry: SurveyEntry): StoredEntry {
  const out: StoredEntry = { no: entry.no, uid: entry.uid, values: entry.values };
  if (entry.annId) out.annId = entry.annId;
  if (entry.sheetId) out.sheetId = entry.sheetId;
  if (Object.keys(entry.statuses).length) out.statuses = entry.statuses;
  if (entry.photos.length) out.photos = entry.photos;
  const pin = entry.pin;
  if (pin && inPage(pin.anchor)) {
    const anchor = roundPoint(pin.anchor);
    const stored: Record<string, unknown> = {
      page: pin.page,
      anchor,
      balloon: inPage(pin.balloon) ? roundPoint(pin.balloon) : placeBalloon(anchor, null, []),
      rotation: 0,
    };
    if (pin.balloonMoved) stored.balloonMoved = true;
    if (pin.mark === "reverse") stored.mark = "reverse";
    const hatch = pin.mark === "hatch" && pin.hatch ? normaliseHatch(pin.hatch) : null;
    if (hatch) Object.assign(stored, { mark: "hatch", hatch });
    if (pin.tone === "new") stored.tone = "new";
    out.pin = stored;
  }
  if (entry.surveyedAt) out.surveyedAt = entry.surveyedAt;
  return out;
}

const num = (v: unknown): number | null => (typeof v === "number" && Number.isFinite(v) ? v : null);
const point = (v: unknown): NormPoint | null => {
  const o = v as { x?: unknown; y?: unknown } | null;
  const x = num(o?.x);
  const y = num(o?.y);
  return x === null || y === null ? null : { x: round4(clamp01(x)), y: round4(clamp01(y)) };
};

function parsePin(raw: unknown): SurveyPin | null {
  const o = raw as Record<string, unknown> | null;
  const anchor = point(o?.anchor);
  if (!o || !anchor) return null;
  const balloon = point(o.balloon);
  const pin: SurveyPin = { page: Math.max(0, Math.floor(num(o.page) ?? 0)), anchor, balloon: balloon ?? anchor, rotation: 0, balloonMoved: !!balloon };
  const hatchRaw = o.hatch as Record<string, unknown> | undefined;
  const hatch = hatchRaw ? normaliseHatch({ x0: num(hatchRaw.x0) ?? 0, y0: num(hatchRaw.y0) ?? 0, x1: num(hatchRaw.x1) ?? 0, y1: num(hatchRaw.y1) ?? 0 }) : null;
  if (o.mark === "reverse") pin.mark = "reverse";
  if (o.mark === "hatch" && hatch) Object.assign(pin, { mark: "hatch", hatch });
  if (o.tone === "new") pin.tone = "new";
  return pin;
}

/** An entry read from a draft or another device's log: shapes checked, coordinates clamped. */
export function parseEntry(raw: unknown, defs: readonly SurveyFieldDef[], idOf: (no: string) => string): SurveyEntry | null {
  const o = raw as Record<string, unknown> | null;
  if (!o || typeof o !== "object") return null;
  const no = typeof o.no === "string" || typeof o.no === "number" ? String(o.no) : "";
  const entry = newSurveyEntry(no, typeof o.uid === "string" && o.uid ? o.uid : idOf(no), defs);
  const values = o.values && typeof o.values === "object" ? (o.values as Record<string, unknown>) : {};
  for (const [key, value] of Object.entries(values)) if (isScalar(value)) entry.values[key] = value;
  const statuses = o.statuses && typeof o.statuses === "object" ? (o.statuses as Record<string, unknown>) : {};
  for (const [key, status] of Object.entries(statuses)) if (status === "confirmed") entry.statuses[key] = "confirmed";
  if (typeof o.annId === "string") entry.annId = o.annId;
  if (typeof o.sheetId === "string") entry.sheetId = o.sheetId;
  if (typeof o.surveyedAt === "string") entry.surveyedAt = o.surveyedAt;
  if (Array.isArray(o.photos)) {
    for (const p of o.photos as Record<string, unknown>[]) {
      if (!p || typeof p.path !== "string") continue;
      const photo: SurveyPhoto = { path: p.path, caption: typeof p.caption === "string" ? p.caption : "" };
      const focus = point(p.focus);
      const r = num((p.focus as { r?: unknown } | undefined)?.r);
      if (focus && r !== null) photo.focus = { ...focus, r };
      entry.photos.push(photo);
    }
  }
  entry.pin = parsePin(o.pin);
  return entry;
}
