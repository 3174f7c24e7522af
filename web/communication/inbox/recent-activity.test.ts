import { describe, expect, it } from "vitest";
import { loadRecentActivity, type RecentKind, type RecentReaders, type RecentRow } from "./recent-activity";

const row = (id: string, updated: string | null, fields: Partial<RecentRow> = {}): RecentRow => ({
  id, project_id: "p1", number: 1, label: id, status: "open", updated_at: updated, created_at: null, ...fields,
});
const readers = (rows: Partial<Record<RecentKind, RecentRow[]>>, failing?: RecentKind): RecentReaders => {
  const reader = (kind: RecentKind) => async () => {
    if (kind === failing) throw new Error("offline");
    return rows[kind] ?? [];
  };
  return { issue: reader("issue"), rfi: reader("rfi"), submittal: reader("submittal"), dailyLog: reader("dailyLog"), inspection: reader("inspection") };
};
const projects = [{ id: "p1", name: "Tower" }, { id: "p2", name: "Annex" }];

describe("recent activity", () => {
  it("merges every kind newest first, ties by kind then id, with missing times last", async () => {
    const at = "2026-12-17T03:00:00Z";
    const entries = await loadRecentActivity(projects, readers({
      issue: [row("i-b", at), row("i-a", at), row("i-none", null)],
      rfi: [row("r1", "2026-12-17T05:00:00Z", { project_id: "p2" })],
      dailyLog: [row("d1", at, { number: null, label: "2026-12-17" })],
      inspection: [row("n1", null, { created_at: "2026-12-17T04:00:00Z", number: null })],
    }));
    expect(entries.map((e) => `${e.kind}:${e.id}`)).toEqual(["rfi:r1", "inspection:n1", "issue:i-a", "issue:i-b", "dailyLog:d1", "issue:i-none"]);
    expect(entries[0]).toMatchObject({ projectName: "Annex", number: 1, atMs: Date.parse("2026-12-17T05:00:00Z") });
    expect(entries.at(-1)).toMatchObject({ at: null, atMs: null });
  });

  it("keeps the latest twelve", async () => {
    const issues = Array.from({ length: 10 }, (_, i) => row(`i${i}`, `2026-12-1${i}T00:00:00Z`));
    const rfis = Array.from({ length: 10 }, (_, i) => row(`r${i}`, `2026-11-1${i}T00:00:00Z`));
    const entries = await loadRecentActivity(projects, readers({ issue: issues, rfi: rfis }));
    expect(entries).toHaveLength(12);
    expect(entries.slice(9).map((e) => e.id)).toEqual(["i0", "r9", "r8"]);
  });

  it("answers nothing when any query fails or there are no projects", async () => {
    expect(await loadRecentActivity(projects, readers({ issue: [row("i1", null)] }, "submittal"))).toEqual([]);
    expect(await loadRecentActivity([], readers({ issue: [row("i1", null)] }))).toEqual([]);
  });
});
