import { afterEach, describe, expect, it } from "vitest";
import { loadSurveyAddMode, loadSurveyPanelHidden, loadSurveyPinStyle, loadSurveyUiPct, pinScaleOf, saveSurveyAddMode, saveSurveyPanelHidden, saveSurveyPinStyle, saveSurveyUiPct } from "./prefs";

afterEach(() => localStorage.clear());

describe("survey preferences", () => {
  it.each([
    ["nothing stored", null, { size: "m", shape: "circle" }, 1],
    ["a size", '{"size":"l","shape":"diamond"}', { size: "l", shape: "diamond" }, 1.4],
    ["a percentage over the size, clamped", '{"size":"s","shape":"square","pct":412.4}', { size: "s", shape: "square", pct: 300 }, 3],
    ["an unknown shape", '{"size":"l","shape":"star"}', { size: "m", shape: "circle" }, 1],
    ["unreadable JSON", "{", { size: "m", shape: "circle" }, 1],
  ])("reads the pin style from %s", (_name, raw, style, scale) => {
    if (raw !== null) localStorage.setItem("nv.surveyPinStyle.v1:p1", raw);
    expect(loadSurveyPinStyle("p1")).toEqual(style);
    expect(pinScaleOf(loadSurveyPinStyle("p1"))).toBe(scale);
  });

  it("keeps the pin style and add mode per project, a missing project as -", () => {
    saveSurveyPinStyle(null, { size: "s", shape: "square" });
    expect(localStorage.getItem("nv.surveyPinStyle.v1:-")).toBe('{"size":"s","shape":"square"}');
    expect(loadSurveyPinStyle("p2")).toEqual({ size: "m", shape: "circle" });
    expect(loadSurveyAddMode("p1")).toBe(true);
    saveSurveyAddMode("p1", false);
    expect([loadSurveyAddMode("p1"), loadSurveyAddMode("p2"), localStorage.getItem("nv.surveyAddMode.v1:p1")]).toEqual([false, true, "off"]);
  });

  it("remembers the hidden panel and a screen scale of 80 to 140 in tens", () => {
    expect([loadSurveyPanelHidden(), loadSurveyUiPct()]).toEqual([false, 100]);
    saveSurveyPanelHidden(true);
    saveSurveyUiPct(133);
    expect([localStorage.getItem("nv.surveyPanelHidden.v1"), loadSurveyUiPct()]).toEqual(["1", 130]);
    for (const raw of ["75", "150", "95", "x"]) {
      localStorage.setItem("nv.surveyUiPct.v1", raw);
      expect(loadSurveyUiPct()).toBe(100);
    }
  });
});
