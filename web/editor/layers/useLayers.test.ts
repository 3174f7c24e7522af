import { act, renderHook } from "@testing-library/react";
import { afterEach, describe, expect, it, vi } from "vitest";
import type { Markup } from "../../markups/markup";
import { STROKE_PALETTE } from "../../markups/palette";
import { LAYERS_STORAGE_KEY, layerNameHash, parseStoredLayers } from "./layerModel";
import { useLayers } from "./useLayers";

const markup = (id: string, layer?: string): Markup =>
  ({ id, type: "rect", source: "user", status: "active", pageIndex: 0, geometry: { type: "rect", points: [] }, style: {}, layer, createdAt: "", updatedAt: "" }) as unknown as Markup;

function mount(markups: Markup[]) {
  const onRename = vi.fn();
  const onRemove = vi.fn();
  const hook = renderHook(({ list }) => useLayers(list, onRename, onRemove), { initialProps: { list: markups } });
  return { ...hook, onRename, onRemove, get: () => hook.result.current };
}
const names = (layers: { name: string }[]) => layers.map((l) => l.name);

/** The reference: a signed 32-bit h × 31 + c, by exact integers. */
function referenceHash(name: string): number {
  let h = 0n;
  for (const ch of name) for (let i = 0; i < ch.length; i++) h = BigInt.asIntN(32, h * 31n + BigInt(ch.charCodeAt(i)));
  return Math.abs(Number(h));
}

afterEach(() => {
  localStorage.clear();
  vi.restoreAllMocks();
});

describe("layer list", () => {
  it("reads stored entries with defaults, adds the base layer in front and renumbers", () => {
    const layers = parseStoredLayers(JSON.stringify([{ name: "설비", order: 5 }, { name: "  " }, { id: "x", name: "전기", order: 2, visible: false, locked: "yes" }]));
    expect(layers.map(({ name, order, visible, locked }) => ({ name, order, visible, locked }))).toEqual([
      { name: "기본", order: 0, visible: true, locked: false },
      { name: "전기", order: 1, visible: false, locked: false },
      { name: "설비", order: 2, visible: true, locked: false },
    ]);
    expect(layers[2]!.color).toBe("#475569");
    expect(layers[2]!.id).toMatch(/^layer_[0-9a-z]+_\d+$/);
    expect(names(parseStoredLayers("not json"))).toEqual(["기본"]);
  });

  it.each(["외부", "Structural steel — level 12 east wing", "가".repeat(40)])("colours the auto layer %s by its 32-bit name hash", (name) => {
    const { get } = mount([markup("a", name)]);
    const auto = get().layers.find((l) => l.name === name)!;
    expect(auto.id).toBe("auto_" + name);
    expect(layerNameHash(name)).toBe(referenceHash(name));
    expect(auto.color).toBe(STROKE_PALETTE[referenceHash(name) % 12]!.stroke);
  });

  it("sorts auto layers by Korean collation after the stored ones and counts markups per name", () => {
    const { get } = mount([markup("a", "철근"), markup("b", "가설"), markup("c"), markup("d", "철근")]);
    expect(names(get().layers)).toEqual(["기본", "가설", "철근"]);
    expect(get().counts.get("철근")).toBe(2);
    expect(get().counts.get("기본")).toBe(1);
  });

  it("stores an auto layer when it is hidden, so it survives a reload", () => {
    const first = mount([markup("a", "외부")]);
    act(() => first.get().setVisible("auto_외부", false));
    expect(first.get().hiddenLayerNames.has("외부")).toBe(true);
    first.unmount();
    expect(JSON.parse(localStorage.getItem(LAYERS_STORAGE_KEY)!).map((l: { name: string }) => l.name)).toEqual(["기본", "외부"]);
    const again = mount([]);
    expect(again.get().layers.find((l) => l.name === "외부")?.visible).toBe(false);
  });

  it("refuses renames onto another layer's name, of the base layer and to blank", () => {
    const { get, onRename } = mount([markup("a", "외부")]);
    let id = "";
    act(() => void (id = get().addLayer("설비")));
    act(() => get().renameLayer(id, "외부"));
    act(() => get().renameLayer("layer_base", "Base"));
    act(() => get().renameLayer(id, "   "));
    expect(onRename).not.toHaveBeenCalled();
    act(() => get().renameLayer(id, " 기계 "));
    expect(onRename).toHaveBeenCalledWith("설비", "기계");
    expect(names(get().layers)).toEqual(["기본", "기계", "외부"]);
  });

  it("removes a layer, moving its markups to the base layer and handing the activity back", () => {
    const { get, onRemove } = mount([markup("a", "외부")]);
    let id = "";
    act(() => void (id = get().addLayer("설비")));
    act(() => get().setActive(id));
    expect(get().activeLayer?.name).toBe("설비");
    act(() => get().removeLayer(id));
    act(() => get().removeLayer("layer_base"));
    expect(onRemove.mock.calls).toEqual([["설비", "기본"]]);
    expect(get().activeLayer?.name).toBe("기본");
  });

  it("ignores locked layers as active, names blank layers after the stored count, and reorders the whole shown list", () => {
    const { get } = mount([markup("a", "외부")]);
    act(() => void get().addLayer());
    act(() => void get().addLayer(""));
    expect(names(get().layers)).toEqual(["기본", "레이어 2", "레이어 3", "외부"]);
    const third = get().layers[2]!.id;
    act(() => get().setLocked(third, true));
    act(() => get().setActive(third));
    expect(get().activeLayer?.name).toBe("기본");
    act(() => get().reorder("auto_외부", 0));
    act(() => get().reorder(third, 99));
    expect(get().layers.map((l) => [l.name, l.order])).toEqual([["외부", 0], ["기본", 1], ["레이어 2", 2], ["레이어 3", 3]]);
  });

  it("keeps working in memory when local storage refuses writes", () => {
    vi.spyOn(localStorage, "setItem").mockImplementation(() => {
      throw new Error("quota");
    });
    const { get } = mount([]);
    act(() => void get().addLayer("설비"));
    expect(names(get().layers)).toEqual(["기본", "설비"]);
    expect(localStorage.getItem(LAYERS_STORAGE_KEY)).toBeNull();
  });
});
