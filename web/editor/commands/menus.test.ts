import { describe, expect, it, vi } from "vitest";
import { EN_DICTIONARY, KO_DICTIONARY } from "../../text/dictionary";
import { editorKeyHandlers } from "./keys";
import { markupMenu, paperMenu, type MenuEntry } from "./menus";
import { shortcutGroups } from "./shortcutHelp";
import { commandHarness, rect } from "./testHarness";
import { toolbarItemActive, toolbarItems, type ToolbarItem } from "./toolbar";

const ids = (entries: MenuEntry[]) => entries.map((e) => (e === "separator" ? "-" : e.id));

describe("context menus", () => {
  const host = (h: ReturnType<typeof commandHarness>) => ({ commands: h.commands, dictionary: KO_DICTIONARY, editContent: vi.fn(), addMyTool: vi.fn(() => ({ name: "t" })) });

  it("over a text: the hit becomes the selection and the items come in order", () => {
    const h = commandHarness({ role: "owner" });
    h.load(rect({ id: "t", type: "text" }), rect({ id: "r" }));
    h.s.selection = new Set(["r"]);
    const menuHost = host(h);
    const menu = markupMenu(menuHost, "t", { x: 40, y: 60 });
    expect([...h.s.selection]).toEqual(["t"]);
    expect(ids(menu)).toEqual([
      "editContent", "delete", "duplicate", "copy", "saveAction", "-", "bringFront", "sendBack", "-",
      "review:approved", "review:rejected", "review:completed", "review:none", "-",
      "tool:measure-area", "tool:measure-length", "tool:markup-rect", "tool:markup-text",
    ]);
    expect(menu.find((e) => e !== "separator" && e.id === "review:none")).toMatchObject({ label: "검토 → —" });
    // The text box opens where this menu was opened, not where an earlier one was.
    const edit = menu.find((e) => e !== "separator" && e.id === "editContent");
    if (edit !== "separator") edit?.run();
    expect(menuHost.editContent).toHaveBeenCalledWith(expect.objectContaining({ id: "t" }), { x: 40, y: 60 });
  });

  it("over a selected markup it acts on the whole selection; without canApprove no review items", () => {
    const h = commandHarness({ role: "editor" });
    h.load(rect({ id: "a" }), rect({ id: "b" }));
    h.s.selection = new Set(["a", "b"]);
    const menu = markupMenu(host(h), "a", { x: 0, y: 0 });
    expect(menu[0]).toMatchObject({ id: "delete", label: "삭제 (2)", shortcut: "Del", danger: true });
    expect(ids(menu).some((id) => id.startsWith("review:"))).toBe(false);
  });

  it("over paper: select all disabled without markups, deselect and paste only when they apply", () => {
    const h = commandHarness();
    expect(ids(paperMenu(host(h)))).toEqual(["selectAll", "-", "tool:select", "tool:measure-area", "tool:measure-length", "tool:markup-rect", "tool:markup-text"]);
    expect(paperMenu(host(h))[0]).toMatchObject({ disabled: true });
    h.load(rect({ id: "a" }));
    h.s.selection = new Set(["a"]);
    h.commands.copy();
    expect(ids(paperMenu(host(h))).slice(0, 3)).toEqual(["selectAll", "deselect", "paste"]);
  });
});

