// Change review, impacts and notification plans against the backend. Every answer is checked
// for shape before use; reviews are confirmed by reading back the event the server wrote.
import type { SupabaseClient } from "@supabase/supabase-js";
import { SHAPES, checked, firstRow, hasShape, isRecord, optionalText, type Row } from "./shapes";

export const NOT_CONFIGURED = "Supabase is not configured";
export const READ_BACK_MISMATCH = "project_event read-back mismatch";

export class StaleChangeReviewError extends Error {
  constructor() {
    super("STALE_CHANGE_REVIEW");
    this.name = "StaleChangeReviewError";
  }
}
export class StaleImpactReviewError extends Error {
  constructor() {
    super("STALE_IMPACT_REVIEW");
    this.name = "StaleImpactReviewError";
  }
}

type Client = SupabaseClient | null;
interface BackendError {
  message: string;
  code?: string;
}

function need(client: Client): SupabaseClient {
  if (!client) throw new Error(NOT_CONFIGURED);
  return client;
}

function thrown(error: BackendError | null): void {
  if (error) throw new Error(error.message);
}

const isStale = (error: BackendError, marker: string) => error.code === "40001" || error.message.includes(marker);

const CHANGE_COLUMNS =
  "change_id, project_id, from_sheet_id, to_sheet_id, verification_status, not_comparable_reason, diff_method, spatial_scope, summary, summary_hash, evidence_refs, change_ratio, enrichment_algorithm, enrichment_failure_reason, enrichment_failed_at, reviewed_by, reviewed_at, updated_at";

export async function loadChange(client: Client, sheetId: string | null | undefined): Promise<Row | null> {
  if (!client || !sheetId) return null;
  const { data, error } = await client.from("changes").select(CHANGE_COLUMNS).eq("to_sheet_id", sheetId).single();
  if (error) {
    if (error.code === "PGRST116") return null;
    throw new Error(error.message);
  }
  return checked(data, SHAPES.change, "Malformed Change review projection");
}

export interface EventFact {
  event_id: string;
  verb: string;
  subject_id: string;
  data: Row;
}

async function readBackEvent(c: SupabaseClient, eventId: string, verb: string, subjectId: string, to: string, withEvidence: boolean): Promise<EventFact> {
  const columns = withEvidence ? "event_id, verb, subject_id, evidence_refs, data" : "event_id, verb, subject_id, data";
  const { data, error } = await c.from("project_events").select(columns).eq("event_id", eventId).maybeSingle();
  const row = data as Row | null;
  if (
    error || !row || !hasShape(row, SHAPES.event) || row.event_id !== eventId || row.verb !== verb ||
    row.subject_id !== subjectId || (withEvidence && !Array.isArray(row.evidence_refs)) || (row.data as Row).to !== to
  ) {
    throw new Error(READ_BACK_MISMATCH);
  }
  return row as unknown as EventFact;
}

export interface ReviewOutcome {
  verificationStatus: string;
  notComparableReason: string | null;
  reviewedBy: string | null;
  reviewedAt: string | null;
  updatedAt: string;
  event: EventFact;
}

export async function submitReview(
  client: Client,
  changeId: string,
  expectedUpdatedAt: string,
  status: "verified" | "rejected" | "not_comparable",
  reason: string | null = null,
): Promise<ReviewOutcome> {
  const c = need(client);
  const { data, error } = await c.rpc("review_change", {
    p_change_id: changeId,
    p_expected_updated_at: expectedUpdatedAt,
    p_status: status,
    p_not_comparable_reason: reason,
  });
  if (error) {
    if (isStale(error, "STALE_CHANGE_REVIEW")) throw new StaleChangeReviewError();
    throw new Error(error.message);
  }
  const row = firstRow(data);
  if (!hasShape(row, SHAPES.reviewResult) || row.verification_status !== status) throw new Error("Malformed Change review RPC result");
  const event = await readBackEvent(c, row.event_id as string, `change.${status}`, changeId, status, true);
  return {
    verificationStatus: status,
    notComparableReason: optionalText(row.not_comparable_reason),
    reviewedBy: optionalText(row.reviewed_by),
    reviewedAt: optionalText(row.reviewed_at),
    updatedAt: row.updated_at as string,
    event,
  };
}

