import { act, cleanup, fireEvent, render, screen, within } from "@testing-library/react";
import { afterEach, describe, expect, it, vi } from "vitest";
import { KO_DICTIONARY } from "../../text";
import { QaLog } from "../panels/QaLog";
import type { Answer, Finding } from "../types";
import { ChangeSummaryDialog } from "./ChangeSummaryDialog";
import { buildChangeSummary, renderChangeSummaryMarkdown, summaryLabels } from "./changeSummary";
import { ReviewFindingsPanel, type ReviewFindingsPanelProps } from "./ReviewFindingsPanel";
import { formatLocalDate } from "../../core/local-date";

const t = KO_DICTIONARY.axReview;
afterEach(cleanup);

const finding = (id: string, outputType: string, patch: Partial<Finding> = {}): Finding => ({
  id,
  status: "pending",
  category: "mismatch",
  outputType,
  severity: "warning",
  description: `설명 ${id}`,
  confidence: 0.8,
  region: [],
  requiresEngineerReview: false,
  createdAt: new Date(0),
  ...patch,
});

function panel(findings: Finding[], patch: Partial<ReviewFindingsPanelProps> = {}) {
  const props: ReviewFindingsPanelProps = {
    findings,
    processing: false,
    ready: true,
    onRunConsistency: vi.fn(),
    onAccept: vi.fn(),
    onReject: vi.fn(),
    onClear: vi.fn(),
    onHover: vi.fn(),
    onPromote: vi.fn(() => Promise.resolve()),
    canPromote: false,
    ...patch,
  };
  render(<ReviewFindingsPanel {...props} />);
  return props;
}

const card = (description: string) => screen.getByText(description).closest("li")!;

describe("the review findings panel", () => {
  it("counts the visible findings, filters by output type and reports the card under the pointer or focus", () => {
    const props = panel([finding("a", "모순"), finding("b", "누락", { status: "accepted" }), finding("c", "모순", { status: "rejected" })]);
    expect(screen.getByText(t.findingsCount(2))).toBeTruthy();
    expect(screen.getByText(`${t.pending} 1`)).toBeTruthy();
    expect(screen.queryByText("설명 c")).toBeNull();
    fireEvent.click(screen.getByRole("button", { name: "누락 1" }));
    expect(screen.queryByText("설명 a")).toBeNull();
    expect(within(card("설명 b")).queryByRole("button", { name: t.accept })).toBeNull();
    expect(within(card("설명 b")).getByText(t.accepted)).toBeTruthy();
    fireEvent.click(screen.getByRole("button", { name: "이상치 0" }));
    expect(screen.getByText(t.tabEmpty)).toBeTruthy();
    fireEvent.click(screen.getByRole("button", { name: "전체 2" }));
    fireEvent.mouseEnter(card("설명 a"));
    fireEvent.mouseLeave(card("설명 a"));
    fireEvent.focus(card("설명 b"));
    expect(vi.mocked(props.onHover).mock.calls).toEqual([["a"], [null], ["b"]]);
    fireEvent.click(within(card("설명 a")).getByRole("button", { name: t.reject }));
    expect(props.onReject).toHaveBeenCalledWith("a");
  });

  it("waits for a document, keeps the revision comparison disabled and shows the empty note", () => {
    const props = panel([], { ready: false });
    expect(screen.getByRole("button", { name: t.runConsistency }).hasAttribute("disabled")).toBe(true);
    expect(screen.getByRole("button", { name: t.runDiff }).hasAttribute("disabled")).toBe(true);
    expect(screen.getByText(t.empty)).toBeTruthy();
    expect(props.onRunConsistency).not.toHaveBeenCalled();
  });

  it("disables both promotions while one runs, the running one saying so", async () => {
    let finish!: () => void;
    const props = panel([finding("a", "모순")], { canPromote: true, onPromote: vi.fn(() => new Promise<void>((resolve) => (finish = resolve))) });
    fireEvent.click(screen.getByRole("button", { name: t.promoteToRfi }));
    expect(props.onPromote).toHaveBeenCalledWith(expect.objectContaining({ id: "a" }), "rfi");
    expect(screen.getByRole("button", { name: t.promoting }).hasAttribute("disabled")).toBe(true);
    expect(screen.getByRole("button", { name: t.promoteToIssue }).hasAttribute("disabled")).toBe(true);
    await act(async () => finish());
    expect(screen.getByRole("button", { name: t.promoteToRfi }).hasAttribute("disabled")).toBe(false);
  });
});

describe("the change summary dialog", () => {
  it("copies the Markdown of the findings and says so for a moment", async () => {
    const writeText = vi.fn(() => Promise.resolve());
    Object.defineProperty(navigator, "clipboard", { value: { writeText }, configurable: true });
    const findings = [finding("a", "모순", { requiresEngineerReview: true })];
    render(<ChangeSummaryDialog open findings={findings} onClose={() => undefined} />);
    await act(async () => fireEvent.click(screen.getByRole("button", { name: t.summary.copy })));
    expect(writeText).toHaveBeenCalledWith(renderChangeSummaryMarkdown(buildChangeSummary(findings), summaryLabels(t, formatLocalDate())));
    expect(screen.getByRole("button", { name: t.summary.copied })).toBeTruthy();
  });

  it("offers nothing to copy or download with no findings", () => {
    const onClose = vi.fn();
    render(<ChangeSummaryDialog open findings={[]} onClose={onClose} />);
    expect(screen.getByText(t.summary.empty)).toBeTruthy();
    for (const name of [t.summary.copy, t.summary.download]) expect(screen.getByRole("button", { name }).hasAttribute("disabled")).toBe(true);
    fireEvent.click(screen.getByRole("button", { name: t.summary.close }));
    expect(onClose).toHaveBeenCalled();
  });
});

describe("the question log", () => {
  const answer = (id: string, question: string): Answer => ({ id, question, answer: `${question}의 답`, confidence: 0.42, locations: [], createdAt: new Date(0) });

  it("lists answers newest first and locates one", () => {
    const onLocate = vi.fn();
    render(<QaLog answers={[answer("1", "첫 질문"), answer("2", "둘째 질문")]} processing onLocate={onLocate} onClear={() => undefined} />);
    expect(screen.getAllByText(/질문$/).map((node) => node.textContent)).toEqual(["둘째 질문", "첫 질문"]);
    expect(screen.getByText(KO_DICTIONARY.axQa.reading)).toBeTruthy();
    expect(screen.getAllByText(`· ${KO_DICTIONARY.axQa.confidence} 42%`)).toHaveLength(2);
    fireEvent.click(screen.getAllByRole("button", { name: KO_DICTIONARY.axQa.showOnCanvas })[0]!);
    expect(onLocate).toHaveBeenCalledWith(expect.objectContaining({ id: "2" }));
  });

  it("reads while the first question is out, else says there is nothing yet", () => {
    const { rerender } = render(<QaLog answers={[]} processing onLocate={() => undefined} onClear={() => undefined} />);
    expect(screen.getByText(KO_DICTIONARY.axQa.reading)).toBeTruthy();
    rerender(<QaLog answers={[]} processing={false} onLocate={() => undefined} onClear={() => undefined} />);
    expect(screen.getByText(KO_DICTIONARY.aiPanel.qaEmpty)).toBeTruthy();
  });
});
