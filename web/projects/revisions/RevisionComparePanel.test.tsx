import { cleanup, fireEvent, render, screen } from "@testing-library/react";
import { afterEach, describe, expect, it, vi } from "vitest";
import type { DrawingDocument } from "../../documents/drawingDocument";
import { LangContext } from "../../text/lang";
import type { CandidateMarkup } from "./compare-model";
import { RevisionComparePanel, type CompareFile } from "./RevisionComparePanel";

const W = 110, H = 60;
const white = () => new Uint8ClampedArray(W * H * 4).fill(255);
function withBlock(data: Uint8ClampedArray, x0: number, y0: number, size: number) {
  for (let y = y0; y < y0 + size; y++) for (let x = x0; x < x0 + size; x++) data.set([0, 0, 0, 255], (y * W + x) * 4);
  return data;
}
const pair = vi.hoisted(() => ({ comparePair: vi.fn() }));
vi.mock("./compare-raster", () => pair);

afterEach(cleanup);

const doc = { pageCount: 1, getPageSize: () => ({ width: 220, height: 120 }), close: vi.fn() } as unknown as DrawingDocument;
const files: CompareFile[] = [
  { id: "f0", fileName: "v1.pdf", doc, pageCount: 1 },
  { id: "f1", fileName: "v2.pdf", doc, pageCount: 1 },
];

function open(pending: () => number | null, onAddAnnotations = vi.fn()) {
  render(
    <LangContext.Provider value={{ lang: "ko", setLang: () => undefined }}>
      <RevisionComparePanel files={files} activeFileId="f1" activePageIndex={0} onAddAnnotations={onAddAnnotations} nextRevisionNumber={() => 5} pendingCandidateCount={pending} />
    </LangContext.Provider>,
  );
  return onAddAnnotations;
}

describe("the revision compare panel", () => {
  it("compares, offers marks from R5 once until the candidates are handled, and a new sensitivity clears the result", async () => {
    pair.comparePair.mockResolvedValue({ before: { data: white(), width: W, height: H }, after: { data: withBlock(white(), 20, 10, 12), width: W, height: H } });
    let pendingNow = 0;
    // The editor's store holds the new candidates as pending at once.
    const add = open(() => pendingNow, vi.fn((markups: CandidateMarkup[]) => void (pendingNow += markups.length)));
    fireEvent.change(screen.getByRole("combobox", { name: "이전" }), { target: { value: "f0" } });
    fireEvent.click(screen.getByRole("button", { name: "비교" }));
    const marks = await screen.findByRole("button", { name: /^번호 1개 달기$/ });
    expect(screen.getByText(/^추가 144픽셀 · 삭제 0픽셀 · 변경률/)).toBeTruthy();
    expect(pair.comparePair).toHaveBeenCalledWith({ doc, page: 0 }, { doc, page: 0 });

    fireEvent.click(marks);
    const [added] = add.mock.calls[0]! as [CandidateMarkup[]];
    expect(added).toHaveLength(1);
    expect(added[0]).toMatchObject({ type: "text", source: "ai", status: "pending", label: "R5", fileId: "f1", sheetId: "f1:0", pageIndex: 0 });
    fireEvent.click(screen.getByRole("button", { name: "번호 1개 달기" }));
    expect(add).toHaveBeenCalledTimes(1);
    expect((screen.getByRole("button", { name: "번호 1개 달기" }) as HTMLButtonElement).disabled).toBe(true);

    fireEvent.change(screen.getByRole("slider"), { target: { value: "200" } });
    expect(screen.queryByRole("button", { name: "번호 1개 달기" })).toBeNull();
  });

  it.each([
    ["an identical pair", () => white(), "바뀐 곳이 없습니다"],
    ["one scattered pixel", () => withBlock(white(), 50, 30, 1), "바뀐 곳이 흩어져 있어 표시할 만큼 큰 영역이 없습니다"],
  ])("reports %s without candidates", async (_case, after, text) => {
    pair.comparePair.mockResolvedValue({ before: { data: white(), width: W, height: H }, after: { data: after(), width: W, height: H } });
    open(() => 0);
    fireEvent.click(screen.getByRole("button", { name: "비교" }));
    await screen.findByText(text);
  });

  it("shows the compare error and no result when rendering fails", async () => {
    pair.comparePair.mockRejectedValue(new Error("2D context unavailable"));
    open(() => 0);
    fireEvent.click(screen.getByRole("button", { name: "비교" }));
    await screen.findByText("비교하지 못했습니다");
  });
});
