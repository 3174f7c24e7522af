import { describe, expect, it } from "vitest";
import { actionTransitionOf, clampTimelineLimit, countInboxTodos, inboxItemOf, isTimelineEvent } from "./service";

const row = (fields: Record<string, unknown> = {}) => ({
  category: "my_actions", item_type: "action", item_id: "a1", project_id: "p1", title: "철근 검측", detail: "", status: "assigned",
  due_at: null, occurred_at: "2026-12-17T01:00:00Z", metadata: {}, ...fields,
});

describe("action inbox rows", () => {
  it("reads a row into the client's shape", () => {
    expect(inboxItemOf(row({ due_at: "2026-12-20T00:00:00Z" }))).toMatchObject({ category: "my_actions", itemType: "action", itemId: "a1", dueAt: "2026-12-20T00:00:00Z" });
  });

  it.each([
    ["an unknown category", { category: "later" }],
    ["an unknown item type", { item_type: "task" }],
    ["a numeric id", { item_id: 7 }],
    ["a list as metadata", { metadata: [] }],
    ["a numeric due time", { due_at: 5 }],
  ])("refuses %s", (_name, fields) => {
    expect(() => inboxItemOf(row(fields))).toThrow("Malformed Action Inbox row");
  });

  it("counts distinct to-dos outside what waits on others", () => {
    const items = [row(), row({ category: "overdue" }), row({ item_id: "a2", category: "awaiting_ack" }), row({ item_id: "a3", category: "waiting_on_others" })].map(inboxItemOf);
    expect(countInboxTodos(items)).toBe(2);
  });
});

describe("action transitions and the timeline", () => {
  it("reads a transition from a list or an object and refuses a malformed one", () => {
    const answer = { action_id: "a1", status: "completed", revision: 3, updated_at: "2026-12-17T01:00:00Z" };
    expect(actionTransitionOf([answer])).toEqual({ actionId: "a1", status: "completed", revision: 3, updatedAt: "2026-12-17T01:00:00Z" });
    expect(() => actionTransitionOf("x")).toThrow("Malformed Action RPC result");
    expect(() => actionTransitionOf({ ...answer, status: "done" })).toThrow("Malformed Action transition");
  });

  it("clamps the page size to 1..100 and drops rows that are not events", () => {
    expect([0, 20, 500, Number.NaN].map(clampTimelineLimit)).toEqual([1, 20, 100, 20]);
    const event = { event_id: "e", project_id: "p", occurred_at: "t", actor_kind: "human", verb: "decision.recorded", evidence_refs: [], data: {} };
    expect([event, { ...event, actor_kind: "robot" }, { ...event, data: null }].map(isTimelineEvent)).toEqual([true, false, false]);
  });
});