export interface EnrichmentEvidence {
  p_outcome: "needs_review" | "not_comparable";
  p_not_comparable_reason: string | null;
  p_from_content_hash: string;
  p_to_content_hash: string;
  p_from_raster_hash: string | null;
  p_to_raster_hash: string | null;
  p_from_raster_profile: object | null;
  p_to_raster_profile: object | null;
  p_spatial_scope: object;
  p_summary: object;
  p_summary_hash: string;
  p_evidence_refs: object[];
  p_change_ratio: number | null;
}

export async function sendEnrichment(client: Client, changeId: string, evidence: EnrichmentEvidence): Promise<void> {
  thrown((await need(client).rpc("enrich_change_exact_v1", { p_change_id: changeId, ...evidence })).error);
}

export async function recordEnrichmentFailure(client: Client, changeId: string, reason: string): Promise<void> {
  thrown((await need(client).rpc("record_change_enrichment_failure_exact_v1", { p_change_id: changeId, p_reason: reason })).error);
}

const IMPACT_COLUMNS = "impact_id, change_id, project_id, target_type, target_id, status, basis, priority, evidence, updated_at";
const TARGET_TYPES = new Set<string>(["markup", "rfi", "issue", "submittal", "rfq", "takeoff_snapshot"]);

export interface ImpactReview {
  impacts: Row[];
  recipients: Row[];
  droppedImpactCount: number;
}

export async function loadImpactReview(client: Client, changeId: string | null | undefined): Promise<ImpactReview> {
  if (!client || !changeId) return { impacts: [], recipients: [], droppedImpactCount: 0 };
  const [impacts, recipients] = await Promise.all([
    client.from("impacts").select(IMPACT_COLUMNS).eq("change_id", changeId).order("priority").order("created_at"),
    client.rpc("resolve_change_recipients_v1", { p_change_id: changeId }),
  ]);
  thrown(impacts.error);
  thrown(recipients.error);
  const rows = ((impacts.data ?? []) as unknown[]).map((row) => checked(row, SHAPES.impact, "Malformed Impact projection"));
  const known = rows.filter((row) => TARGET_TYPES.has(row.target_type as string));
  const candidates = Array.isArray(recipients.data) ? recipients.data : [];
  return {
    impacts: known,
    recipients: candidates.map((row) => checked(row, SHAPES.candidate, "Malformed recipient candidate projection")),
    droppedImpactCount: rows.length - known.length,
  };
}

export async function runImpactAnalysis(client: Client, changeId: string): Promise<{ impactCount: number; stakeholderCount: number }> {
  const { data, error } = await need(client).rpc("analyze_change_impacts_v1", { p_change_id: changeId });
  thrown(error);
  const row = checked(firstRow(data), SHAPES.impactAnalysis, "Malformed Impact analysis result");
  return { impactCount: row.impact_count as number, stakeholderCount: row.stakeholder_count as number };
}

export interface ImpactOutcome {
  status: string;
  decidedBy: string | null;
  decidedAt: string | null;
  updatedAt: string;
  event: EventFact;
}

export async function submitImpactReview(
  client: Client,
  impactId: string,
  expectedUpdatedAt: string,
  status: "confirmed" | "dismissed",
): Promise<ImpactOutcome> {
  const c = need(client);
  const { data, error } = await c.rpc("review_impact", { p_impact_id: impactId, p_expected_updated_at: expectedUpdatedAt, p_status: status });
  if (error) {
    if (isStale(error, "STALE_IMPACT_REVIEW")) throw new StaleImpactReviewError();
    throw new Error(error.message);
  }
  const row = firstRow(data);
  if (!hasShape(row, SHAPES.reviewResult) || row.status !== status) throw new Error("Malformed Impact review result");
  const event = await readBackEvent(c, row.event_id as string, `impact.${status}`, impactId, status, false);
  return { status, decidedBy: optionalText(row.decided_by), decidedAt: optionalText(row.decided_at), updatedAt: row.updated_at as string, event };
}

