import { cleanup, fireEvent, render, screen, within } from "@testing-library/react";
import { afterEach, describe, expect, it, vi } from "vitest";
import type { Suggestion } from "../../assistant/types";
import { AiSuggestionOverlay } from "./AiSuggestionOverlay";

afterEach(cleanup);

const square = [{ x: 0.1, y: 0.1 }, { x: 0.3, y: 0.1 }, { x: 0.3, y: 0.3 }, { x: 0.1, y: 0.3 }];
const suggestion = (id: string, status: Suggestion["status"], unit: string, valueInSqm: number): Suggestion => ({
  id,
  status,
  confidence: 0.85,
  result: { value: valueInSqm, unit, valueInSqm, displayText: `${valueInSqm} ${unit}` },
  evidence: { label: `실 ${id}`, polygon: square, points: [{ x: 0.2, y: 0.2 }] },
});

describe("AI suggestion overlay", () => {
  it("shows a card per pending suggestion, in pyeong where the result is, and passes accept, edit and reject on", () => {
    const onAccept = vi.fn(), onEdit = vi.fn(), onReject = vi.fn();
    const metres = suggestion("a", "pending", "m²", 27);
    const pyeong = suggestion("b", "pending", "평", 33.0579);
    render(
      <AiSuggestionOverlay
        suggestions={[metres, pyeong, suggestion("c", "accepted", "m²", 5)]}
        processing={false}
        onAccept={onAccept}
        onEdit={onEdit}
        onReject={onReject}
      />,
    );
    const cards = screen.getAllByRole("region", { name: "AI 측정 제안" });
    expect(cards).toHaveLength(2);
    expect(within(cards[0]!).getByText("㎡")).toBeTruthy();
    expect(within(cards[1]!).getByText("평")).toBeTruthy();
    expect(within(cards[1]!).getByText("10")).toBeTruthy();

    fireEvent.click(within(cards[0]!).getByRole("button", { name: "수락" }));
    expect(onAccept).toHaveBeenCalledWith(metres);
    fireEvent.click(within(cards[1]!).getByRole("button", { name: "거절" }));
    expect(onReject).toHaveBeenCalledWith("b");

    fireEvent.click(within(cards[1]!).getByRole("button", { name: "수정" }));
    fireEvent.change(within(cards[1]!).getByLabelText("측정값"), { target: { value: "12" } });
    fireEvent.click(within(cards[1]!).getByRole("button", { name: "저장" }));
    expect(onEdit).toHaveBeenCalledWith("b", expect.closeTo(12 * 3.30579, 6), "12.00 평");
  });

  it("says the AI is working while a measurement runs, and shows nothing when idle without suggestions", () => {
    const props = { suggestions: [], onAccept: vi.fn(), onEdit: vi.fn(), onReject: vi.fn() };
    const { container, rerender } = render(<AiSuggestionOverlay {...props} processing />);
    expect(screen.getByRole("status").textContent).toBeTruthy();
    rerender(<AiSuggestionOverlay {...props} processing={false} />);
    expect(container.innerHTML).toBe("");
  });
});
