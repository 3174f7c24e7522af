import { describe, expect, it } from "vitest";
import { loadMyWork, type WorkReaders, type WorkRecord } from "./loadMyWork";

const record = (id: string, due: string | null, status = "open", number = 1): WorkRecord => ({
  id, project_id: "p1", number, title: id, status, due_date: due,
});
const readers = (lists: Partial<Record<keyof WorkReaders, WorkRecord[] | Error>>): WorkReaders => {
  const reader = (kind: keyof WorkReaders) => async () => {
    const list = lists[kind] ?? [];
    if (list instanceof Error) throw list;
    return list;
  };
  return { issue: reader("issue"), rfi: reader("rfi"), submittal: reader("submittal") };
};
const projects = [{ id: "p1", name: "타워" }];
const today = "2025-03-05";

describe("personal work list", () => {
  it("puts overdue first, then dated before undated, earlier due, kind order and number; drops finished records", async () => {
    const items = await loadMyWork(
      projects,
      "me",
      readers({
        issue: [record("issue-tomorrow", "2025-03-06"), record("issue-same-day", "2025-03-07", "inProgress", 9), record("issue-undated", null), record("issue-closed", "2025-01-01", "closed")],
        rfi: [record("rfi-same-day", "2025-03-07"), record("rfi-answered", "2025-01-01", "answered")],
        submittal: [record("submittal-last-week", "2025-02-26", "inReview"), record("submittal-approved", "2025-01-01", "approved")],
      }),
      today,
    );
    expect(items.map((i) => i.id)).toEqual(["submittal-last-week", "issue-tomorrow", "issue-same-day", "rfi-same-day", "issue-undated"]);
    expect(items[0]).toMatchObject({ kind: "submittal", overdue: true, projectName: "타워" });
    expect(items.filter((i) => i.overdue)).toHaveLength(1);
  });

  it("is empty without projects or when any read fails", async () => {
    expect(await loadMyWork([], "me", readers({ issue: [record("x", null)] }), today)).toEqual([]);
    expect(await loadMyWork(projects, "me", readers({ issue: [record("x", null)], rfi: new Error("down") }), today)).toEqual([]);
  });
});
