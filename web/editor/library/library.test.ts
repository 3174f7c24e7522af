import { describe, expect, it } from "vitest";
import { symbolStrokes } from "../../markups/svgSymbol";
import { rectPoints } from "../../markups/testMarkup";
import { fillFromStroke, paletteColorAt, STROKE_PALETTE } from "../../markups/palette";
import { BUILDING_SYMBOLS } from "./symbols";
import { commandHarness } from "../commands/testHarness";
import { SYMBOL_TOOLS, ToolChest, type ChestTool } from "../store/toolChest";
import { searchChestTools, shownToolName } from "./chestSearch";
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
    ["a highlight with its own fill and opacity", { key: "h2", name: "H", kind: "highlight" as const, color: "#0891B2", fill: "#ff0", fillOpacity: 0.5 }, { strokeColor: "#0891B2", strokeWidth: 1.5, fillColor: "#ff0", fillOpacity: 0.5 }],
    ["a text with its font size and fill", { key: "t", name: "T", kind: "text" as const, color: "#7C3AED", fontSize: 20, fill: "#fff" }, { strokeColor: "#7C3AED", strokeWidth: 1.5, fontColor: "#7C3AED", fontSize: 20, fillColor: "#fff" }],
    ["a rectangle with an empty dash and a font size", { key: "r", name: "R", kind: "rect" as const, color: "#DC2626", dash: [], fontSize: 9 }, { strokeColor: "#DC2626", strokeWidth: 1.5, fontSize: 9 }],
  ])("styles %s", (_name, definition, style) => {
    expect(templateStyle(definition)).toEqual(style);
  });

  it("gives a count template its subject as count subject and ids by set and key", () => {
    const tool = templateTool("mep", { key: "count-column", name: "Column count", kind: "count", color: "#7C3AED", subject: "기둥" });
    expect(tool).toMatchObject({ id: "set:mep:count-column", builtin: true, template: { annotationType: "count", subject: "기둥", countSubject: "기둥" } });
    const own = templateTool("mep", { key: "c", name: "C", kind: "count", color: "#000", subject: "기둥", countSubject: "조명" });
    expect(own.template).toMatchObject({ subject: "기둥", countSubject: "조명" });
    const length = templateTool("structural", { key: "d", name: "D", kind: "length", color: "#000", subject: "구조 치수" });
    expect(length.template.countSubject).toBeUndefined();
    expect(BUILTIN_TEMPLATE_SETS.map((s) => s.id)).toEqual(["builtin:architect", "builtin:structural", "builtin:contractor", "builtin:mep", "builtin:measure"]);
  });
});

describe("tool chest search", () => {
  const catalogue = (recent: ChestTool[] = []) => ({ recent, myTools: [], builtinSets: BUILTIN_TEMPLATE_SETS, symbolTools: SYMBOL_TOOLS });
  const ids = (query: string, lang: "ko" | "en", recent?: ChestTool[]) => searchChestTools(query, catalogue(recent), lang).map((t) => t.id);

  it.each<[string, "ko" | "en", string[]]>([
    ["cloud", "en", ["set:architect:rev-cloud", "set:structural:cloud", "set:contractor:cloud"]],
    ["cloud", "ko", []],
    ["  CLOUD ", "en", ["set:architect:rev-cloud", "set:structural:cloud", "set:contractor:cloud"]],
    ["구름", "ko", ["set:architect:rev-cloud", "set:structural:cloud", "set:contractor:cloud"]],
    ["   ", "en", []],
  ])("%j in %s", (query, lang, expected) => {
    expect(ids(query, lang)).toEqual(expected);
  });

  it("matches a built-in tool by its set's name and description; a recent tool shows once, where it first occurs", () => {
    expect(ids("outlet counts", "en")).toEqual(BUILTIN_TEMPLATE_SETS[3]!.tools.map((t) => t.id));
    const recent = [BUILTIN_TEMPLATE_SETS[2]!.tools[0]!, SYMBOL_TOOLS[0]!];
    expect(ids("construction cloud", "en", recent)).toEqual(["set:contractor:cloud"]);
    expect(ids("문", "ko", recent)[0]).toBe("symbol:door-single-swing");
  });

  it("shows tc_ names in the language and the tool's own name where no key exists", () => {
    const tool = BUILTIN_TEMPLATE_SETS[0]!.tools[0]!;
    expect([shownToolName("ko", tool), shownToolName("en", tool)]).toEqual(["수정요청 구름", "Revision cloud"]);
    const saved = { ...tool, id: "mytool_x", name: "빨간 사각형" };
    expect(shownToolName("en", saved)).toBe("빨간 사각형");
  });
});

describe("arming the MEP count tool from the chest", () => {
  it("switches to the count tool with its subject and, its purple being no palette colour, the first palette colour", () => {
    const h = commandHarness({ preset: { style: {} } });
    const chest = new ToolChest(null, (tool) => h.commands.activateChestTool(tool));
    const column = BUILTIN_TEMPLATE_SETS.find((s) => s.id === "builtin:mep")!.tools[0]!;
    chest.useTool(column);
    expect(h.active()).toBe("measure-count");
    expect(h.s.preset).toEqual({ style: { strokeColor: "#7C3AED", strokeWidth: 1.5 }, subject: "기둥", countSubject: "기둥" });
    expect(h.panels.activateCountSubject).toHaveBeenCalledWith("기둥", STROKE_PALETTE[0]);
    expect(chest.snapshot()).toMatchObject({ activeToolId: "set:mep:count-column", recent: [{ id: "set:mep:count-column", hotkey: "1" }] });
  });
});
