import { act, cleanup, fireEvent, render, screen } from "@testing-library/react";
import { afterEach, describe, expect, it, vi } from "vitest";
import { ConfirmProvider } from "../../core/feedback/confirm";
import type { ProjectTabContext } from "../../projects/page/tab-context";
import type { ProjectView } from "../../projects/service";
import { LangContext } from "../../text/lang";
import { translatorFor } from "../../text/translator";
import { IssuesTab } from "./IssuesTab";
import type { IssuesTabData } from "./tab-data";
import type { Issue } from "./types";

const loads = vi.hoisted(() => new Map<string, { resolve: (data: unknown) => void }[]>());
vi.mock("./tab-data", () => ({
  loadIssuesTab: (_client: unknown, projectId: string) =>
    new Promise((resolve) => loads.set(projectId, [...(loads.get(projectId) ?? []), { resolve }])),
}));

const issue = (number: number, fields: Partial<Issue> = {}): Issue =>
  ({
    id: `i${number}`, project_id: "p1", number, title: `Item ${number}`, description: null, status: "open",
    priority: "normal", severity: null, assignee: null, due_date: null, created_by: null, created_at: "2025-03-01T00:00:00Z",
    chain_id: "old-version", sheet_id: "old-version", page_index: 0, pin_x: 1, pin_y: 1, stamp_id: null, recheck_round: 0,
    ...fields,
  }) as Issue;
const data = (issues: Issue[]): IssuesTabData => ({
  issues, error: null, tallies: new Map([["i1", { total: 2, before: 1, after: 0 }]]), rfis: [], submittals: [], stamps: [],
  versions: [{ id: "old-version", sheet_no: "A-101" }, { id: "current", sheet_no: "A-101" }],
});
const sheet = { id: "current", code: "", sheetNo: "A-101", name: "A-101" };
const project = (id: string) =>
  ({ id, name: id, myRole: "editor", members: [], sheets: [sheet] }) as unknown as ProjectView;

function renderTab(overrides: Partial<ProjectTabContext>) {
  const ctx = {
    project: project("p1"), t: translatorFor("en"), lang: "en", meId: "me", features: {}, focus: {},
    setTab: vi.fn(), onOpenSheet: vi.fn(), ...overrides,
  } as unknown as ProjectTabContext;
  const wrap = (c: ProjectTabContext) => (
    <LangContext.Provider value={{ lang: "en", setLang: () => {} }}>
      <ConfirmProvider>
        <IssuesTab {...c} />
      </ConfirmProvider>
    </LangContext.Provider>
  );
  const view = render(wrap(ctx));
  return { ctx, rerender: (next: Partial<ProjectTabContext>) => view.rerender(wrap({ ...ctx, ...next })) };
}
const settle = async (projectId: string, value: IssuesTabData, at = -1) => {
  await act(async () => loads.get(projectId)!.at(at)!.resolve(value));
};

afterEach(() => {
  cleanup();
  loads.clear();
  vi.useRealTimers();
});

describe("issues tab", () => {
  it("drops a load that finishes after the project changed", async () => {
    const { rerender } = renderTab({});
    rerender({ project: project("p2") });
    await settle("p2", data([issue(5, { project_id: "p2", title: "Fresh" })]));
    await settle("p1", data([issue(1, { title: "Stale" })]));
    expect(screen.getByText("Fresh")).toBeTruthy();
    expect(screen.queryByText("Stale")).toBeNull();
  });

  it("opens a row pinned on a superseded version on the chain's current sheet", async () => {
    const { ctx } = renderTab({});
    await settle("p1", data([issue(1)]));
    expect(screen.getByText("2 photos")).toBeTruthy();
    fireEvent.click(screen.getByText("Item 1"));
    expect(ctx.onOpenSheet).toHaveBeenCalledWith(sheet, { focusIssueId: "i1" });
  });

  it("clears filters that hide a focused issue, then highlights it for 2.4 s", async () => {
    vi.useFakeTimers();
    const { rerender, ctx } = renderTab({});
    await settle("p1", data([issue(1), issue(2, { status: "closed" })]));
    fireEvent.change(screen.getByRole("combobox", { name: "Status" }), { target: { value: "closed" } });
    expect(screen.getByText("1 of 2")).toBeTruthy();
    rerender({ ...ctx, focus: { issueId: "i1" } });
    const row = () => screen.getByText("Item 1").closest("tr")!;
    expect(screen.getByText("2 items")).toBeTruthy();
    expect(row().hasAttribute("data-highlight")).toBe(true);
    await act(async () => void vi.advanceTimersByTime(2400));
    expect(row().hasAttribute("data-highlight")).toBe(false);
  });
});
