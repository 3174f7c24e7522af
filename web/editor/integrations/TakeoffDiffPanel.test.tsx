import { act, cleanup, fireEvent, render, screen } from "@testing-library/react";
import { afterEach, describe, expect, it, vi } from "vitest";
import { ConfirmProvider } from "../../core/feedback/confirm";
import { formatChangePercent, formatDeltaAmount, formatDeltaQuantity, formatSignedMoney } from "../../markups/takeoff/diffFormat";
import { TakeoffDiffPanel } from "./TakeoffDiffPanel";
import { testRow } from "../../markups/takeoff/testRow";

const downloads = vi.hoisted(() => [] as [Blob, string][]);
vi.mock("../../core/download", () => ({ downloadBlob: (blob: Blob, name: string) => downloads.push([blob, name]) }));

afterEach(cleanup);

const wall = (measureValue: number, amount: number | null) =>
  testRow({ id: "w", subject: "벽체", label: "외벽", measureKind: "area", unit: "㎡", measureValue, amount });

describe("TakeoffDiffPanel", () => {
  it("captures a baseline, shows what changed since, and clears it after a confirm", async () => {
    const view = render(
      <ConfirmProvider>
        <TakeoffDiffPanel liveRows={[wall(10, 1000)]} />
      </ConfirmProvider>,
    );
    expect(screen.getByText("기준 물량이 없습니다")).toBeTruthy();
    fireEvent.click(screen.getByRole("button", { name: "현재 물량 확정" }));
    expect(screen.getByText("기준과 달라진 항목이 없습니다.")).toBeTruthy();
    expect(screen.getByText(/확정 \d{4}-\d\d-\d\d \d\d:\d\d/).textContent).toContain("1개 항목");

    const door = testRow({ id: "d", subject: "창호", label: "문", measureKind: "count", unit: "개", measureValue: 2, amount: 500 });
    view.rerender(
      <ConfirmProvider>
        <TakeoffDiffPanel liveRows={[wall(12.5, 1250), door]} />
      </ConfirmProvider>,
    );
    const lines = [...document.querySelectorAll("tbody tr")].map((tr) => [...tr.children].map((td) => td.textContent));
    expect(lines).toEqual([
      ["추가", "창호", "문", "개수", "+2.00", "개", "+500", "₩500"],
      ["변경", "벽체", "외벽", "면적", "+2.50", "㎡", "+250", "₩750"],
    ]);
    expect(screen.getByText(/증감률/).textContent).toBe("증감률 +75.0%");
    expect(document.querySelector("thead th[title]")!.getAttribute("title")).toBe("Δ면적 · Δ개수");

    fireEvent.click(screen.getByRole("button", { name: "기준 삭제" }));
    await act(async () => fireEvent.click(screen.getAllByRole("button", { name: "기준 삭제" }).at(-1)!));
    expect(screen.getByText("기준 물량이 없습니다")).toBeTruthy();
  });

  it("shows the new-item text for a change against a baseline without amounts", () => {
    const panel = (amount: number | null) => (
      <ConfirmProvider>
        <TakeoffDiffPanel liveRows={[wall(10, amount)]} />
      </ConfirmProvider>
    );
    const view = render(panel(null));
    fireEvent.click(screen.getByRole("button", { name: "현재 물량 확정" }));
    view.rerender(panel(500));
    expect(screen.getByText(/증감률/).textContent).toBe("증감률 신규");
  });
});

describe("the difference report", () => {
  it("saves a PDF named by the UTC date, also when the Korean font cannot be fetched", async () => {
    const fetchSpy = vi.spyOn(globalThis, "fetch").mockResolvedValue(new Response(null, { status: 404 }));
    const view = (amount: number) => (
      <ConfirmProvider>
        <TakeoffDiffPanel liveRows={[wall(10, amount)]} sheetLabel="평면도" />
      </ConfirmProvider>
    );
    const rendered = render(view(1000));
    expect((screen.getByRole("button", { name: "PDF 보고서" }) as HTMLButtonElement).disabled).toBe(true);
    fireEvent.click(screen.getByRole("button", { name: "현재 물량 확정" }));
    rendered.rerender(view(1500));
    await act(async () => fireEvent.click(screen.getByRole("button", { name: "PDF 보고서" })));
    await vi.waitFor(() => expect(downloads).toHaveLength(1));
    const [blob, name] = downloads[0]!;
    expect(name).toMatch(/^takeoff-diff-\d{4}-\d{2}-\d{2}\.pdf$/);
    expect(new TextDecoder().decode((await blob.arrayBuffer()).slice(0, 5))).toBe("%PDF-");
    fetchSpy.mockRestore();
  });
});

describe("difference formats", () => {
  it.each([
    [formatDeltaQuantity(1234.5), "+1,234.50"],
    [formatDeltaQuantity(-0.25), "-0.25"],
    [formatDeltaQuantity(0.001), "0"],
    [formatDeltaAmount(-1234.4), "-1,234"],
    [formatDeltaAmount(0.2), "0"],
    [formatSignedMoney(-1030), "-₩1,030"],
    [formatSignedMoney(2500), "₩2,500"],
    [formatChangePercent(-44.78, "신규"), "-44.8%"],
    [formatChangePercent(0.01, "신규"), "0.0%"],
  ])("%j", (written, expected) => {
    expect(written).toBe(expected);
  });
});
