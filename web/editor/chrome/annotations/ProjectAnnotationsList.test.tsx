import { cleanup, fireEvent, render, screen, waitFor } from "@testing-library/react";
import { afterEach, describe, expect, it, vi } from "vitest";
import type { MarkupRow } from "../../../markups/row";
import type { ProjectView } from "../../../projects/service";
import { ProjectAnnotationsList } from "./ProjectAnnotationsList";

afterEach(cleanup);

const sheet = { id: "s1", code: "A-101", name: "1층 평면도" };
const project = { id: "p1", sheets: [sheet], members: [{ id: "user-aaaa-1111", name: "김현장" }] } as unknown as ProjectView;
const row = (id: string, fields: Partial<MarkupRow>): MarkupRow => ({
  id,
  ann_id: `ann_${id}`,
  sheet_id: "s1",
  kind: "rect",
  payload: { type: "rect" },
  page_index: 0,
  author: "user-aaaa-1111",
  visibility: "private",
  created_at: "2026-03-05T01:00:00Z",
  ...fields,
});

describe("project annotations list", () => {
  it("groups rows by sheet in first-seen order and opens the sheet focused on the markup", async () => {
    const rows = [
      row("1", { payload: { type: "rect", label: "균열" }, page_index: 1 }),
      row("2", { sheet_id: "gone", author: "0123456789abcdef", kind: "cloud", payload: { type: "cloud", label: "  " } }),
      row("3", { visibility: "published" }),
    ];
    const onOpenSheet = vi.fn();
    render(<ProjectAnnotationsList project={project} lang="en" onOpenSheet={onOpenSheet} loadRows={async () => rows} />);
    await screen.findByText("3 annotations");
    const heads = screen.getAllByRole("button", { expanded: true }).map((b) => b.textContent);
    expect(heads).toEqual(["A-101 1층 평면도2", "Unknown sheet1"]);
    expect(screen.getByText("균열")).toBeTruthy();
    expect(screen.getByText("김현장 · Mar 5 · P2")).toBeTruthy();
    // Without a label, the kind's name in the tab's language, never its key.
    expect(screen.getByText("Cloud")).toBeTruthy();
    expect(screen.getByText("01234567 · Mar 5 · P1")).toBeTruthy();
    expect(screen.getAllByText("Published")).toHaveLength(1);
    // The unknown sheet's row has no button to open it.
    const views = screen.getAllByRole("button", { name: "View on drawing" });
    expect(views).toHaveLength(2);
    fireEvent.click(views[0]!);
    expect(onOpenSheet).toHaveBeenCalledWith(sheet, { focusMarkupId: "ann_1" });
  });

  it("keeps the previous rows when a refresh fails and shows why", async () => {
    const loadRows = vi.fn<(id: string) => Promise<MarkupRow[]>>().mockResolvedValueOnce([row("1", {})]).mockRejectedValueOnce(new Error("offline"));
    render(<ProjectAnnotationsList project={project} lang="ko" loadRows={loadRows} />);
    await screen.findByText("1개 주석");
    fireEvent.click(screen.getByRole("button", { name: "새로고침" }));
    await screen.findByText("마크업을 불러오지 못했습니다: offline");
    await waitFor(() => expect(screen.queryByText("불러오는 중…")).toBeNull());
    expect(screen.getByText("1개 주석")).toBeTruthy();
    expect(loadRows).toHaveBeenCalledWith("p1");
  });
});
