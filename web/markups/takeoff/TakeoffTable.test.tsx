import { cleanup, fireEvent, render, screen, within } from "@testing-library/react";
import { afterEach, describe, expect, it, vi } from "vitest";
import { calibrateFromScale } from "../calibration";
import type { Markup } from "../markup";
import { rectPoints, testMarkup } from "../testMarkup";
import { ColorSwatchPicker } from "./ColorSwatchPicker";
import { ResizeHandle, clampListHeight } from "./ResizeHandle";
import { TakeoffTable, type TakeoffTableProps } from "./TakeoffTable";

afterEach(cleanup);

const calibration = calibrateFromScale("1:100");
const areaMarkup = (id: string, fields: Partial<Markup> = {}): Markup =>
  testMarkup({
    id,
    type: "measurement",
    geometry: { type: "polygon", points: rectPoints(0, 0, 100, 100) },
    payload: { measurement: { type: "area", valueInSqm: 10 } },
    ...fields,
  });

function renderTable(annotations: Markup[], props: Partial<TakeoffTableProps> = {}) {
  const handlers = {
    onSelect: vi.fn(),
    onCenter: vi.fn(),
    onHover: vi.fn(),
    onRename: vi.fn(),
    onStatusChange: vi.fn(),
    onUnitPriceChange: vi.fn(),
  };
  render(
    <TakeoffTable
      annotations={annotations}
      calibrationFor={() => calibration}
      selectedIds={new Set()}
      dock="bottom"
      currentPageIndex={0}
      currentFileId={null}
      scope="all"
      authorNames={{}}
      {...handlers}
      {...props}
    />,
  );
  return handlers;
}

const dataRows = () => [...document.querySelectorAll("tr[data-row-id]")];

describe("TakeoffTable", () => {
  it("renders only the rows in view of 5,000 markups, with totals over all of them", () => {
    const many = Array.from({ length: 5000 }, (_, i) => areaMarkup(`m${i}`, { subject: "벽체" }));
    renderTable(many);
    expect(dataRows().length).toBeGreaterThan(10);
    expect(dataRows().length).toBeLessThan(100);
    expect(screen.getByText("5,000 / 5,000")).toBeTruthy();
    expect(document.querySelector("footer")!.textContent).toContain("50,000.00 ㎡");
  });

  it("filters, sorts and selects; a click centres the view on the markup", () => {
    const markups = [
      areaMarkup("a", { subject: "벽체", label: "1층 벽", unitPrice: 100 }),
      areaMarkup("b", { subject: "바닥", label: "슬래브", unitPrice: 300, geometry: { type: "polygon", points: rectPoints(200, 0, 40, 20) } }),
      testMarkup({ id: "c", type: "text", label: "메모" }),
    ];
    const handlers = renderTable(markups);
    fireEvent.click(screen.getByRole("button", { name: "분류별 묶기" }));
    fireEvent.click(screen.getByRole("button", { name: "금액" }));
    fireEvent.click(screen.getByRole("button", { name: "금액" }));
    expect(dataRows().map((r) => r.getAttribute("data-row-id"))).toEqual(["b", "a", "c"]);
    fireEvent.change(screen.getByRole("searchbox"), { target: { value: " 슬래 " } });
    expect(dataRows().map((r) => r.getAttribute("data-row-id"))).toEqual(["b"]);
    fireEvent.click(dataRows()[0]!);
    expect(handlers.onSelect).toHaveBeenCalledWith(["b"]);
    expect(handlers.onCenter).toHaveBeenCalledWith({ x: 220, y: 10 });
    fireEvent.click(screen.getByRole("button", { name: "필터 지우기" }));
    fireEvent.click(within(document.querySelector("[aria-label='종류']")!).getByRole("button", { name: /텍스트/ }));
    expect(dataRows().map((r) => r.getAttribute("data-row-id"))).toEqual(["c"]);
  });

  it("groups by subject with subtotals and collapses a group", () => {
    renderTable([areaMarkup("a", { subject: "벽체", unitPrice: 10 }), areaMarkup("b", { subject: "바닥" }), areaMarkup("c", { subject: "벽체" })]);
    const group = screen.getByRole("button", { name: /벽체 \(2\)/ });
    expect(group.closest("td")!.textContent).toContain("20.00 ㎡");
    expect(group.closest("td")!.textContent).toContain("₩100");
    fireEvent.click(group);
    expect(dataRows().map((r) => r.getAttribute("data-row-id"))).toEqual(["b"]);
  });

  it("applies a typed unit price to the whole selection and ignores text that is not a price", () => {
    const handlers = renderTable([areaMarkup("a"), areaMarkup("b"), areaMarkup("c")], { selectedIds: new Set(["a", "b"]) });
    const priceCell = (id: string) => document.querySelector(`tr[data-row-id='${id}']`)!.children[8]!;
    const type = (id: string, text: string) => {
      fireEvent.doubleClick(priceCell(id));
      const input = priceCell(id).querySelector("input")!;
      fireEvent.change(input, { target: { value: text } });
      fireEvent.keyDown(input, { key: "Enter" });
    };
    type("a", "₩ 12,000");
    type("c", "-5");
    type("c", "abc");
    type("c", "");
    expect(handlers.onUnitPriceChange.mock.calls).toEqual([
      [["a", "b"], 12000],
      [["c"], null],
    ]);
  });

  it("hides the quantity columns and the footer in review mode but keeps the CSV export", () => {
    renderTable([areaMarkup("a")], { mode: "review" });
    expect(document.querySelectorAll("th").length).toBe(10);
    expect(document.querySelector("footer")).toBeNull();
    expect((screen.getByRole("button", { name: "CSV" }) as HTMLButtonElement).disabled).toBe(false);
  });

  it("tells an empty list from one filtered empty", () => {
    renderTable([]);
    expect(screen.getByText("마크업이 없습니다.")).toBeTruthy();
    expect((screen.getByRole("button", { name: "CSV" }) as HTMLButtonElement).disabled).toBe(true);
  });
});

describe("ResizeHandle and ColorSwatchPicker", () => {
  it("keeps the list between its minimum and a height that leaves the header on screen", () => {
    expect([clampListHeight(40, 800), clampListHeight(300, 800), clampListHeight(5000, 800)]).toEqual([120, 300, 752]);
    const onResize = vi.fn();
    render(<ResizeHandle height={300} onResize={onResize} />);
    const handle = screen.getByRole("separator", { name: "마크업 목록 높이 조절" });
    fireEvent.pointerDown(handle, { clientY: 500 });
    expect(document.body.style.cursor).toBe("ns-resize");
    fireEvent.pointerMove(handle, { clientY: 450 });
    fireEvent.pointerUp(handle);
    fireEvent.pointerMove(handle, { clientY: 100 });
    expect(onResize.mock.calls).toEqual([[350]]);
    expect(document.body.style.cursor).toBe("");
  });

  it("marks the current colour ignoring case and reports the picked one", () => {
    const onChange = vi.fn();
    render(<ColorSwatchPicker color="#dc2626" onChange={onChange} />);
    fireEvent.click(screen.getByRole("button", { name: "색 변경" }));
    expect(screen.getByRole("option", { selected: true }).getAttribute("aria-label")).toBe("빨강");
    fireEvent.click(screen.getByRole("option", { name: "청록" }));
    expect(onChange).toHaveBeenCalledWith("#0D9488");
    expect(screen.queryByRole("listbox")).toBeNull();
  });
});