const PLAN_COLUMNS =
  "plan_id, project_id, source_change_id, source_revision, plan_number, status, subject, body, revision, created_by, submitted_by, submitted_at, approved_by, approved_at, approval_invalidated_at, approval_invalidated_reason, created_at, updated_at";
const RECIPIENT_COLUMNS =
  "plan_recipient_id, plan_id, project_id, recipient_user_id, source_stakeholder_link_id, recipient_status, reason_codes, reason_text, obligation, permission_ceiling, ack_due_at, ack_delegate_user_id, exclusion_reason, created_at, updated_at";

export async function loadNotificationPlan(client: Client, changeId: string | null | undefined): Promise<{ plan: Row; recipients: Row[] } | null> {
  if (!client || !changeId) return null;
  const plans = await client.from("notification_plans").select(PLAN_COLUMNS).eq("source_change_id", changeId)
    .order("created_at", { ascending: false }).limit(1);
  thrown(plans.error);
  const first = (plans.data ?? [])[0];
  if (!first) return null;
  const plan = checked(first, SHAPES.plan, "Malformed notification plan projection");
  const recipients = await client.from("notification_plan_recipients").select(RECIPIENT_COLUMNS).eq("plan_id", plan.plan_id as string)
    .order("created_at");
  thrown(recipients.error);
  return {
    plan,
    recipients: ((recipients.data ?? []) as unknown[]).map((row) => checked(row, SHAPES.recipient, "Malformed notification recipient projection")),
  };
}

export async function createNotificationPlan(client: Client, changeId: string, subject: string, body: string): Promise<string> {
  const { data, error } = await need(client).rpc("create_notification_plan", { p_change_id: changeId, p_subject: subject, p_body: body });
  thrown(error);
  if (typeof data !== "string") throw new Error("Malformed notification plan id");
  return data;
}

export interface PlanTransition {
  planId: string;
  status: string;
  updatedAt: string;
}

function transitionOf(data: unknown): PlanTransition {
  const row = firstRow(data);
  if (!isRecord(row)) throw new Error("Malformed notification plan RPC result");
  checked(row, SHAPES.transition, "Malformed notification plan transition");
  return { planId: row.plan_id as string, status: row.status as string, updatedAt: row.updated_at as string };
}

async function planCall(client: Client, name: string, args: Record<string, unknown>): Promise<unknown> {
  const { data, error } = await need(client).rpc(name, args);
  thrown(error);
  return data;
}

export const submitNotificationPlan = async (client: Client, planId: string, expected: string) =>
  transitionOf(await planCall(client, "submit_notification_plan", { p_plan_id: planId, p_expected_updated_at: expected }));

export const approveNotificationPlan = async (client: Client, planId: string, expected: string) =>
  transitionOf(await planCall(client, "approve_notification_plan", { p_plan_id: planId, p_expected_updated_at: expected }));

export async function executeNotificationPlan(client: Client, planId: string, expected: string): Promise<PlanTransition & { deliveryCount: number }> {
  const data = await planCall(client, "execute_notification_plan", { p_plan_id: planId, p_expected_updated_at: expected });
  const transition = transitionOf(data);
  const count = (firstRow(data) as Row).delivery_count;
  if (typeof count !== "number") throw new Error("Malformed delivery count");
  return { ...transition, deliveryCount: count };
}

