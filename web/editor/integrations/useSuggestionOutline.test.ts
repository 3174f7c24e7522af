import { act, renderHook } from "@testing-library/react";
import { describe, expect, it } from "vitest";
import type { Suggestion } from "../../assistant/types";
import { useSuggestionOutline } from "./useSuggestionOutline";

const page = { width: 1000, height: 500 };
// A quarter of the page, 40 m² as the proxy measured it at its own scale.
const measured: Suggestion = {
  id: "s1",
  status: "pending",
  confidence: 0.9,
  result: { value: 40, unit: "m²", valueInSqm: 40, displayText: "40.00 ㎡" },
  evidence: { label: "실", polygon: [{ x: 0, y: 0 }, { x: 0.5, y: 0 }, { x: 0.5, y: 0.5 }, { x: 0, y: 0.5 }], points: [] },
};

function client() {
  let suggestions = [measured];
  return {
    get suggestions() {
      return suggestions;
    },
    edit(id: string, valueInSqm: number, displayText: string) {
      suggestions = suggestions.map((s) => (s.id === id ? { ...s, status: "edited" as const, result: { ...s.result, valueInSqm, displayText } } : s));
    },
  };
}

describe("a suggestion's outline edited on the canvas", () => {
  it("follows the drag at the proxy's scale, saves the corrected outline and undoes per gesture", () => {
    const c = client();
    const { result } = renderHook(() => useSuggestionOutline(c, page));
    act(() => result.current.toggle("s1"));
    const edit = () => result.current.outlineEdit!;
    expect(edit().poly[2]).toEqual({ x: 500, y: 250 });

    act(() => edit().onGrab(2));
    act(() => edit().onVertexDrag(2, { x: 500, y: 400 }));
    act(() => edit().onVertexDrag(2, { x: 500, y: 500 }));
    // The corner pulled down to the page's edge: 0.375 of the page for 0.25, so 40 m² becomes 60.
    expect(c.suggestions[0]!.result.valueInSqm).toBeCloseTo(60, 6);
    expect(c.suggestions[0]!.result.displayText).toBe("60.00 ㎡");
    act(() => edit().onVertexInsert(0, { x: 250, y: -50 }));
    expect(result.current.withOutline(c.suggestions[0]!).evidence.polygon[1]).toEqual({ x: 0.25, y: 0 });
    act(() => edit().onVertexRemove(1));
    act(() => edit().onVertexRemove(0));
    act(() => edit().onVertexRemove(0));
    expect(edit().poly).toHaveLength(3);

    const undo = () => {
      let undone = false;
      act(() => void (undone = result.current.undo()));
      return undone;
    };
    for (const length of [4, 5, 4]) {
      expect(undo()).toBe(true);
      expect(edit().poly).toHaveLength(length);
    }
    expect(c.suggestions[0]!.result.valueInSqm).toBeCloseTo(60, 6);
    expect(undo()).toBe(true);
    expect(c.suggestions[0]!.result.valueInSqm).toBeCloseTo(40, 6);
    expect(undo()).toBe(false);

    act(() => result.current.toggle("s1"));
    expect(result.current.outlineEdit).toBeNull();
  });
});
