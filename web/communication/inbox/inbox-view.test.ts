import { describe, expect, it } from "vitest";
import { formatDueAt, inboxRowAction, inboxSections, statusText } from "./inbox-view";
import type { InboxItem } from "./service";

const item = (fields: Partial<InboxItem>): InboxItem => ({
  category: "my_actions", itemType: "action", itemId: "a", projectId: "p", title: "t", detail: "", status: "assigned",
  dueAt: null, occurredAt: "2026-12-17T00:00:00Z", metadata: {}, ...fields,
});

describe("inbox rows", () => {
  it("fall into the four sections in order, empty ones kept", () => {
    const sections = inboxSections([item({ category: "overdue", itemId: "x" }), item({ itemId: "y" })]);
    expect(sections.map((s) => [s.category, s.items.map((i) => i.itemId)])).toEqual([
      ["awaiting_ack", []], ["my_actions", ["y"]], ["waiting_on_others", []], ["overdue", ["x"]],
    ]);
  });

  it.each([
    [item({ itemType: "approval_request", status: "pending" }), "approve"],
    [item({ status: "assigned" }), "accept"],
    [item({ status: "in_progress" }), null],
    [item({ category: "waiting_on_others", itemType: "approval_request" }), null],
    [item({ category: "overdue", status: "assigned" }), null],
    [item({ itemType: "escalation", status: "open" }), null],
  ] as const)("offer the right button (%#)", (row, action) => {
    expect(inboxRowAction(row)).toBe(action);
  });

  it("show statuses in the reader's language, unknown ones with spaces, and due times with the year, or nothing", () => {
    expect(statusText("in_progress", "ko")).toBe("진행 중");
    expect(statusText("accepted", "en")).toBe("Accepted");
    expect(statusText("some_new_state", "ko")).toBe("some new state");
    expect(statusText("constructor", "en")).toBe("constructor");
    expect(formatDueAt("2026-12-17T05:30:00Z", "en")).toContain("2026");
    expect(formatDueAt(null, "ko")).toBe("");
    expect(formatDueAt("not a time", "ko")).toBe("");
  });
});
