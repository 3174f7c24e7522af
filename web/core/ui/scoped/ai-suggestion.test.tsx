import { cleanup, fireEvent, render, screen } from "@testing-library/react";
import { afterEach, describe, expect, it, vi } from "vitest";
import { confidenceTone, formatFigure } from "./ai-suggestion";
import { AiSuggestionCard } from "./AiSuggestionCard";

afterEach(cleanup);

const suggestion = {
  confidence: 0.79,
  result: { value: 1234.567, unit: "㎡" },
  evidence: { label: "슬래브", points: [[0, 0], [1, 0], [1, 1], [0, 1]] },
  prompt: "3층 슬래브 면적",
};

describe("AI suggestion card", () => {
  it.each([
    [0.8, "ai"],
    [0.79, "warn"],
    [0.5, "warn"],
    [0.49, "danger"],
  ])("confidence %s is shown in the %s colour", (confidence, tone) => expect(confidenceTone(confidence)).toBe(tone));

  it("shows the figure with Korean grouping, the confidence and the evidence", () => {
    render(<AiSuggestionCard suggestion={suggestion} onAccept={vi.fn()} onEdit={vi.fn()} onReject={vi.fn()} />);
    expect(formatFigure(1234.567)).toBe("1,234.57");
    expect(screen.getByRole("progressbar", { name: "AI 신뢰도 79%" })).toBeTruthy();
    expect(screen.getByText("슬래브 · 꼭짓점 4개 · 캔버스에 근거 표시됨")).toBeTruthy();
  });

  it("saves an edit only for a finite number and offers no actions once settled", () => {
    const onEdit = vi.fn();
    const { rerender } = render(
      <AiSuggestionCard suggestion={suggestion} onAccept={vi.fn()} onEdit={onEdit} onReject={vi.fn()} />,
    );
    fireEvent.click(screen.getByRole("button", { name: "수정" }));
    const value = screen.getByLabelText("측정값");
    fireEvent.change(value, { target: { value: "" } });
    fireEvent.click(screen.getByRole("button", { name: "저장" }));
    expect(onEdit).not.toHaveBeenCalled();
    fireEvent.change(value, { target: { value: "98.5" } });
    fireEvent.keyDown(value, { key: "Enter" });
    expect(onEdit).toHaveBeenCalledWith(98.5, "㎡");

    rerender(
      <AiSuggestionCard suggestion={{ ...suggestion, status: "accepted" }} onAccept={vi.fn()} onEdit={onEdit} onReject={vi.fn()} />,
    );
    expect(screen.getByText("수락됨")).toBeTruthy();
    expect(screen.queryByRole("button", { name: "수락" })).toBeNull();
  });
});
