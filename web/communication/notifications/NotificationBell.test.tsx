import { act, cleanup, fireEvent, render, screen, waitFor } from "@testing-library/react";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import type { NotificationRow } from "./model";

vi.mock("../../core/backend/client", () => ({ notificationBellConfigured: true, supabase: null }));
const svc = vi.hoisted(() => ({
  live: null as ((row: NotificationRow) => void) | null,
  countUnreadNotifications: vi.fn(async () => 1),
  listNotifications: vi.fn(async (): Promise<NotificationRow[]> => []),
  markNotificationsRead: vi.fn(async () => 1),
  markAllNotificationsRead: vi.fn(async () => 1),
  recordNotificationAcknowledgement: vi.fn(async () => "ack-1"),
  loadTitles: vi.fn(async (_kind: string): Promise<Map<string, unknown>> => new Map()),
  loadDmPreviews: vi.fn(async (): Promise<Map<string, unknown>> => new Map()),
}));
vi.mock("./service", () => ({
  ...svc,
  subscribeNotifications: (onRow: (row: NotificationRow) => void) => {
    svc.live = onRow;
    return () => (svc.live = null);
  },
}));
const { NotificationBell } = await import("./NotificationBell");

function row(fields: Partial<NotificationRow>): NotificationRow {
  return {
    id: "n1", kind: "assignee", project_id: "p1", created_at: new Date().toISOString(), read_at: null,
    plan_sheet_id: null, sheet_id: null, issue_id: "i1", rfi_id: null, submittal_id: null, channel_id: null,
    message_id: null, plan_recipient_id: null, plan_subject: null, plan_body: null, ...fields,
  };
}

beforeEach(() => vi.clearAllMocks());
afterEach(cleanup);

describe("NotificationBell", () => {
  it("counts live rows, opens a notification read and hands its target over", async () => {
    const opened = vi.fn();
    render(<NotificationBell lang="ko" hasUser onOpenTarget={opened} />);
    await waitFor(() => expect(screen.getByTestId("nt-unread-dot")).toBeTruthy());
    svc.listNotifications.mockResolvedValueOnce([row({ id: "n1" }), row({ id: "n2", read_at: "2026-12-01T00:00:00Z", kind: "odd" })]);
    svc.loadTitles.mockImplementation(async (kind: string) =>
      kind === "issue" ? new Map([["i1", { number: 7, title: "균열", status: "open", chainId: "c1" }]]) : new Map());
    fireEvent.click(screen.getByRole("button", { name: "알림" }));
    await screen.findAllByText("검측 #7 균열");
    expect(screen.getByText("새 검측")).toBeTruthy();

    act(() => svc.live?.(row({ id: "n1" })));
    expect(screen.getAllByText("검측 #7 균열")).toHaveLength(2);

    fireEvent.click(screen.getAllByText("검측 #7 균열")[0]!);
    expect(svc.markNotificationsRead).toHaveBeenCalledWith(["n1"]);
    expect(svc.recordNotificationAcknowledgement).not.toHaveBeenCalled();
    expect(opened).toHaveBeenCalledWith({ kind: "issue", projectId: "p1", entityId: "i1", chainId: "c1", messageId: null });
    expect(screen.queryByTestId("nt-unread-dot")).toBeNull();
  });

  it("records plan notices viewed and acknowledged with their keys, and shows the to-do count", async () => {
    const inbox = vi.fn();
    render(<NotificationBell lang="en" hasUser todoCount={12} onOpenInbox={inbox} onOpenTarget={() => undefined} />);
    expect(screen.getByText("9+")).toBeTruthy();
    svc.listNotifications.mockResolvedValueOnce([
      row({ id: "p9", kind: "change_notification", issue_id: null, plan_recipient_id: "r1", plan_subject: "Wall moved", read_at: "2026-12-01T00:00:00Z" }),
    ]);
    fireEvent.click(screen.getByRole("button", { name: "Notifications" }));
    fireEvent.click(await screen.findByRole("button", { name: "Acknowledge" }));
    await screen.findByRole("button", { name: "Acknowledged" });
    expect(svc.recordNotificationAcknowledgement).toHaveBeenCalledWith("r1", "acknowledged", "notification:p9:acknowledged");
    fireEvent.click(screen.getByText("Wall moved"));
    expect(svc.markNotificationsRead).not.toHaveBeenCalled();
    expect(svc.recordNotificationAcknowledgement).toHaveBeenCalledWith("r1", "viewed", "notification:p9:viewed");
    fireEvent.click(screen.getByRole("button", { name: "Notifications" }));
    fireEvent.click(await screen.findByText("12 to-dos"));
    expect(inbox).toHaveBeenCalled();
  });
});
