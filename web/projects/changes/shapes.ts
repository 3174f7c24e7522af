// Shape checks of every server answer the Change review reads: one table of fields per
// projection, each a predicate, with the fixed message a mismatch raises.

export type Row = Record<string, unknown>;
type Check = (value: unknown) => boolean;

export const CHANGE_STATUSES = ["detected", "needs_review", "verified", "rejected", "not_comparable"] as const;
export const IMPACT_TARGET_TYPES = ["markup", "rfi", "issue", "submittal", "rfq", "takeoff_snapshot"] as const;
export const IMPACT_STATUSES = ["proposed", "confirmed", "dismissed", "resolved"] as const;
export const IMPACT_BASES = ["direct_link", "spatial_overlap", "dependency", "rule", "human"] as const;
export const PROJECT_ROLES = ["owner", "editor", "reviewer", "viewer"] as const;
export const OBLIGATIONS = ["required_ack", "action_required", "reference"] as const;
export const CANDIDATE_STATUSES = ["suggested", "included"] as const;
export const PLAN_STATUSES = ["draft", "in_review", "approved", "sending", "completed", "cancelled", "expired"] as const;
export const RECIPIENT_STATUSES = ["included", "excluded"] as const;
export const DELIVERY_STATUSES = ["queued", "sent", "delivered"] as const;
export const ACK_KINDS = ["viewed", "acknowledged", "question", "no_impact"] as const;

export type ChangeStatus = (typeof CHANGE_STATUSES)[number];
export type PlanStatus = (typeof PLAN_STATUSES)[number];

export const isText: Check = (v) => typeof v === "string";
export const isNumber: Check = (v) => typeof v === "number" && Number.isFinite(v);
export const isRecord = (v: unknown): v is Row => typeof v === "object" && v !== null && !Array.isArray(v);
const isList: Check = (v) => Array.isArray(v);
const isRecordOrList: Check = (v) => isRecord(v) || Array.isArray(v);
const oneOf = (values: readonly string[]): Check => (v) => typeof v === "string" && values.includes(v);
const textList: Check = (v) => Array.isArray(v) && v.length > 0 && v.every((x) => typeof x === "string");
const always: Check = () => true;

export type Shape = Readonly<Record<string, Check>>;

export const SHAPES = {
  change: {
    change_id: isText, project_id: isText, to_sheet_id: isText, verification_status: isText, updated_at: isText,
    spatial_scope: isRecord, summary: isRecord, evidence_refs: isList,
  },
  impact: {
    impact_id: isText, change_id: isText, project_id: isText, target_id: isText, target_type: isText,
    status: oneOf(IMPACT_STATUSES), basis: oneOf(IMPACT_BASES), priority: isNumber, evidence: isRecordOrList, updated_at: isText,
  },
  candidate: {
    stakeholder_link_id: isText, principal_kind: (v) => v === "principal", principal_id: isText,
    project_role: oneOf(PROJECT_ROLES), permission_ceiling: oneOf(PROJECT_ROLES), permission_allowed: (v) => v === true,
    reason_codes: textList, obligation: oneOf(OBLIGATIONS), status: oneOf(CANDIDATE_STATUSES),
  },
  plan: {
    plan_id: isText, project_id: isText, source_change_id: isText, source_revision: isText, subject: isText, body: isText,
    created_by: isText, created_at: isText, updated_at: isText, plan_number: isNumber, revision: isNumber, status: oneOf(PLAN_STATUSES),
  },
  recipient: {
    plan_recipient_id: isText, plan_id: isText, project_id: isText, recipient_user_id: isText, created_at: isText, updated_at: isText,
    recipient_status: oneOf(RECIPIENT_STATUSES), obligation: oneOf(OBLIGATIONS), permission_ceiling: oneOf(PROJECT_ROLES),
    reason_codes: textList,
  },
  timelineRow: {
    plan_recipient_id: isText, recipient_user_id: isText, recipient_status: oneOf(RECIPIENT_STATUSES), reason_codes: textList,
    obligation: oneOf(OBLIGATIONS), delivery_status: (v) => v === null || oneOf(DELIVERY_STATUSES)(v), acknowledgements: isList,
  },
  acknowledgement: {
    acknowledgement_id: isText, kind: oneOf(ACK_KINDS), actor_user_id: (v) => v === null || isText(v),
    recipient_user_id: isText, is_delegated: (v) => typeof v === "boolean", created_at: isText,
  },
  reviewResult: { updated_at: isText, event_id: isText },
  impactAnalysis: { impact_count: isNumber, stakeholder_count: isNumber },
  transition: { plan_id: isText, status: oneOf(PLAN_STATUSES), updated_at: isText },
  recipientMutation: { plan_recipient_id: isText, plan_status: oneOf(PLAN_STATUSES), updated_at: isText },
  event: { event_id: isText, verb: isText, subject_id: isText, data: isRecord, evidence_refs: always },
} as const satisfies Record<string, Shape>;

export function hasShape(value: unknown, shape: Shape): value is Row {
  return isRecord(value) && Object.entries(shape).every(([key, check]) => check(value[key]));
}

/** The row when it fits, else an error with the fixed message. */
export function checked(value: unknown, shape: Shape, message: string): Row {
  if (!hasShape(value, shape)) throw new Error(message);
  return value;
}

/** The first row of a procedure's answer (a list of rows or one object). */
export function firstRow(data: unknown): unknown {
  return Array.isArray(data) ? data[0] : data;
}

export const optionalText = (value: unknown): string | null => (typeof value === "string" ? value : null);
