import { describe, expect, it, vi } from "vitest";
import { testMarkup } from "../../markups/testMarkup";
import { BUILTIN_SETS, SYMBOL_GROUPS, TOOL_CHEST_STORAGE_KEY, ToolChest, colorWordOf, type ChestStorage } from "./toolChest";

function memoryStorage(initial?: unknown): ChestStorage & { value: () => unknown } {
  let text = initial === undefined ? null : typeof initial === "string" ? initial : JSON.stringify(initial);
  return {
    getItem: () => text,
    setItem: (_key, value) => void (text = value),
    value: () => (text === null ? null : JSON.parse(text)),
  };
}

const tool = (id: string) => ({ id, name: id, kind: "markup-template" as const, template: { annotationType: "rect", style: {} } });

describe("tool chest", () => {
  it("saves a red cloud as a rect template named by its colour and kind, written through", () => {
    const storage = memoryStorage();
    const chest = new ToolChest(storage, vi.fn());
    const saved = chest.addMyTool(testMarkup({ type: "cloud", style: { strokeColor: "#DC2626", strokeWidth: 2 } }));
    expect(saved).toMatchObject({ name: "빨간 사각형", kind: "markup-template", template: { annotationType: "rect", style: { strokeColor: "#DC2626" } } });
    expect(saved.id).toMatch(/^mytool_[0-9a-z]+_[0-9a-z]+_[0-9a-z]{4}$/);
    expect(storage.value()).toEqual({ version: 1, tools: [saved] });
  });

  it.each([
    ["a blank label and no colour", { type: "text" as const, label: "  ", style: { strokeColor: "#123456" } }, "텍스트 도구"],
    ["its label", { type: "dimension" as const, label: " 벽 두께 " }, "벽 두께"],
    ["an rgb() fill where blue is greatest", { type: "rect" as const, style: { fillColor: "rgba(10, 20, 200, 0.3)" } }, "파란 사각형"],
  ])("names a markup with %s", (_name, fields, name) => {
    const chest = new ToolChest(null, vi.fn());
    expect(chest.addMyTool(testMarkup(fields)).name).toBe(name);
  });

  it.each([
    ["unreadable text", "{not json"],
    ["another version", { version: 2, tools: [tool("a")] }],
  ])("starts empty from %s", (_name, stored) => {
    expect(new ToolChest(memoryStorage(stored), vi.fn()).snapshot().myTools).toEqual([]);
  });

  it("keeps only well-formed saved entries", () => {
    const stored = { version: 1, tools: [tool("good"), { ...tool("no-style"), template: { annotationType: "rect" } }, { id: 3, name: "x" }] };
    expect(new ToolChest(memoryStorage(stored), vi.fn()).snapshot().myTools.map((t) => t.id)).toEqual(["good"]);
  });

  it("keeps eight recent tools newest first, with hotkeys; 9 does nothing", () => {
    const onActivate = vi.fn();
    const chest = new ToolChest(null, onActivate);
    for (let i = 1; i <= 9; i++) chest.useTool(tool(`t${i}`));
    chest.useTool(tool("t5"));
    const { recent, activeToolId } = chest.snapshot();
    expect(recent.map((t) => t.id)).toEqual(["t5", "t9", "t8", "t7", "t6", "t4", "t3", "t2"]);
    expect(recent.map((t) => ("hotkey" in t ? t.hotkey : undefined))).toEqual(["1", "2", "3", "4", "5", "6", "7", "8"]);
    expect(activeToolId).toBe("t5");
    expect(chest.useHotkey("9")).toBe(false);
    expect(chest.useHotkey("2")).toBe(true);
    expect(onActivate).toHaveBeenLastCalledWith(expect.objectContaining({ id: "t9" }));
  });

  it("removes and renames a saved tool in the saved list and in recent", () => {
    const storage = memoryStorage({ version: 1, tools: [tool("a"), tool("b")] });
    const chest = new ToolChest(storage, vi.fn());
    chest.useTool(chest.snapshot().myTools[0]!);
    chest.renameMyTool("a", "   ");
    chest.renameMyTool("a", " 새 이름 ");
    expect(chest.snapshot().recent[0]!.name).toBe("새 이름");
    chest.removeMyTool("a");
    expect(chest.snapshot()).toMatchObject({ recent: [], activeToolId: null });
    expect((storage.value() as { tools: { id: string }[] }).tools.map((t) => t.id)).toEqual(["b"]);
    expect(TOOL_CHEST_STORAGE_KEY).toBe("norvane.toolchest.myTools.v1");
  });

  it("groups the symbols by category in the category order, and lists the five sets", () => {
    expect(SYMBOL_GROUPS.map((g) => [g.label, g.tools.length])).toEqual([["문", 3], ["창호", 2], ["위생기구", 2], ["계단", 1], ["전기", 1], ["구조", 1]]);
    expect(SYMBOL_GROUPS[0]!.tools[0]).toEqual({ id: "symbol:door-single-swing", name: "외여닫이문", kind: "symbol", symbolId: "door-single-swing", builtin: true });
    expect(BUILTIN_SETS.map((s) => s.tools.length)).toEqual([5, 5, 5, 5, 5]);
  });

  it.each([
    ["#EF4444", "빨간"],
    ["rgb(0, 128, 0)", "초록"],
    ["rgb(100, 100, 100)", null],
  ])("gives %s the colour word %s", (color, word) => {
    expect(colorWordOf(color)).toBe(word);
  });
});
