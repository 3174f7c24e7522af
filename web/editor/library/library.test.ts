import { describe, expect, it } from "vitest";
import { symbolStrokes } from "../../markups/svgSymbol";
import { rectPoints } from "../../markups/testMarkup";
import { fillFromStroke, paletteColorAt, STROKE_PALETTE } from "./palette";
import { BUILDING_SYMBOLS } from "./symbols";
import { BUILTIN_TEMPLATE_SETS, templateStyle, templateTool } from "./templates";

describe("building symbols", () => {
  it.each(BUILDING_SYMBOLS.map((s) => [s.id, s] as const))("%s draws only what the PDF bake draws", (_id, symbol) => {
    const elements = [...symbol.svgBody.matchAll(/<(\w+)/g)].map((m) => m[1]);
    expect(new Set(elements).size).toBeGreaterThan(0);
    for (const element of elements) expect(["line", "rect", "path"]).toContain(element);
    const strokes = symbolStrokes(symbol.svgBody, rectPoints(0, 0, 100, 100));
    expect(strokes.length).toBeGreaterThan(3);
    for (const { from, to } of strokes) {
      for (const v of [from.x, from.y, to.x, to.y]) {
        expect(v).toBeGreaterThanOrEqual(-0.01);
        expect(v).toBeLessThanOrEqual(100.01);
      }
    }
  });
});

describe("palette", () => {
  it("wraps around its twelve colours and turns hex strokes into fills", () => {
    expect(STROKE_PALETTE).toHaveLength(12);
    expect(paletteColorAt(12)).toBe(STROKE_PALETTE[0]);
    expect(paletteColorAt(-1)).toBe(STROKE_PALETTE[11]);
    expect(fillFromStroke("#2563EB")).toBe("rgba(37,99,235,0.22)");
    expect(fillFromStroke("#f00", 0.5)).toBe("rgba(255,0,0,0.5)");
    expect(fillFromStroke("red")).toBe("red");
  });
});

describe("template sets", () => {
  it.each([
    ["a highlight without a fill", { key: "h", name: "H", kind: "highlight" as const, color: "#EAB308" }, { strokeColor: "#EAB308", strokeWidth: 1.5, fillColor: "rgba(234,179,8,0.3)", fillOpacity: 0.3 }],
    ["a callout", { key: "c", name: "C", kind: "callout" as const, color: "#DC2626", width: 2 }, { strokeColor: "#DC2626", strokeWidth: 2, fontColor: "#DC2626", fontSize: 14 }],
    ["a dashed cloud", { key: "d", name: "D", kind: "cloud" as const, color: "#7C3AED", dash: [4, 3] }, { strokeColor: "#7C3AED", strokeWidth: 1.5, dashPattern: [4, 3] }],
  ])("styles %s", (_name, definition, style) => {
    expect(templateStyle(definition)).toEqual(style);
  });

  it("gives a count template its subject as count subject and ids by set and key", () => {
    const tool = templateTool("mep", { key: "count-column", name: "Column count", kind: "count", color: "#7C3AED", subject: "기둥" });
    expect(tool).toMatchObject({ id: "set:mep:count-column", builtin: true, template: { annotationType: "count", subject: "기둥", countSubject: "기둥" } });
    expect(BUILTIN_TEMPLATE_SETS.map((s) => s.id)).toEqual(["builtin:architect", "builtin:structural", "builtin:contractor", "builtin:mep", "builtin:measure"]);
  });
});
