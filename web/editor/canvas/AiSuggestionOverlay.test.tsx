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
  it("shows a card per open suggestion, in pyeong where the result is, and passes accept, edit and reject on", () => {
    const onAccept = vi.fn(), onEdit = vi.fn(), onReject = vi.fn(), onEditOutline = vi.fn();
    const metres = suggestion("a", "pending", "m²", 27);
    const pyeong = suggestion("b", "pending", "평", 33.0579);
    const edited = suggestion("d", "edited", "m²", 9);
    render(
      <AiSuggestionOverlay
        suggestions={[metres, pyeong, suggestion("c", "accepted", "m²", 5), edited]}
        processing={false}
        onAccept={onAccept}
        onEdit={onEdit}
        onReject={onReject}
        editingId="d"
        onEditOutline={onEditOutline}
      />,
    );
    const cards = screen.getAllByRole("region", { name: "AI 측정 제안" });
    // An edited suggestion is still open: it keeps its card and can be accepted.
    expect(cards).toHaveLength(3);
    fireEvent.click(within(cards[2]!).getByRole("button", { name: "수락" }));
    expect(onAccept).toHaveBeenCalledWith(edited);
    fireEvent.click(within(cards[2]!).getByRole("button", { name: "꼭짓점 수정 완료", pressed: true }));
    fireEvent.click(within(cards[0]!).getByRole("button", { name: "꼭짓점 수정", pressed: false }));
    expect(onEditOutline.mock.calls).toEqual([["d"], ["a"]]);
    expect(within(cards[0]!).getByText("㎡")).toBeTruthy();
    expect(within(cards[1]!).getByText("평")).toBeTruthy();
    expect(within(cards[1]!).getByText("10")).toBeTruthy();

    fireEvent.click(within(cards[0]!).getByRole("button", { name: "수락" }));
    expect(onAccept).toHaveBeenCalledWith(metres);
    fireEvent.click(within(cards[1]!).getByRole("button", { name: "거절" }));
    expect(onReject).toHaveBeenCalledWith("b");

    // The keyboard: Escape cancels the edit, Enter saves it.
    const edit = () => {
      fireEvent.click(within(cards[1]!).getByRole("button", { name: "수정" }));
      const field = within(cards[1]!).getByLabelText("측정값");
      fireEvent.change(field, { target: { value: "12" } });
      return field;
    };
    fireEvent.keyDown(edit(), { key: "Escape" });
    expect(within(cards[1]!).queryByLabelText("측정값")).toBeNull();
    fireEvent.keyDown(edit(), { key: "Enter" });
    expect(onEdit.mock.calls).toEqual([["b", expect.closeTo(12 * 3.30579, 6), "12.00 평"]]);
  });

  it("says the AI is working while a measurement runs, and shows nothing when idle without suggestions", () => {
    const props = { suggestions: [], onAccept: vi.fn(), onEdit: vi.fn(), onReject: vi.fn() };
    const { container, rerender } = render(<AiSuggestionOverlay {...props} processing />);
    expect(screen.getByRole("status").textContent).toBeTruthy();
    rerender(<AiSuggestionOverlay {...props} processing={false} />);
    expect(container.innerHTML).toBe("");
  });
});
