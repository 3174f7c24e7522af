// Rows of the two site-form tables and their bodies.

export type FormStatus = "draft" | "submitted";

export interface WorkforceRow {
  trade: string;
  count: number;
}
export interface EquipmentRow {
  name: string;
  count: number;
}
export interface MaterialRow {
  name: string;
  qty: number;
  unit: string;
}

export interface DailyLogBody {
  workforce?: WorkforceRow[];
  equipment?: EquipmentRow[];
  materials?: MaterialRow[];
  workToday?: string;
  workTomorrow?: string;
  notes?: string;
  safety?: string;
}

export interface DailyLog {
  id: string;
  project_id: string;
  log_date: string;
  weather: string | null;
  temperature: string | null;
  body: DailyLogBody;
  status: FormStatus;
  author: string | null;
  created_at: string;
  updated_at: string;
}

export type CheckResult = "pass" | "fail" | "na" | "unchecked";

export interface CheckItem {
  category: string;
  item: string;
  result: CheckResult;
  note: string;
}
export interface DefectRow {
  location: string;
  detail: string;
  action: string;
}

/** A safety checklist, or (with `entries`) a survey log; both may be read from one row. */
export interface InspectionBody {
  items?: CheckItem[];
  defects?: DefectRow[];
  overall?: string;
  setKey?: string;
  entries?: { photos?: unknown[]; [field: string]: unknown }[];
  [key: string]: unknown;
}

export interface InspectionLog {
  id: string;
  project_id: string;
  inspection_date: string;
  inspection_type: string | null;
  area: string | null;
  body: InspectionBody;
  survey_id: string | null;
  status: FormStatus;
  author: string | null;
  created_at: string;
  updated_at: string;
}

export interface DailyLogDraft {
  log_date: string;
  weather?: string | null;
  temperature?: string | null;
  body?: DailyLogBody;
}

export interface InspectionLogDraft {
  inspection_date: string;
  inspection_type?: string | null;
  area?: string | null;
  body?: InspectionBody;
  survey_id?: string;
}

/** The workforce total: the sum of the counts, non-numbers as 0. */
export function workforceTotal(body: DailyLogBody | null | undefined): number {
  return (body?.workforce ?? []).reduce((sum, row) => sum + (typeof row?.count === "number" && Number.isFinite(row.count) ? row.count : 0), 0);
}

/** A survey log keeps a non-empty list of entries in its body. */
export function isSurveyBody(body: InspectionBody | null | undefined): boolean {
  return Array.isArray(body?.entries) && body.entries.length > 0;
}
