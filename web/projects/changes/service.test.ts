import type { SupabaseClient } from "@supabase/supabase-js";
import { describe, expect, it } from "vitest";
import { classifyEnrichmentFailure } from "./enrichment";
import { createNotificationPlan, executeNotificationPlan, loadChange, loadImpactReview, submitReview } from "./service";

/** A client whose every table read and procedure answers with the given rows. */
function fakeClient(answers: { tables?: Record<string, unknown>; rpc?: Record<string, unknown> }): SupabaseClient {
  const query = (table: string) => {
    const answer = { data: answers.tables?.[table] ?? null, error: null };
    const chain: Record<string, unknown> = {};
    for (const name of ["select", "eq", "order", "limit", "in"]) chain[name] = () => chain;
    chain.single = async () => ({ data: Array.isArray(answer.data) ? answer.data[0] : answer.data, error: null });
    chain.maybeSingle = chain.single;
    chain.then = (resolve: (v: unknown) => unknown) => resolve(answer);
    return chain;
  };
  return { from: query, rpc: async (name: string) => ({ data: answers.rpc?.[name] ?? null, error: null }) } as unknown as SupabaseClient;
}

const impact = (target_type: string, extra: Record<string, unknown> = {}) => ({
  impact_id: `i-${target_type}`, change_id: "c", project_id: "p", target_type, target_id: "t", status: "proposed",
  basis: "direct_link", priority: 10, evidence: {}, updated_at: "2026-12-17 10:00:00.123456+00", ...extra,
});

describe("Change review answers", () => {
  it.each([
    ["a Change row without its evidence list", () => loadChange(fakeClient({ tables: { changes: { change_id: "c", project_id: "p", to_sheet_id: "s", verification_status: "detected", updated_at: "t", spatial_scope: {}, summary: {} } } }), "s"), "Malformed Change review projection"],
    ["an impact with an unknown basis", () => loadImpactReview(fakeClient({ tables: { impacts: [impact("issue", { basis: "guess" })] }, rpc: { resolve_change_recipients_v1: [] } }), "c"), "Malformed Impact projection"],
    ["a review answer of another status", () => submitReview(fakeClient({ rpc: { review_change: [{ verification_status: "rejected", updated_at: "t", event_id: "e" }] } }), "c", "t", "verified"), "Malformed Change review RPC result"],
    ["a plan id that is no text", () => createNotificationPlan(fakeClient({ rpc: { create_notification_plan: 7 } }), "c", "s", "b"), "Malformed notification plan id"],
    ["a transition that is no record", () => executeNotificationPlan(fakeClient({ rpc: { execute_notification_plan: "done" } }), "p", "t"), "Malformed notification plan RPC result"],
    ["a delivery count that is no number", () => executeNotificationPlan(fakeClient({ rpc: { execute_notification_plan: [{ plan_id: "p", status: "completed", updated_at: "t", delivery_count: "3" }] } }), "p", "t"), "Malformed delivery count"],
    ["a review whose event does not read back", () => submitReview(fakeClient({ rpc: { review_change: [{ verification_status: "verified", updated_at: "t", event_id: "e" }] }, tables: { project_events: { event_id: "e", verb: "change.rejected", subject_id: "c", evidence_refs: [], data: { to: "verified" } } } }), "c", "t", "verified"), "project_event read-back mismatch"],
  ])("%s is refused", async (_what, call, message) => {
    await expect(call()).rejects.toThrow(message);
  });

  it("drops and counts impacts of a target type it does not know", async () => {
    const review = await loadImpactReview(fakeClient({ tables: { impacts: [impact("issue"), impact("meeting")] }, rpc: { resolve_change_recipients_v1: [] } }), "c");
    expect(review.impacts.map((i) => i.target_type)).toEqual(["issue"]);
    expect(review.droppedImpactCount).toBe(1);
  });

  it.each([
    ["hash failed: digest", "hash_failed"],
    ["source unavailable: no stored object", "source_unavailable"],
    ["Object not found", "source_unavailable"],
    ["render failed: 2D context unavailable", "render_failed"],
  ])("classifies %s as %s", (message, reason) => {
    expect(classifyEnrichmentFailure(message)).toBe(reason);
  });
});
