import { cleanup, fireEvent, render, screen, within } from "@testing-library/react";
import { afterEach, describe, expect, it, vi } from "vitest";
import type { DrawingDocument } from "../../documents/drawingDocument";
import { DocBar } from "./DocBar";
import { FillThresholdBar } from "./FillThresholdBar";
import { SheetStrip, type StripFile } from "./SheetStrip";

afterEach(cleanup);

const doc = (pages: number): DrawingDocument =>
  ({
    pageCount: pages,
    closed: false,
    getPageSize: () => ({ width: 595, height: 842 }),
    getText: () => "",
    renderPage: () => Promise.reject(new Error("no canvas here")),
    pageToBase64: () => Promise.reject(new Error("unused")),
    close: () => {},
  }) as DrawingDocument;
const file = (id: string, fileName: string, pages: number): StripFile => ({ id, fileName, pageCount: pages, doc: doc(pages) });

describe("sheet strip", () => {
  it("badges only the active file's pages, marks its current page and reports picks by file and page", () => {
    const onSheetChange = vi.fn();
    const onRemoveFile = vi.fn();
    render(
      <SheetStrip
        files={[file("f0", "A.pdf", 2), file("f1", "B.pdf", 2)]}
        activeFileId="f1"
        activePageIndex={1}
        onSheetChange={onSheetChange}
        onRemoveFile={onRemoveFile}
        countByPage={new Map([[0, 3], [1, 1]])}
      />,
    );
    expect(screen.getByText("마크업 4개")).toBeTruthy();
    const badges = screen.getAllByTitle(/^이 페이지 마크업/);
    expect(badges.map((b) => [b.closest("button")!.getAttribute("aria-label"), b.textContent])).toEqual([
      ["B.pdf 1페이지", "3"],
      ["B.pdf 2페이지", "1"],
    ]);
    const current = screen.getByRole("button", { name: "B.pdf 2페이지" });
    expect(current.getAttribute("aria-current")).toBe("page");
    expect(screen.getByRole("button", { name: "A.pdf 2페이지" }).getAttribute("aria-current")).toBeNull();
    // A thumbnail whose render failed keeps its placeholder at the page's proportions.
    expect((within(current).getByText("2").previousSibling as HTMLElement).style.height).toBe("142px");
    fireEvent.click(screen.getByRole("button", { name: "A.pdf 1페이지" }));
    expect(onSheetChange).toHaveBeenCalledWith("f0", 0);
    fireEvent.click(screen.getByRole("button", { name: "A.pdf 제거" }));
    expect(onRemoveFile).toHaveBeenCalledWith("f0");
  });
});

describe("document bar", () => {
  const bar = (props: Partial<Parameters<typeof DocBar>[0]> = {}) => {
    const onPageChange = vi.fn();
    render(<DocBar fileName="A.pdf" page={1} pageCount={3} onPageChange={onPageChange} scaleApplied={false} onResetView={() => {}} {...props} />);
    return onPageChange;
  };

  it("steps pages as 0-based indices and stops at both ends", () => {
    const onPageChange = bar({ page: 1 });
    expect((screen.getByRole("button", { name: "이전 페이지" }) as HTMLButtonElement).disabled).toBe(true);
    fireEvent.click(screen.getByRole("button", { name: "다음 페이지" }));
    expect(onPageChange).toHaveBeenCalledWith(1);
    expect(screen.getByText("페이지 1/3")).toBeTruthy();
  });

  it.each([
    [{ scaleApplied: true, scaleLabel: "1:100" }, "축척 1:100"],
    [{ scaleApplied: false }, "축척 미설정"],
  ])("shows the scale badge for %o", (props, text) => {
    bar(props);
    expect(screen.getByText(text)).toBeTruthy();
  });

  it("offers the retrying chip instead of the save button when the editor autosaves", () => {
    const onSaveRetry = vi.fn();
    bar({ saveStatus: "error", onSaveRetry, onSave: () => {} });
    const chip = screen.getByRole("button", { name: /저장 실패 · 재시도/ });
    expect(chip.getAttribute("data-state")).toBe("error");
    fireEvent.click(chip);
    expect(onSaveRetry).toHaveBeenCalledOnce();
    expect(screen.queryByRole("button", { name: "저장됨 · PDF 표준 주석" })).toBeNull();
  });

  it.each([
    [null, "저장됨"],
    [{ pending: 3 }, "이 기기에만 저장됨 · 동기화 대기 3건"],
    [{ pending: null }, "이 기기에 저장됨"],
    [{ pending: 0 }, "저장됨"],
  ])("says where the saved edits are (device %o)", (saveDevice, text) => {
    bar({ saveStatus: "saved", onSaveRetry: () => {}, saveDevice });
    expect(screen.getByText(text)).toBeTruthy();
  });
});

describe("fill bar", () => {
  it("keeps the slider at 40 or more although the tool accepts lower thresholds", () => {
    const onThresholdChange = vi.fn();
    render(<FillThresholdBar threshold={1} onThresholdChange={onThresholdChange} />);
    const slider = screen.getByLabelText("경계 감도") as HTMLInputElement;
    expect([slider.min, slider.max, slider.step, slider.value]).toEqual(["40", "220", "1", "40"]);
    fireEvent.change(slider, { target: { value: "150" } });
    expect(onThresholdChange).toHaveBeenCalledWith(150);
  });
});
