import { cleanup, fireEvent, render, screen, waitFor } from "@testing-library/react";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import type { RecentActivityEntry } from "./recent-activity";
import type { InboxItem } from "./service";

vi.mock("../../core/backend/client", () => ({ supabase: null, supabaseConfigured: false }));
const svc = vi.hoisted(() => ({
  queryActionInbox: vi.fn(async (): Promise<InboxItem[]> => []),
  approveApprovalRequest: vi.fn(async (id: string) => id),
  transitionAction: vi.fn(async () => ({ actionId: "a1", status: "accepted", revision: 2, updatedAt: "" })),
  queryProjectTimeline: vi.fn(async () => []),
}));
vi.mock("./service", async (original) => ({ ...(await original<typeof import("./service")>()), ...svc }));
const recent = vi.hoisted(() => ({ loadRecentActivity: vi.fn(async (): Promise<RecentActivityEntry[]> => []) }));
vi.mock("./recent-activity", async (original) => ({ ...(await original<typeof import("./recent-activity")>()), ...recent }));
const { ActionInboxPage } = await import("./ActionInboxPage");

const item = (fields: Partial<InboxItem>): InboxItem => ({
  category: "my_actions", itemType: "action", itemId: "a1", projectId: "p1", title: "배관 확인", detail: "", status: "assigned",
  dueAt: null, occurredAt: "2026-12-17T00:00:00Z", metadata: {}, ...fields,
});
const page = () => render(<ActionInboxPage lang="en" projects={[{ id: "p1", name: "Tower" }]} onOpenProject={() => undefined} isAppAdmin={false} />);

beforeEach(() => vi.clearAllMocks());
afterEach(cleanup);

describe("ActionInboxPage", () => {
  it("approves a request and accepts an assigned action in place, then reloads", async () => {
    svc.queryActionInbox.mockResolvedValue([item({}), item({ itemType: "approval_request", itemId: "r1", title: "Plan #1", status: "pending" })]);
    page();
    fireEvent.click(await screen.findByRole("button", { name: "Approve" }));
    await waitFor(() => expect(svc.approveApprovalRequest).toHaveBeenCalledWith("r1"));
    fireEvent.click(screen.getByRole("button", { name: "Accept" }));
    await waitFor(() => expect(svc.transitionAction).toHaveBeenCalledWith("a1", "accepted"));
    await waitFor(() => expect(svc.queryActionInbox).toHaveBeenCalledTimes(3));
    expect(screen.getByText("No notices to acknowledge.")).toBeTruthy();
  });

  it("shows a failed load as an alert over empty sections", async () => {
    svc.queryActionInbox.mockRejectedValueOnce(new Error("Malformed Action Inbox row"));
    page();
    expect((await screen.findByRole("alert")).textContent).toBe("Malformed Action Inbox row");
    expect(screen.getAllByText("Nothing is overdue.")).toHaveLength(1);
  });

  it("lists recent records and forms below the inbox with their status texts, and opens their project", async () => {
    const entry = (fields: Partial<RecentActivityEntry>): RecentActivityEntry => ({
      projectId: "p1", projectName: "Tower", kind: "issue", id: "i1", number: 7, label: "Rebar spacing", status: "open",
      at: null, atMs: null, ...fields,
    });
    recent.loadRecentActivity.mockResolvedValueOnce([entry({}), entry({ kind: "dailyLog", id: "d1", number: null, label: "2026-12-16", status: "submitted" })]);
    const opened: string[] = [];
    render(<ActionInboxPage lang="en" projects={[{ id: "p1", name: "Tower" }]} onOpenProject={(id) => opened.push(id)} isAppAdmin={false} />);
    const panel = await screen.findByRole("region", { name: "Recent activity" });
    expect(panel.textContent).toContain("#7 Rebar spacing");
    expect(panel.textContent).toContain("Daily log 2026-12-16");
    expect(panel.textContent).toContain("Submitted");
    fireEvent.click(screen.getByText(/Rebar spacing/));
    expect(opened).toEqual(["p1"]);
  });

  it("hides the recent activity when it is empty", async () => {
    page();
    await waitFor(() => expect(recent.loadRecentActivity).toHaveBeenCalled());
    expect(screen.queryByRole("region", { name: "Recent activity" })).toBeNull();
  });
});
