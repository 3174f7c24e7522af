import { cleanup, fireEvent, render, screen, waitFor } from "@testing-library/react";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import type { InboxItem } from "./service";

vi.mock("../../core/backend/client", () => ({ supabase: null, supabaseConfigured: false }));
const svc = vi.hoisted(() => ({
  queryActionInbox: vi.fn(async (): Promise<InboxItem[]> => []),
  approveApprovalRequest: vi.fn(async (id: string) => id),
  transitionAction: vi.fn(async () => ({ actionId: "a1", status: "accepted", revision: 2, updatedAt: "" })),
  queryProjectTimeline: vi.fn(async () => []),
}));
vi.mock("./service", async (original) => ({ ...(await original<typeof import("./service")>()), ...svc }));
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
});
