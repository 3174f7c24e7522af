import { cleanup, fireEvent, render, screen, waitFor } from "@testing-library/react";
import { afterEach, describe, expect, it, vi } from "vitest";
import type { MeetingTask } from "./service";

vi.mock("../../core/backend/client", () => ({ supabase: null, supabaseConfigured: false }));
const svc = vi.hoisted(() => ({ setMeetingTaskStatus: vi.fn(async () => undefined) }));
vi.mock("./service", () => svc);
const { TaskList } = await import("./TaskList");

const task = (fields: Partial<MeetingTask>): MeetingTask => ({
  id: "t", project_id: "p", meeting_id: "m", title: "t", detail: null, source_quote: null, assignee: null, assignee_hint: "김소장",
  due_date: null, status: "open", created_by: null, created_at: "2026-12-01T00:00:00Z", ...fields,
});
const tasks = [
  task({ id: "later", title: "도면 회신", due_date: "2999-01-01" }),
  task({ id: "late", title: "배관 점검", due_date: "2000-01-01" }),
  task({ id: "nobody", title: "자재 발주", assignee_hint: "  " }),
  task({ id: "done", title: "끝난 일", status: "done" }),
];
const titles = () => screen.getAllByRole("listitem").map((li) => li.textContent ?? "");

afterEach(cleanup);

describe("the meetings' action items", () => {
  it("list open items overdue first, filter overdue or unassigned ones, and tick one off", async () => {
    const changed = vi.fn(async () => undefined);
    render(<TaskList tasks={tasks} canWrite lang="en" onChanged={changed} onError={() => undefined} />);
    expect(titles()).toHaveLength(3);
    expect(titles()[0]).toContain("배관 점검");
    expect(titles()[0]).toContain("Overdue (~2000-01-01)");
    expect(titles()[2]).toContain("Unassigned");

    fireEvent.click(screen.getByRole("button", { name: "1 overdue" }));
    expect(titles()).toHaveLength(1);
    fireEvent.click(screen.getByRole("button", { name: "1 unassigned" }));
    expect(titles()).toEqual([expect.stringContaining("자재 발주")]);

    fireEvent.click(screen.getByRole("checkbox", { name: "Done: 자재 발주" }));
    await waitFor(() => expect(changed).toHaveBeenCalled());
    expect(svc.setMeetingTaskStatus).toHaveBeenCalledWith("nobody", "done");
  });

  it("tell readers they cannot tick items off", () => {
    render(<TaskList tasks={tasks} canWrite={false} lang="ko" onChanged={async () => undefined} onError={() => undefined} />);
    expect(screen.getByText("실행항목 완료 표시는 소유자·편집자만 할 수 있습니다.")).toBeTruthy();
    expect(screen.queryByRole("checkbox")).toBeNull();
  });
});