export const updateNotificationPlanContent = async (client: Client, planId: string, expected: string, subject: string, body: string) =>
  transitionOf(await planCall(client, "update_notification_plan_content", {
    p_plan_id: planId, p_expected_updated_at: expected, p_subject: subject, p_body: body,
  }));

export interface RecipientMutation {
  planRecipientId: string;
  planStatus: string;
  updatedAt: string;
}

function mutationOf(data: unknown, message: string): RecipientMutation {
  const row = checked(firstRow(data), SHAPES.recipientMutation, message);
  return { planRecipientId: row.plan_recipient_id as string, planStatus: row.plan_status as string, updatedAt: row.updated_at as string };
}

export async function upsertNotificationPlanRecipient(
  client: Client,
  planId: string,
  expected: string,
  recipient: { userId: string; reasonCodes: string[]; reasonText: string; obligation: string; ackDueAt: string | null },
): Promise<RecipientMutation> {
  const data = await planCall(client, "upsert_notification_plan_recipient", {
    p_plan_id: planId,
    p_expected_updated_at: expected,
    p_recipient_user_id: recipient.userId,
    p_reason_codes: recipient.reasonCodes,
    p_reason_text: recipient.reasonText,
    p_obligation: recipient.obligation,
    p_ack_due_at: recipient.ackDueAt,
  });
  return mutationOf(data, "Malformed notification recipient mutation");
}

export async function excludeNotificationPlanRecipient(client: Client, planRecipientId: string, expectedPlanUpdatedAt: string, reason: string): Promise<RecipientMutation> {
  const data = await planCall(client, "exclude_notification_plan_recipient", {
    p_plan_recipient_id: planRecipientId, p_expected_plan_updated_at: expectedPlanUpdatedAt, p_exclusion_reason: reason,
  });
  return mutationOf(data, "Malformed notification recipient exclusion");
}

export interface AcknowledgementFact {
  acknowledgementId: string;
  kind: string;
  actorUserId: string | null;
  recipientUserId: string;
  isDelegated: boolean;
  note: string | null;
  createdAt: string;
}

export interface TimelineEntry {
  planRecipientId: string;
  recipientUserId: string;
  recipientStatus: string;
  reasonCodes: string[];
  reasonText: string | null;
  obligation: string;
  ackDueAt: string | null;
  deliveryStatus: string | null;
  sentAt: string | null;
  deliveredAt: string | null;
  acknowledgements: AcknowledgementFact[];
}

export async function loadDeliveryTimeline(client: Client, planId: string | null | undefined): Promise<TimelineEntry[]> {
  if (!client || !planId) return [];
  const { data, error } = await client.rpc("query_notification_delivery_timeline", { p_plan_id: planId });
  thrown(error);
  if (!Array.isArray(data)) throw new Error("Malformed delivery timeline");
  return data.map((value: unknown) => {
    const row = checked(value, SHAPES.timelineRow, "Malformed delivery timeline row");
    return {
      planRecipientId: row.plan_recipient_id as string,
      recipientUserId: row.recipient_user_id as string,
      recipientStatus: row.recipient_status as string,
      reasonCodes: row.reason_codes as string[],
      reasonText: optionalText(row.reason_text),
      obligation: row.obligation as string,
      ackDueAt: optionalText(row.ack_due_at),
      deliveryStatus: optionalText(row.delivery_status),
      sentAt: optionalText(row.sent_at),
      deliveredAt: optionalText(row.delivered_at),
      acknowledgements: (row.acknowledgements as unknown[]).map((fact) => {
        const a = checked(fact, SHAPES.acknowledgement, "Malformed acknowledgement timeline fact");
        return {
          acknowledgementId: a.acknowledgement_id as string,
          kind: a.kind as string,
          actorUserId: optionalText(a.actor_user_id),
          recipientUserId: a.recipient_user_id as string,
          isDelegated: a.is_delegated as boolean,
          note: optionalText(a.note),
          createdAt: a.created_at as string,
        };
      }),
    };
  });
}
