// A template report's filled sections and the data they are filled from.
import type { FinalSnapshot } from "../snapshot";
import type { SectionKind } from "../templates/types";

export interface SectionTable {
  head: string[];
  rows: string[][];
}

export interface PhotoFocus {
  x: number;
  y: number;
  r?: number;
}

export interface SectionPhoto {
  storagePath: string;
  width: number | null;
  height: number | null;
  focus?: unknown;
}

export type PinMark = "arrow" | "reverse" | "hatch";

export interface Point {
  x: number;
  y: number;
}

export interface HatchRect {
  x0: number;
  y0: number;
  x1: number;
  y1: number;
}

export interface NetMapPin {
  no: string;
  balloon: Point;
  anchor: Point;
  mark?: PinMark;
  hatch?: HatchRect;
  tone?: "new";
}

export interface NetMap {
  zone: string;
  title: string;
  caption: string;
  width: number;
  height: number;
  drawingRef?: string;
  pins: NetMapPin[];
}

export type SectionOrigin = "fixed" | "input" | "calc" | "auto" | "ai" | "empty";

export interface FilledSection {
  title: string;
  kind: SectionKind;
  text: string;
  table?: SectionTable;
  photos?: (SectionPhoto | null)[];
  netMaps?: NetMap[];
  anchorText?: string;
  evidence: string[];
  prompt?: string;
  excerpt?: string;
  origin: SectionOrigin;
  confirmed?: boolean;
  confirmedBy?: string;
  confirmedAt?: string;
  tableEdited?: { at: string; cells: number };
}

/** One exterior-survey entry made uniform. */
export interface DamageRecord {
  no: string;
  memberName: string;
  widthMm: number | null;
  lengthMm: number | null;
  depthMm: number | null;
  countEa: number | null;
  extent: "full_area" | null;
  structural: string;
  progressing: string;
  leaking: string;
  defectType: string;
  cause: string;
  note: string;
  location: string;
  pin: { anchor: Point; balloon: Point; mark: "reverse" | "hatch"; hatch?: HatchRect; tone?: "new" } | null;
  photoPath: string | null;
  photoFocus: unknown;
}

export interface SurveyZone {
  zone: string;
  mapTitle?: string;
  drawingRef?: string;
  records: DamageRecord[];
}

export interface InspectionSet {
  setKey: string;
  head: string[];
  rows: string[][];
  areas: { area: string; count: number }[];
  byType: { label: string; rows: [string, number][] } | null;
}

export interface InspectionTables {
  count: number;
  sets: InspectionSet[];
  evidence: string[];
}

export interface CalcTable extends SectionTable {
  fileName: string;
  totalRows: number;
}

export interface PhotoAlbum extends SectionTable {
  photos: (SectionPhoto | null)[];
  evidence: string[];
  anchorText?: string;
}

export interface TemplateFillData extends FinalSnapshot {
  inspections?: InspectionTables;
  exteriorSurvey?: SurveyZone[];
}

export interface TemplateReportData {
  version: 1;
  generated_at: string;
  templateId: string;
  templateName: string;
  filled: FilledSection[];
  issueDate?: string;
  submitDate?: string;
  surveyId?: string | null;
  imageEdits?: Record<string, Record<string, { storagePath: string; width: number; height: number; format: "png" | "jpeg" }>>;
  paraEdits?: Record<string, Record<string, { text: string; orig: string }>>;
}
