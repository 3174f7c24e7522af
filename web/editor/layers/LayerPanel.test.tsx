import { cleanup, fireEvent, render, screen, within } from "@testing-library/react";
import { afterEach, describe, expect, it, vi } from "vitest";
import { baseLayer, type Layer } from "./layerModel";
import { LayerPanel, type LayerPanelProps } from "./LayerPanel";

afterEach(cleanup);

const mep: Layer = { id: "layer_a", name: "설비", color: "#DC2626", visible: true, locked: false, order: 1 };
const steel: Layer = { id: "auto_철골", name: "철골", color: "#2563EB", visible: true, locked: true, order: 2 };

function mount() {
  const ops = {
    addLayer: vi.fn(() => "x"),
    renameLayer: vi.fn(),
    removeLayer: vi.fn(),
    setVisible: vi.fn(),
    setLocked: vi.fn(),
    setColor: vi.fn(),
    reorder: vi.fn(),
    setActive: vi.fn(),
  };
  const props: LayerPanelProps = { layers: [baseLayer(), mep, steel], activeLayerId: "layer_base", counts: new Map([["설비", 4]]), onClose: () => {}, ...ops };
  render(<LayerPanel {...props} />);
  const row = (name: string) => screen.getAllByRole("listitem").find((li) => li.textContent?.includes(name))!;
  return { ops, row };
}

describe("layer panel", () => {
  it("renames once on Enter, cancels on Escape, and offers neither rename nor delete for the base layer", () => {
    const { ops, row } = mount();
    const mepRow = row("설비");
    fireEvent.click(within(mepRow).getByRole("button", { name: "설비" }));
    const input = within(mepRow).getByRole("textbox");
    fireEvent.change(input, { target: { value: "기계" } });
    fireEvent.keyDown(input, { key: "Enter" });
    fireEvent.blur(input);
    expect(ops.renameLayer.mock.calls).toEqual([["layer_a", "기계"]]);

    fireEvent.click(within(mepRow).getByRole("button", { name: "설비" }));
    fireEvent.keyDown(within(mepRow).getByRole("textbox"), { key: "Escape" });
    expect(ops.renameLayer).toHaveBeenCalledTimes(1);

    const base = row("기본");
    expect((within(base).getByRole("button", { name: "기본" }) as HTMLButtonElement).disabled).toBe(true);
    const remove = within(base).getByRole("button", { name: "레이어 삭제" }) as HTMLButtonElement;
    expect([remove.disabled, remove.title]).toEqual([true, "기본 레이어는 삭제할 수 없습니다"]);
  });

  it("keeps a locked layer from becoming active and moves a dragged row to the drop row's index", () => {
    const { ops, row } = mount();
    const radio = within(row("철골")).getByRole("radio") as HTMLInputElement;
    expect([radio.disabled, radio.title]).toEqual([true, "잠긴 레이어에는 마크업을 추가할 수 없습니다"]);
    const dataTransfer = { effectAllowed: "" };
    fireEvent.dragStart(row("철골"), { dataTransfer });
    fireEvent.dragOver(row("기본"), { dataTransfer });
    fireEvent.drop(row("기본"), { dataTransfer });
    expect(ops.reorder).toHaveBeenCalledWith("auto_철골", 0);
    fireEvent.click(within(row("설비")).getByRole("button", { name: "레이어 숨김" }));
    expect(ops.setVisible).toHaveBeenCalledWith("layer_a", false);
    expect(within(row("설비")).getByText("4")).toBeTruthy();
  });
});