describe("toolbar items", () => {
  const all = (localOnly: boolean, panels = {}) => toolbarItems({ dictionary: KO_DICTIONARY, localOnly, panels });
  const flat = (items: ReturnType<typeof all>) => items.flatMap((i) => (i.kind === "flyout" ? [i.id, ...i.items.map((c) => c.id)] : [i.id]));

  it("local-only mode drops the material pin, AI and collaboration items; unbuilt panels are left out", () => {
    const online = flat(all(false, { ai: "AI", collab: true, approval: true, layers: "레이어" }));
    const local = flat(all(true, { ai: "AI", collab: true, approval: true, layers: "레이어" }));
    expect(online.filter((id) => !local.includes(id))).toEqual(["tool:material-pin", "sep-ai", "tool:ai-measure", "panel:ai", "panel:collab"]);
    expect(online).not.toContain("panel:issues");
    expect(online).toContain("panel:layers");
    const items = all(true, {});
    expect(items.at(-1)!.kind).not.toBe("separator");
    expect(items.some((item, i) => item.kind === "separator" && items[i + 1]?.kind === "separator")).toBe(false);
  });

  it("a guest's view keeps only moving about, the markup list and the reading panels", () => {
    const panels = { ai: "AI", collab: true as const, approval: true as const, layers: "레이어", search: "검색", "markups-list": "목록", compare: "비교" };
    const guest = toolbarItems({ dictionary: KO_DICTIONARY, localOnly: false, viewOnly: true, panels });
    expect(flat(guest)).toEqual(["tool:select", "tool:pan", "sep-review", "panel:markups-list", "sep-views", "flyout:views", "panel:layers", "panel:search"]);
  });

  it("marks the active tool, open panels, the chest while stamping and the flyout of an active child", () => {
    const items = all(false, { "tool-chest": "도구 모음", legend: "범례" });
    const byId = (id: string): ToolbarItem => items.flatMap((i): ToolbarItem[] => (i.kind === "flyout" ? [i, ...i.items] : [i])).find((i) => i.id === id)!;
    const view = { activeTool: "symbol-stamp" as const, openPanels: new Set<"legend">(), markupListDockedRight: false };
    expect(toolbarItemActive(byId("panel:tool-chest"), view)).toBe(true);
    expect(toolbarItemActive(byId("flyout:views"), view)).toBe(true);
    expect(toolbarItemActive(byId("flyout:measure"), { ...view, activeTool: "calibrate" })).toBe(true);
    expect(toolbarItemActive(byId("panel:legend"), { ...view, openPanels: new Set(["legend" as const]) })).toBe(true);
  });
});

it("shortcut help lists every tool key and the groups in both languages", () => {
  for (const d of [KO_DICTIONARY, EN_DICTIONARY]) {
    const groups = shortcutGroups(d);
    expect(groups.map((g) => g.rows.length)).toEqual([17, 8, 3]);
    expect(groups[0]!.rows.map((r) => r.keys).join("")).toBe("VHCALRTQDWEOPSMK1–9");
    expect(groups.flatMap((g) => g.rows).every((r) => r.label.trim() !== "")).toBe(true);
  }
  expect(shortcutGroups(KO_DICTIONARY)[0]!.rows.at(-1)!.label).toBe("최근 도구 장착");
});

describe("key bindings", () => {
  it("Delete and the order keys act on the selection and do nothing without one; number keys reach the chest", async () => {
    const h = commandHarness({ role: "owner" });
    h.load(rect({ id: "a", zOrder: 0 }), rect({ id: "b", zOrder: 0 }));
    h.s.shown = h.store.getAll();
    const host = { save: vi.fn(), escape: vi.fn(), zoomIn: vi.fn(), zoomOut: vi.fn(), zoomFit: vi.fn(), useHotkey: vi.fn((key: string) => key === "1") };
    const keys = editorKeyHandlers(h.commands, host);
    keys.onDelete();
    keys.onBringToFront!();
    expect(h.store.getAll()).toHaveLength(2);
    expect(h.statuses).toEqual([]);
    h.s.selection = new Set(["a"]);
    keys.onBringToFront!();
    expect(h.store.getById("a")!.zOrder).toBe(1);
    keys.onDelete();
    await vi.waitFor(() => expect(h.store.getById("a")).toBeUndefined());
    expect([keys.onNumberKey!("1"), keys.onNumberKey!("9")]).toEqual([true, false]);
    expect(keys.onCopy!()).toBe(false);
  });
});
