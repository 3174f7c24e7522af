// The operations the Change review and notification plan panels call, bound to the page's
// backend client; previews and tests replace any of them.
import { supabase } from "../../core/backend/client";
import { enrichWithEngines } from "./enrich-with-engines";
import * as service from "./service";

const bound = {
  loadChange: (sheetId: string) => service.loadChange(supabase, sheetId),
  submitReview: (changeId: string, expected: string, status: "verified" | "rejected" | "not_comparable", reason: string | null = null) =>
    service.submitReview(supabase, changeId, expected, status, reason),
  loadImpactReview: (changeId: string) => service.loadImpactReview(supabase, changeId),
  runImpactAnalysis: (changeId: string) => service.runImpactAnalysis(supabase, changeId),
  submitImpactReview: (impactId: string, expected: string, status: "confirmed" | "dismissed") => service.submitImpactReview(supabase, impactId, expected, status),
  /** Runs the enrichment of the sheet's Change again; it records its own failure. */
  runEnrichment: (sheetId: string) => enrichWithEngines(supabase, sheetId),
};

const boundPlan = {
  loadNotificationPlan: (changeId: string) => service.loadNotificationPlan(supabase, changeId),
  loadDeliveryTimeline: (planId: string) => service.loadDeliveryTimeline(supabase, planId),
  createNotificationPlan: (changeId: string, subject: string, body: string) => service.createNotificationPlan(supabase, changeId, subject, body),
  submitNotificationPlan: (planId: string, expected: string) => service.submitNotificationPlan(supabase, planId, expected),
  approveNotificationPlan: (planId: string, expected: string) => service.approveNotificationPlan(supabase, planId, expected),
  executeNotificationPlan: (planId: string, expected: string) => service.executeNotificationPlan(supabase, planId, expected),
  updateNotificationPlanContent: (planId: string, expected: string, subject: string, body: string) =>
    service.updateNotificationPlanContent(supabase, planId, expected, subject, body),
  upsertNotificationPlanRecipient: (planId: string, expected: string, recipient: Parameters<typeof service.upsertNotificationPlanRecipient>[3]) =>
    service.upsertNotificationPlanRecipient(supabase, planId, expected, recipient),
  excludeNotificationPlanRecipient: (planRecipientId: string, expected: string, reason: string) =>
    service.excludeNotificationPlanRecipient(supabase, planRecipientId, expected, reason),
};

export type ChangeReviewOps = typeof bound;
export type PlanOps = typeof boundPlan;

export const withChangeOps = (replaced: Partial<ChangeReviewOps> = {}): ChangeReviewOps => ({ ...bound, ...replaced });
export const withPlanOps = (replaced: Partial<PlanOps> = {}): PlanOps => ({ ...boundPlan, ...replaced });

/** Owners and editors review Changes, impacts and plans; the server decides in the end. */
export const mayReviewChanges = (role: string | null | undefined) => role === "owner" || role === "editor";

export const shortId = (id: unknown) => (typeof id === "string" ? id.slice(0, 8) : "");
