import { hasValidGeometry, isRecord, markupToJson, readTime, type JsonRecord } from "./json";
import { DEFAULT_LAYER, type Geometry, type Markup } from "./markup";
import { isReviewStatus, type ReviewStatus } from "./reviewStatus";

/** What the client writes into `markups`; the backend owns every other column. */
export interface MarkupRowWrite {
  sheet_id: string;
  project_id: string;
  ann_id: string;
  kind: string;
  payload: JsonRecord;
  page_index: number;
  layer: string;
  review_status: ReviewStatus;
}

/** A row as the backend returns it; read defensively, it comes from outside. */
export interface MarkupRow {
  id?: unknown;
  sheet_id?: unknown;
  project_id?: unknown;
  ann_id?: unknown;
  kind?: unknown;
  payload?: unknown;
  page_index?: unknown;
  layer?: unknown;
  review_status?: unknown;
  author?: unknown;
  visibility?: unknown;
  published_by?: unknown;
  published_at?: unknown;
  created_at?: unknown;
  updated_at?: unknown;
  deleted_at?: unknown;
  created_by_agent_id?: unknown;
}

const BACKEND_OWNED_PAYLOAD_KEYS = ["author", "visibility", "published_by", "published_at", "createdByAgentId"];
const EDITOR_STAMPED_KEYS = ["fileId", "sheetId"];

function without(record: JsonRecord, keys: readonly string[]): JsonRecord {
  const out = { ...record };
  for (const key of keys) delete out[key];
  return out;
}

export function markupToRow(markup: Markup, sheetId: string, projectId: string): MarkupRowWrite {
  const payload = without(markupToJson(markup), BACKEND_OWNED_PAYLOAD_KEYS);
  if (!isRecord(payload.style)) payload.style = {};
  return {
    sheet_id: sheetId,
    project_id: projectId,
    ann_id: markup.id,
    kind: markup.type,
    payload,
    page_index: markup.pageIndex,
    // A received markup's layer may be anything; only a non-blank text is a layer.
    layer: typeof markup.layer === "string" && markup.layer.trim() ? markup.layer : DEFAULT_LAYER,
    review_status: isReviewStatus(markup.reviewStatus) ? markup.reviewStatus : "none",
  };
}

// Each row gets geometry of its own, so editing one markup's points never reaches another.
// Points that are not all finite x/y pairs are dropped, as for any markup read from outside.
function rowGeometry(value: unknown): Geometry {
  if (!hasValidGeometry(value)) return { type: "point", points: [] };
  return { ...value, points: value.points.map((point) => ({ ...point })) };
}

export function rowToMarkup(row: MarkupRow): Markup {
  const payload = without(isRecord(row.payload) ? row.payload : {}, [...BACKEND_OWNED_PAYLOAD_KEYS, ...EDITOR_STAMPED_KEYS]);
  const now = new Date();
  const markup: JsonRecord = {
    ...payload,
    id: String(row.ann_id ?? ""),
    type: typeof payload.type === "string" ? payload.type : String(row.kind ?? ""),
    source: payload.source === "ai" ? "ai" : "user",
    status: typeof payload.status === "string" ? payload.status : "active",
    pageIndex: typeof row.page_index === "number" && Number.isFinite(row.page_index) ? row.page_index : 0,
    geometry: rowGeometry(payload.geometry),
    style: isRecord(payload.style) ? payload.style : {},
    reviewStatus: isReviewStatus(row.review_status) ? row.review_status : "none",
    visibility: row.visibility === "published" ? "published" : "private",
    createdAt: readTime(row.created_at, now),
    updatedAt: readTime(row.updated_at, now),
  };
  if (typeof row.author === "string") markup.author = row.author;
  if (typeof row.layer === "string") markup.layer = row.layer;
  if (typeof row.created_by_agent_id === "string") markup.createdByAgentId = row.created_by_agent_id;
  return markup as unknown as Markup;
}
