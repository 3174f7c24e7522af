import { act, cleanup, fireEvent, render, screen, within } from "@testing-library/react";
import type { ReactNode } from "react";
import { afterEach, describe, expect, it, vi } from "vitest";
import { ConfirmProvider } from "../../core/feedback/confirm";
import { LangContext } from "../../text/lang";
import { EditorIssuePanel, type EditorIssuePanelProps } from "./EditorIssuePanel";
import type { Issue } from "./types";

const download = vi.hoisted(() => vi.fn(async () => {}));
vi.mock("../../reports/issueReports", () => ({ downloadIssueListPdf: download }));

const issue = (number: number, fields: Partial<Issue> = {}): Issue =>
  ({
    id: `i${number}`, project_id: "p", number, title: `Item ${number}`, description: null, status: "open",
    priority: "normal", severity: null, assignee: null, due_date: null, created_by: "someone-else-entirely",
    created_at: "2025-03-01T00:00:00Z", chain_id: "chain-a", sheet_id: "sheet-a", page_index: 0, pin_x: 10 * number,
    pin_y: 5, stamp_id: null, recheck_round: 0, measurements: null, root_cause: null, survey_kind: null, member: null,
    cost_impact: null, schedule_impact_days: null, ...fields,
  }) as Issue;

function renderPanel(overrides: Partial<EditorIssuePanelProps> = {}) {
  const props: EditorIssuePanelProps = {
    projectId: "p", sheetId: "sheet-a", chainId: "chain-a", sheetNumber: "A-101",
    members: [{ id: "me", name: "Kim", status: "active" }], role: "editor", meId: "me",
    issues: [issue(1), issue(2, { chain_id: "chain-b", sheet_id: "sheet-b" }), issue(3, { status: "ready", recheck_round: 1 })],
    stamps: [], onStampsChanged: vi.fn(), onRefresh: vi.fn(), onCenterOnPin: vi.fn(), onTogglePinPlacement: vi.fn(),
    onClearPendingPin: vi.fn(), onFocusConsumed: vi.fn(), pinPlacement: false, canPin: true, pendingPin: null, ...overrides,
  };
  const wrap = (node: ReactNode) => (
    <LangContext.Provider value={{ lang: "en", setLang: () => {} }}>
      <ConfirmProvider>{node}</ConfirmProvider>
    </LangContext.Provider>
  );
  const view = render(wrap(<EditorIssuePanel {...props} />));
  return { props, rerender: (next: Partial<EditorIssuePanelProps>) => view.rerender(wrap(<EditorIssuePanel {...props} {...next} />)) };
}

afterEach(cleanup);
const rows = () => screen.queryAllByRole("option").map((row) => row.textContent);

describe("editor issue panel", () => {
  it("starts in this sheet's scope, switches to all, and selects a row by keyboard, centring on its pin", async () => {
    const { props } = renderPanel();
    expect(rows()).toHaveLength(2);
    fireEvent.click(screen.getByRole("button", { name: "All" }));
    expect(rows()).toHaveLength(3);
    fireEvent.keyDown(screen.getAllByRole("option")[0]!, { key: "Enter" });
    expect(props.onCenterOnPin).toHaveBeenCalledWith({ x: 10, y: 5 });
    await screen.findByText("Item 1");
    expect(screen.getByRole("button", { name: "Start correction" })).toBeTruthy();
  });

  it("selects a focus issue and reports it consumed; a pending pin opens the form instead", async () => {
    const { props, rerender } = renderPanel({ focusIssueId: "i3" });
    expect(props.onFocusConsumed).toHaveBeenCalledTimes(1);
    expect(await screen.findByText("Re-inspection round 1")).toBeTruthy();
    rerender({ focusIssueId: null, pendingPin: { page: 0, x: 1, y: 2 } });
    const create = screen.getByRole("button", { name: "Create" }) as HTMLButtonElement;
    expect(create.disabled).toBe(true);
    expect(document.activeElement).toBe(screen.getByLabelText("Title"));
    fireEvent.change(screen.getByLabelText("Title"), { target: { value: "  Crack  " } });
    expect(create.disabled).toBe(false);
  });

  it.each<[string, string, string[], string[]]>([
    ["reviewer", "ready", ["Mark done", "Reject", "Re-inspection failed"], []],
    ["reviewer", "open", [], ["Start correction"]],
    ["viewer", "ready", [], ["Mark done", "Reject", "Re-inspection failed"]],
    ["editor", "closed", ["Reopen"], []],
  ])("a %s on an issue in %s may press %j and not %j", async (role, status, enabled, disabled) => {
    renderPanel({ role, issues: [issue(1, { status })], focusIssueId: "i1" });
    const section = (await screen.findByRole("heading", { name: "Status" })).parentElement!;
    for (const name of enabled) expect((within(section).getByRole("button", { name }) as HTMLButtonElement).disabled).toBe(false);
    for (const name of disabled) expect((within(section).getByRole("button", { name }) as HTMLButtonElement).disabled).toBe(true);
  });

  it("offers pin placement to editors of a version they may edit, labelled while active", () => {
    const { rerender } = renderPanel({ role: "reviewer" });
    expect(screen.queryByRole("button", { name: "Add pin" })).toBeNull();
    rerender({ role: "editor", canPin: false });
    expect(screen.queryByRole("button", { name: "Add pin" })).toBeNull();
    rerender({ role: "editor", pinPlacement: true });
    expect(screen.getByRole("button", { name: "Choosing the pin position…" })).toBeTruthy();
  });

  it("shows access notices instead of the photo upload and composer for a viewer", async () => {
    renderPanel({ role: "viewer", focusIssueId: "i1" });
    await act(async () => {});
    expect(await screen.findByText("This role cannot upload photos")).toBeTruthy();
    expect(screen.getByText(/This role cannot write comments/)).toBeTruthy();
  });

  it("builds the list PDF with the open sheet's pages, and without them when the sheet cannot be read", async () => {
    const pdfBytes = new Uint8Array([37, 80, 68, 70]);
    const { rerender } = renderPanel({ onResolveSheetBytes: async () => pdfBytes });
    fireEvent.click(screen.getByRole("button", { name: "Export PDF" }));
    await vi.waitFor(() => expect(download).toHaveBeenCalledTimes(1));
    const [issues, , , sheets] = download.mock.calls[0] as unknown as [Issue[], unknown, unknown, unknown[]];
    expect(issues.map((i) => i.number)).toEqual([1, 3]);
    expect(sheets).toEqual([{ chainId: "chain-a", label: "A-101", pdfBytes }]);
    rerender({ onResolveSheetBytes: async () => Promise.reject(new Error("gone")) });
    fireEvent.click(screen.getByRole("button", { name: "Export PDF" }));
    await vi.waitFor(() => expect(download).toHaveBeenCalledTimes(2));
    expect((download.mock.calls[1] as unknown[])[3]).toEqual([]);
    expect(screen.queryByRole("alert")).toBeNull();
  });
});
