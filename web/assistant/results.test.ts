import { describe, expect, it } from "vitest";
import { readFindings, readSuggestion } from "./answers";
import recorded from "./fixtures/answers.json";
import { editedSuggestionValue, estimateMarkup, findingMarkup, routeAiCommand, suggestionMarkup } from "./results";

const place = { pageIndex: 2, pageSize: { width: 1000, height: 500 }, fileId: "f0", sheetId: "s1" };

describe("accepted results as markups", () => {
  it("turns a suggestion into an accepted AI polygon in page units", () => {
    const markup = suggestionMarkup(readSuggestion(recorded.measure), place)!;
    expect(markup).toMatchObject({
      type: "ai-suggestion",
      source: "ai",
      status: "accepted",
      pageIndex: 2,
      fileId: "f0",
      sheetId: "s1",
      label: "24.50 ㎡ (1:100)",
      style: { strokeColor: "#8B5CF6", dashPattern: [6, 4] },
      payload: { kind: "ax-measurement", valueInSqm: 24.5 },
    });
    expect(markup.geometry.points[2]).toEqual({ x: 400, y: 250 });
    expect(markup.id).toMatch(/^ann_\d+_[0-9a-z]+$/);
  });

  it("turns a finding into a markup in review with its rule, standard and evidence", () => {
    const [chain, cover, unreadable] = readFindings(recorded.review);
    expect(findingMarkup(chain!, place)).toMatchObject({
      reviewStatus: "inReview",
      label: "AI 검토 · [모순] 치수 합계 11,000이 전체 치수 12,000과 다릅니다",
      subject: "AI 검토 · 모순",
      isAI: true,
      confidence: 0.9,
      evidence: "치수 사슬 합계 ≠ 전체",
      payload: { kind: "ax-review-finding", outputType: "모순", severity: "error", ruleId: "dim-chain-total", kdsRef: "", requiresEngineerReview: false },
    });
    expect(findingMarkup(cover!, place)!.payload).toMatchObject({ kdsRef: "KDS 14 20 50 4.3 (2022)", requiresEngineerReview: true });
    expect(findingMarkup(cover!, place)!.evidence).toBe(cover!.description);
    expect(findingMarkup(unreadable!, place)).toBeNull();
  });

  it("refuses results it cannot place", () => {
    const suggestion = readSuggestion(recorded.measure);
    expect(suggestionMarkup({ ...suggestion, evidence: { ...suggestion.evidence, polygon: [{ x: 0, y: 0 }] } }, place)).toBeNull();
    expect(suggestionMarkup(suggestion, { ...place, pageSize: { width: 0, height: 500 } })).toBeNull();
  });

  it("labels an estimate measurement with its area and volume", () => {
    const poly = [{ x: 0, y: 0 }, { x: 10, y: 0 }, { x: 10, y: 10 }];
    const markup = estimateMarkup({ id: "m1", regionId: "r1", label: "거실", poly, area: 1234.567, thickness: 0.24, vol: 296.296, evidence: "외곽선", source: "ai" }, place)!;
    expect(markup).toMatchObject({
      label: "거실 · 1,234.57 ㎡ · 296.30 ㎥",
      subject: "거실",
      style: { strokeColor: "#0e9f6e", fillColor: "rgba(14,159,110,0.11)" },
      payload: { kind: "ax-measurement", valueInSqm: 1234.567, volumeM3: 296.296, thicknessM: 0.24, evidence: "외곽선" },
    });
    expect(markup.geometry.points).toEqual(poly);
    expect(markup.geometry.points).not.toBe(poly);
  });

  it("reads an edited value in 평 as square metres", () => {
    const pyeong = editedSuggestionValue(10, "평");
    expect(pyeong.valueInSqm).toBeCloseTo(33.0579, 9);
    expect(pyeong.displayText).toBe("10.00 평");
    expect(editedSuggestionValue(12.345, "㎡")).toEqual({ valueInSqm: 12.345, displayText: "12.35 ㎡" });
  });
});

describe("command routing", () => {
  it.each([
    ["배근 상태 봐줘", true, "review"],
    ["치수 확인", false, "review"],
    ["철근 D13 10m 몇 kg?", true, "calc"],
    ["피복 두께 계산", true, "calc"],
    ["축척 적용해줘", false, "scale"],
    ["apply the SCALE", false, "scale"],
    ["축척 적용해줘", true, "qa"],
    ["거실 면적은?", true, "qa"],
    ["   ", true, null],
  ])("%s (scale applied: %s) → %s", (text, scaleApplied, route) => {
    expect(routeAiCommand(text, scaleApplied)).toBe(route);
  });
});
