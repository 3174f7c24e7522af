import { cleanup, fireEvent, render, screen } from "@testing-library/react";
import { afterEach, describe, expect, it, vi } from "vitest";
import { EditorRfiPanel, type EditorRfiPanelProps } from "./EditorRfiPanel";
import type { Rfi } from "./types";

afterEach(cleanup);

const rfi = (id: string, number: number, fields: Partial<Rfi>): Rfi => ({
  id, project_id: "p", number, subject: `RFI ${number}`, question: "", answer: null, answered_by: null, answered_at: null,
  status: "open", priority: "normal", discipline: null, ball_in_court: null, due_date: null, created_by: null,
  created_at: "", updated_at: "", chain_id: "c1", sheet_id: "s1", page_index: 0, pin_x: 1, pin_y: 2, ...fields,
});

function panel(props: Partial<EditorRfiPanelProps> = {}) {
  const all: EditorRfiPanelProps = {
    projectId: "p", sheetId: "s1", chainId: "c1", role: "reviewer",
    rfis: [rfi("a", 1, {}), rfi("b", 2, { chain_id: "c9", sheet_id: "s9" }), rfi("c", 3, { pin_x: null })],
    placing: false, canPin: true, onTogglePlacing: vi.fn(), pendingPin: null, onFocusRfi: vi.fn(), onCreated: vi.fn(), onClose: vi.fn(),
    ...props,
  };
  render(<EditorRfiPanel {...all} />);
  return all;
}

describe("editor RFI panel", () => {
  it("lists only the RFIs pinned on this drawing and focuses one on click", () => {
    const props = panel();
    expect(screen.getAllByRole("listitem").map((li) => li.textContent)).toEqual(["R1RFI 1접수"]);
    fireEvent.click(screen.getByRole("button", { name: /RFI 1/ }));
    expect(props.onFocusRfi).toHaveBeenCalledWith("a");
  });

  it("offers pin placement to collaborators only, and asks for a subject before creating", () => {
    panel({ role: "viewer" });
    expect(screen.queryByRole("button", { name: "새 RFI(핀)" })).toBeNull();
    cleanup();
    // A superseded version opened read-only takes no new pin.
    panel({ canPin: false });
    expect(screen.queryByRole("button", { name: "새 RFI(핀)" })).toBeNull();
    cleanup();
    const props = panel({ placing: true, pendingPin: { page: 0, x: 5, y: 6 } });
    expect(screen.getByRole("button", { name: "도면을 클릭해 핀 배치" }).getAttribute("aria-pressed")).toBe("true");
    fireEvent.click(screen.getByRole("button", { name: "등록" }));
    expect(screen.getByRole("alert").textContent).toBe("제목을 입력하세요.");
    expect(props.onCreated).not.toHaveBeenCalled();
  });

  it("shows the empty state without pinned RFIs", () => {
    panel({ rfis: [] });
    expect(screen.getByText("이 도면에 연결된 RFI가 없습니다.")).toBeTruthy();
  });
});
