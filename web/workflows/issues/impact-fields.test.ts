import { describe, expect, it } from "vitest";
import { formatMeasurements, parseMeasurements, rootCauseValue, scheduleImpactValue, trimmedOrNull } from "./impact-fields";

describe("impact fields", () => {
  it.each([
    ["폭=0.3mm, 길이 = 1.2m, 비고", { 폭: "0.3mm", 길이: "1.2m" }],
    ["no equals here", null],
    ["=x, y=, a=b=c", { a: "b=c" }],
    ["", null],
  ])("measurements %j → %j", (text, expected) => {
    expect(parseMeasurements(text)).toEqual(expected);
  });

  it("shows measurements back as typed pairs", () => {
    expect(formatMeasurements({ 폭: "0.3mm", 길이: "1.2m" })).toBe("폭=0.3mm, 길이=1.2m");
    expect(formatMeasurements(null)).toBe("");
  });

  it.each([
    ["  ", null, null, null],
    [" 배수 불량 ", " 배수 불량 ", "배수 불량", null],
    ["-2.7", "-2.7", "-2.7", -2],
    ["1,500", "1,500", "1,500", 1500],
  ])("%j: root cause %j, trimmed %j, schedule %j", (text, root, trimmed, days) => {
    expect(rootCauseValue(text)).toBe(root);
    expect(trimmedOrNull(text)).toBe(trimmed);
    expect(scheduleImpactValue(text)).toBe(days);
  });
});
