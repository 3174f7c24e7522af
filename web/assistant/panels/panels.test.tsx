import { cleanup, fireEvent, render, screen } from "@testing-library/react";
import { afterEach, describe, expect, it, vi } from "vitest";
import { KO_DICTIONARY } from "../../text";
import type { Ax1Measurement, Ax1Proposal } from "../estimate/estimateStore";
import { AiCommandBar } from "./AiCommandBar";
import { AiPanel } from "./AiPanel";
import { Ax1EstimatePanel, type Ax1EstimatePanelProps } from "./Ax1EstimatePanel";
import { Ax1MeasurementList } from "./Ax1MeasurementList";

const t = KO_DICTIONARY.ax1;
afterEach(cleanup);

const proposal = (patch: Partial<Ax1Proposal> = {}): Ax1Proposal => ({
  status: "proposed",
  regionId: "r1",
  label: "거실",
  poly: [],
  area: 1234.5,
  thickness: 0.21,
  vol: 259.245,
  conf: 0.42,
  evidence: "외곽선 · THK 210",
  edited: false,
  ...patch,
});

function panel(estimate: Partial<Ax1EstimatePanelProps["estimate"]>, imageSheet = false) {
  const handlers = { onAnalyze: vi.fn(), onApplyScale: vi.fn(), onAccept: vi.fn() };
  const full: Ax1EstimatePanelProps["estimate"] = {
    analysisStatus: "ready",
    analysisError: null,
    scaleApplied: true,
    detectedScale: null,
    scaleConfidence: 0,
    detectedCount: 0,
    suggestion: null,
    lastAccepted: null,
    toggleDetection: vi.fn(),
    propose: vi.fn(),
    toggleEdit: vi.fn(),
    reject: vi.fn(),
    ...estimate,
  };
  render(<Ax1EstimatePanel estimate={full} imageSheet={imageSheet} {...handlers} />);
  return { ...handlers, estimate: full };
}

describe("estimate panel states", () => {
  it.each<[string, Partial<Ax1EstimatePanelProps["estimate"]>, boolean, string[]]>([
    ["idle", { analysisStatus: "idle" }, false, [t.idleTitle, t.idleBtn]],
    ["analyzing", { analysisStatus: "analyzing" }, false, [t.analyzing]],
    ["no credential", { analysisStatus: "no-credential" }, false, [t.needTokenTitle, t.needTokenStep1, t.needTokenStep2, t.needTokenStep3, t.retry]],
    ["error with its message", { analysisStatus: "error", analysisError: "AI proxy error 500: 실패" }, false, [t.analyzeFailed, "AI proxy error 500: 실패", t.retry]],
    ["error without a message", { analysisStatus: "error" }, false, [t.analyzeFailedBody]],
    ["no scale, one read", { scaleApplied: false, detectedScale: "1:100", scaleConfidence: 0.876 }, false, [t.ambientTitle, t.scaleSuggest("1:100", 88)]],
    ["no scale, none read", { scaleApplied: false }, false, [t.scaleUnreadable]],
    ["no scale on an image sheet", { scaleApplied: false, detectedScale: "1:100" }, true, [t.imageScaleManualOnly]],
    ["scale, no proposal", { detectedCount: 3 }, false, [t.detectRooms(3), t.onCanvas, t.showAll, t.propose]],
    ["after an acceptance", { lastAccepted: {} as Ax1Measurement }, false, [t.accepted, t.human, t.propose]],
    ["measuring", { suggestion: proposal({ status: "measuring" }) }, false, [t.measuring]],
  ])("%s", (_name, estimate, imageSheet, texts) => {
    panel(estimate, imageSheet);
    for (const text of texts) expect(screen.getAllByText(text, { exact: false }).length).toBeGreaterThan(0);
  });

  it("shows a proposal with its figures, the low-confidence warning and the actions", () => {
    const { estimate, onAccept } = panel({ suggestion: proposal() });
    expect(screen.getByText(t.lowConfWarn)).toBeTruthy();
    expect(screen.getByText("259.25 ㎥")).toBeTruthy();
    expect(screen.getByText("1,234.50 ㎡")).toBeTruthy();
    expect(screen.getByText("0.21 m")).toBeTruthy();
    expect(screen.getByText(/외곽선 · THK 210/)).toBeTruthy();
    fireEvent.click(screen.getByRole("button", { name: t.accept }));
    fireEvent.click(screen.getByRole("button", { name: t.edit }));
    fireEvent.click(screen.getByRole("button", { name: t.reject }));
    expect(onAccept).toHaveBeenCalledOnce();
    expect(estimate.toggleEdit).toHaveBeenCalledOnce();
    expect(estimate.reject).toHaveBeenCalledOnce();
  });

  it("while editing offers done instead of accept, and an edited proposal reads as drawn", () => {
    panel({ suggestion: proposal({ status: "editing", edited: true, conf: 0.9 }) });
    expect(screen.queryByRole("button", { name: t.accept })).toBeNull();
    expect(screen.getByRole("button", { name: t.doneEdit })).toBeTruthy();
    expect(screen.getByText(new RegExp(t.evidenceDrawn))).toBeTruthy();
    expect(screen.getByText(t.recalc)).toBeTruthy();
    expect(screen.queryByText(t.lowConfWarn)).toBeNull();
  });

  it("retries from the failure states and applies the read scale", () => {
    const failed = panel({ analysisStatus: "no-credential" });
    fireEvent.click(screen.getByRole("button", { name: t.retry }));
    expect(failed.onAnalyze).toHaveBeenCalledOnce();
    cleanup();
    const unscaled = panel({ scaleApplied: false, detectedScale: "1:50", scaleConfidence: 0.5 });
    fireEvent.click(screen.getByRole("button", { name: t.scaleSuggest("1:50", 50) }));
    expect(unscaled.onApplyScale).toHaveBeenCalledOnce();
  });
});

