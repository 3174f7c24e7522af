import { describe, expect, it } from "vitest";
import { proposalStateKey, proposalsInOrder, revisedAfterMeeting } from "./proposal-view";
import type { MeetingProposal } from "./service";

const proposal = (fields: Partial<MeetingProposal>): MeetingProposal => ({
  id: "p", meeting_id: "m", project_id: "pr", kind: "task", title: "t", detail: null, source_quote: null, assignee_hint: null,
  due_hint: null, sheet_hint: null, duplicate_hint: null, status: "proposed", created_object_kind: null, created_at: "", ...fields,
});

describe("meeting proposals", () => {
  it("list open ones first and label resolved ones by what was made of them", () => {
    const list = [proposal({ id: "a", status: "accepted", kind: "issue", created_object_kind: "rfi" }), proposal({ id: "b" }), proposal({ id: "c", status: "dismissed" })];
    expect(proposalsInOrder(list).map((p) => p.id)).toEqual(["b", "a", "c"]);
    expect(list.map(proposalStateKey)).toEqual(["acceptedAsRfi", "proposedBy", "dismissed"]);
  });

  it.each([
    [{ versionNo: 2, createdAtIso: "2026-12-18T12:00:00Z" }, true],
    [{ versionNo: 2, createdAtIso: "2026-12-16T12:00:00Z" }, false],
    [{ versionNo: 1, createdAtIso: "2026-12-18T12:00:00Z" }, false],
    [{ versionNo: 3, createdAtIso: null }, false],
  ])("warn of a sheet revised after a meeting on 2026-12-17 (%o)", (sheet, warned) => {
    expect(revisedAfterMeeting(sheet, "2026-12-17")).toBe(warned);
  });
});
