import { describe, expect, it } from "vitest";
import { BUILT_IN_CRACK_SET, fieldDef } from "./model";
import { gaugePresets, gridOptions, gridView, keypadPress, keypadStart, keypadValue, stepperText, stepsOf, stepValue, widgetOf, type KeypadKey } from "./widgets";

const def = (key: string) => BUILT_IN_CRACK_SET.defs.find((d) => d.fieldKey === key)!;

describe("entry widgets", () => {
  it("gives each field its widget", () => {
    const kinds = Object.fromEntries(BUILT_IN_CRACK_SET.defs.map((d) => [d.fieldKey, widgetOf(d)]));
    expect(kinds).toEqual({
      location: "note", member: "multiGrid", width_mm: "gauge", length_mm: "keypadStepper", depth_mm: "keypadStepper", qty_ea: "counter",
      structural: "bool", defect_type: "multiGrid", progressing: "bool", leaking: "bool", cause: "multiGrid", note: "note",
    });
    expect(widgetOf(fieldDef({ fieldKey: "grade", options: ["A", "B"] }))).toBe("toggle");
    expect(widgetOf(fieldDef({ fieldKey: "area_m2", inputType: "number", unit: "m²" }))).toBe("stepper");
    expect([stepsOf(def("length_mm")), stepsOf(def("depth_mm")), stepsOf(fieldDef({ fieldKey: "x", inputType: "number", inputUnit: "m" }))]).toEqual([[100, 1000], [50, 100], [0.1, 1]]);
  });

  it("offers fine gauge presets for cracks and coarse ones otherwise", () => {
    expect([gaugePresets(null), gaugePresets("수직균열+누수흔적"), gaugePresets("누수흔적")]).toEqual([[0.2, 0.3, 0.4], [0.2, 0.3, 0.4], [200, 300, 500, 600]]);
  });

  it.each([
    [null, 1, 1],
    [0.25, 0.1, 0.4],
    [0.05, -0.1, 0],
    [0, -0.1, null],
    [null, -50, null],
  ])("steps %s by %s to %s", (from, delta, to) => {
    expect(stepValue(from, delta)).toBe(to);
  });

  it("shows stepped values whole or with one decimal", () => {
    expect([stepperText(null, 1), stepperText(300, 100), stepperText(2, 0.1), stepperText(2.5, 1)]).toEqual(["—", "300", "2.0", "2.5"]);
  });

  it("orders the grid with recent values first, typed values after the options, and folds it", () => {
    const member = def("member");
    const options = gridOptions(member, { member: ["보", "외벽", "기둥"], "member#direct": ["외벽", "a+b"] });
    expect(options.map((o) => o.value)).toEqual(["보", "외벽", "기둥", "벽체", "조적벽", "슬래브"]);
    expect(options.filter((o) => o.recent).map((o) => o.value)).toEqual(["보", "외벽"]);
    const values = (v: { shown: { value: string }[] }) => v.shown.map((o) => o.value);
    expect(values(gridView(options, ["조적벽"], "collapsed", true))).toEqual(["조적벽", "보"]);
    expect(values(gridView(options, [], "collapsed", true))).toEqual(["보", "외벽"]);
    expect(gridView(options, ["조적벽"], "expanded", true)).toMatchObject({ more: true, direct: false });
    expect(values(gridView(options, ["조적벽"], "expanded", true))).toEqual(["조적벽", "보", "외벽", "기둥"]);
    expect(gridView(options, [], "all", true)).toMatchObject({ more: false, direct: true });
  });

  const type = (keys: KeypadKey[], start: number | null = null, decimals = true) => keys.reduce((s, k) => keypadPress(s, k, decimals), keypadStart(start)).buffer;
  it.each([
    ["replaces the starting value with the first key", [ "5"], 300, "5"],
    ["refuses a second point", ["1", ".", "2", ".", "5"], null, "1.25"],
    ["starts a bare point as 0.", ["."], null, "0."],
    ["replaces a leading zero", ["0", "7"], null, "7"],
    ["counts the point among the eight", ["1", "2", "3", "4", "5", "6", "7", "8", ".", "9"], null, "12345678"],
    ["stops at eight characters", ["1", "2", "3", "4", "5", "6", "7", "8", "9"], null, "12345678"],
    ["erases from the start value with back", ["back"], 300, ""],
    ["erases the last typed key", ["1", "2", "back"], null, "1"],
  ] as const)("keypad %s", (_name, keys, start, buffer) => {
    expect(type([...keys], start)).toBe(buffer);
  });

  it("keeps the point out where decimals are not allowed and reads an empty buffer as no value", () => {
    expect(type(["1", ".", "2"], null, false)).toBe("12");
    expect([keypadValue(""), keypadValue("."), keypadValue("0.3")]).toEqual([null, null, 0.3]);
  });
});
