import { act, cleanup, fireEvent, render, screen } from "@testing-library/react";
import { afterEach, describe, expect, it, vi } from "vitest";
import { EN_DICTIONARY } from "../../text";
import { PdfSearchPanel, type SearchableDocument } from "./PdfSearchPanel";

afterEach(cleanup);

const doc = (pages: string[]): SearchableDocument & { getText: ReturnType<typeof vi.fn> } => ({ pageCount: pages.length, getText: vi.fn((i: number) => pages[i]!) });
const text = EN_DICTIONARY.pdfSearch;
const type = (value: string) => fireEvent.change(screen.getByRole("searchbox", { name: text.title }), { target: { value } });

describe("drawing text search panel", () => {
  it("extracts on the first query only, lists pages with their matches, and jumps", async () => {
    const plan = doc(["기초 평면도 벽체", "창호 상세", "벽체 단면 벽체"]);
    const onJump = vi.fn();
    render(<PdfSearchPanel document={plan} pageIndex={2} onJump={onJump} text={text} />);
    expect(screen.getByText(text.empty)).toBeTruthy();
    expect(plan.getText).not.toHaveBeenCalled();
    type("벽체");
    expect(screen.getByText(text.searching)).toBeTruthy();
    await screen.findByText(text.summary(3, 2));
    type("단면");
    await screen.findByText(text.summary(1, 1));
    expect(plan.getText).toHaveBeenCalledTimes(3);
    const entry = screen.getByRole("button", { name: /Page 3/ });
    expect(entry.getAttribute("aria-current")).toBe("true");
    fireEvent.click(entry);
    expect(onJump).toHaveBeenCalledWith(2);
    type("지붕");
    expect(screen.getByText(text.noResults)).toBeTruthy();
  });

  it("says a scanned drawing has no text, and drops the query when the document changes", async () => {
    const scanned = doc(["", "  "]);
    const { rerender } = render(<PdfSearchPanel document={scanned} pageIndex={0} onJump={vi.fn()} text={text} />);
    type("벽체");
    await screen.findByText(text.noTextLayer);
    await act(async () => rerender(<PdfSearchPanel document={doc(["벽체"])} pageIndex={0} onJump={vi.fn()} text={text} />));
    expect((screen.getByRole("searchbox") as HTMLInputElement).value).toBe("");
    expect(screen.getByText(text.empty)).toBeTruthy();
  });
});
