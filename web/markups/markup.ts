import type { ReviewStatus } from "./reviewStatus";

/** A point in page units: origin at the page's top-left corner, y growing downwards. */
export interface Point {
  x: number;
  y: number;
}

export type GeometryType = "rect" | "ellipse" | "polygon" | "line" | "point";

export interface Geometry {
  type: GeometryType;
  points: Point[];
}

export const MARKUP_TYPES = [
  "rect",
  "oval",
  "cloud",
  "arrow",
  "highlight",
  "polyline",
  "text",
  "callout",
  "measurement",
  "dimension",
  "material-pin",
  "ai-suggestion",
  "pin3d",
  "line",
] as const;
export type MarkupType = (typeof MARKUP_TYPES)[number];

export type MarkupSource = "user" | "ai";
export type MarkupStatus = "active" | "pending" | "accepted" | "edited" | "rejected";
export type Visibility = "published" | "private";
export type FontFamily = "" | "nanum" | "mono";

export interface MarkupStyle {
  strokeColor?: string;
  fillColor?: string;
  strokeWidth?: number;
  fillOpacity?: number;
  opacity?: number;
  dashPattern?: number[];
  fontSize?: number;
  fontFamily?: FontFamily;
  fontColor?: string;
  autoFit?: boolean;
  /** Set by the arrow tool; the arrow's head is drawn from its type either way. */
  arrowhead?: boolean;
}

export interface Anchor3d {
  ifcGuid: string | null;
  modelId: string;
  world: { x: number; y: number; z: number };
  viewpoint: unknown;
  localId?: number;
  normal?: { x: number; y: number; z: number };
  worldPoints?: { x: number; y: number; z: number }[];
}

/**
 * Kind-specific data. Known members are typed; the record stays open because
 * other subsystems (material pins, AI findings) add their own members.
 */
export interface MarkupPayload {
  kind?: string;
  /** Measurement markups and dimensions: a `MeasurementResult`, read defensively since stored data may be older. */
  measurement?: unknown;
  /** Count markers: the running number within their subject. */
  countOrdinal?: number;
  symbolId?: string;
  symbol?: unknown;
  svgBody?: string;
  name?: string;
  authorColor?: string;
  /** Marks a collaborator's markup for the takeoff source "collab". */
  authorId?: string;
  [key: string]: unknown;
}

/** A symbol stamp: SVG elements drawn in a 100 × 100 box. */
export interface SymbolPayload extends MarkupPayload {
  kind: "ks-symbol";
  symbolId: string;
  svgBody: string;
  name: string;
}

/** A material pin's assignment; its material name becomes the label. */
export interface MaterialPayload extends MarkupPayload {
  kind: "material";
  materialName?: string;
}

export interface AxMeasurementPayload extends MarkupPayload {
  kind: "ax-measurement";
  valueInSqm: number;
  volumeM3?: number;
  thicknessM?: number;
  evidence?: string;
}

export interface AxReviewFindingPayload extends MarkupPayload {
  kind: "ax-review-finding";
  outputType: string;
  category: string;
  severity: string;
  ruleId: string;
  kdsRef: string;
  evidence: string;
  /** False when the AI gave none. */
  requiresEngineerReview: boolean;
}

/** A collaborator's colour, which overrides the style. */
export interface CollabPayload extends MarkupPayload {
  kind: "collab";
  authorColor: string;
}

export interface Markup {
  id: string;
  type: MarkupType;
  source: MarkupSource;
  status: MarkupStatus;
  reviewStatus?: ReviewStatus;
  pageIndex: number;
  fileId?: string;
  sheetId?: string;
  geometry: Geometry;
  style: MarkupStyle;
  label?: string;
  subject?: string;
  countSubject?: string;
  layer?: string;
  zOrder?: number;
  visibility?: Visibility;
  author?: string;
  createdByAgentId?: string;
  createdAt: Date;
  updatedAt: Date;
  perimeter?: number;
  thickness?: number;
  volume?: number;
  unitPrice?: number;
  isAI?: boolean;
  confidence?: number;
  evidence?: string;
  anchorSpace?: "3d";
  anchor3d?: Anchor3d;
  payload?: MarkupPayload;
}

export const DEFAULT_LAYER = "기본";

export function newMarkupId(now: number = Date.now()): string {
  return `ann_${now}_${Math.random().toString(36).slice(2, 9)}`;
}

/** Every creator of markups goes through here so ids and times are set one way. */
export function newMarkup(fields: Omit<Markup, "id" | "createdAt" | "updatedAt">): Markup {
  const now = new Date();
  return { ...fields, id: newMarkupId(now.getTime()), createdAt: now, updatedAt: now };
}

function timeOf(value: unknown): number {
  const ms = value instanceof Date ? value.getTime() : typeof value === "string" ? Date.parse(value) : NaN;
  return Number.isFinite(ms) ? ms : 0;
}

/** The z-order of a markup, 0 when unset. */
export function markupZOrder(markup: Pick<Markup, "zOrder">): number {
  return typeof markup.zOrder === "number" && Number.isFinite(markup.zOrder) ? markup.zOrder : 0;
}

/** Paint order: z-order, then creation time, then id. */
export function sortMarkups(markups: readonly Markup[]): Markup[] {
  return [...markups].sort(
    (a, b) =>
      markupZOrder(a) - markupZOrder(b) ||
      timeOf(a.createdAt) - timeOf(b.createdAt) ||
      (a.id < b.id ? -1 : a.id > b.id ? 1 : 0),
  );
}

export function isDrawnStatus(markup: Pick<Markup, "status">): boolean {
  return markup.status === "active" || markup.status === "accepted" || markup.status === "edited";
}

export function isFillableType(type: string): boolean {
  return type === "rect" || type === "oval" || type === "cloud" || type === "highlight";
}

export function isSymbolStamp(markup: Pick<Markup, "payload">): boolean {
  return markup.payload?.kind === "ks-symbol";
}