describe("measurement list", () => {
  const m = (id: string, vol: number): Ax1Measurement => ({ id, regionId: id, label: `슬래브 ${id}`, poly: [], area: 10, thickness: 0.24, vol, evidence: "", source: "ai" });

  it("hints when empty and totals the volumes", () => {
    const onRemove = vi.fn();
    const { rerender } = render(<Ax1MeasurementList measurements={[]} onRemove={onRemove} />);
    expect(screen.getByText(t.regionHint)).toBeTruthy();
    rerender(<Ax1MeasurementList measurements={[m("a", 2.4), m("b", 1000.005)]} onRemove={onRemove} />);
    expect(screen.getByText("1,002.41 ㎥")).toBeTruthy();
    expect(screen.getAllByText(/· AI$/)).toHaveLength(2);
    fireEvent.click(screen.getByRole("button", { name: t.removeMeasurement("슬래브 b") }));
    expect(onRemove).toHaveBeenCalledWith("b");
  });
});

describe("command bar", () => {
  it("submits the trimmed text on Enter, empties the input and ignores blank text", () => {
    const onSubmit = vi.fn();
    render(<AiCommandBar onSubmit={onSubmit} />);
    const input = screen.getByRole<HTMLInputElement>("textbox");
    expect(input.placeholder).toBe(t.commandPh);
    fireEvent.change(input, { target: { value: "   " } });
    fireEvent.submit(input.form!);
    expect(onSubmit).not.toHaveBeenCalled();
    fireEvent.change(input, { target: { value: "  슬래브 물량 뽑아줘 " } });
    fireEvent.submit(input.form!);
    expect(onSubmit).toHaveBeenCalledWith("슬래브 물량 뽑아줘");
    expect(input.value).toBe("");
    expect(screen.getByRole("button", { name: t.commandMic })).toHaveProperty("disabled", true);
  });
});

describe("the AI panel's tabs", () => {
  it("shows the active tab's slot, counts only above zero and moves with the arrow keys", () => {
    const onTabChange = vi.fn();
    const slots = { estimate: <p>적산 본문</p>, review: <p>검토 본문</p>, qa: <p>질문 본문</p>, calc: <p>계산 본문</p> };
    render(<AiPanel activeTab="review" onTabChange={onTabChange} slots={slots} reviewCount={3} qaCount={0} />);
    const tabs = screen.getAllByRole("tab");
    expect(screen.getByRole("tablist", { name: KO_DICTIONARY.aiPanel.title })).toBeTruthy();
    expect(tabs.map((tab) => tab.textContent)).toEqual(["적산", "검토3", "질문", "계산"]);
    expect(tabs[1]!.getAttribute("aria-selected")).toBe("true");
    expect(screen.getByRole("tabpanel").textContent).toBe("검토 본문");
    fireEvent.click(tabs[3]!);
    fireEvent.keyDown(tabs[1]!, { key: "ArrowLeft" });
    expect(onTabChange.mock.calls).toEqual([["calc"], ["estimate"]]);
  });
});
