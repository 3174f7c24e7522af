import { act, cleanup, fireEvent, render, screen } from "@testing-library/react";
import { afterEach, describe, expect, it, vi } from "vitest";
import { KO_DICTIONARY } from "../../text/dictionary";
import { toolbarItemActive, toolbarItems } from "../commands/toolbar";
import { EditorToolbar } from "./EditorToolbar";

afterEach(cleanup);

const items = toolbarItems({ dictionary: KO_DICTIONARY, localOnly: false, panels: { layers: "레이어", legend: "범례" } });

function mount(activeTool: Parameters<typeof toolbarItemActive>[1]["activeTool"] = "select") {
  const onSelect = vi.fn();
  const view = { activeTool, openPanels: new Set<never>(), markupListDockedRight: false };
  render(<EditorToolbar tools={items} isActive={(item) => toolbarItemActive(item, view)} onSelect={onSelect} tablet={false} />);
  return onSelect;
}

describe("editor toolbar", () => {
  it("labels tools with their shortcut letter and reports the chosen id", () => {
    const onSelect = mount();
    fireEvent.click(screen.getByRole("button", { name: "사각형 마크업 (R)" }));
    expect(onSelect).toHaveBeenCalledWith("tool:markup-rect");
    expect(screen.getByRole("button", { name: "선택 (V)" }).getAttribute("aria-pressed")).toBe("true");
  });

  it("opens a flyout as a menu, picks from it and closes on a press outside or Escape", async () => {
    const onSelect = mount("measure-area");
    const group = screen.getByRole("button", { name: "측정 도구" });
    expect(group.getAttribute("aria-pressed")).toBe("true");
    fireEvent.click(group);
    expect(group.getAttribute("aria-expanded")).toBe("true");
    // A press inside the menu (it lives in a portal) must not close it before the click.
    const item = screen.getByRole("menuitem", { name: "길이 측정 (L)" });
    fireEvent.pointerDown(item);
    fireEvent.click(item);
    expect(onSelect).toHaveBeenCalledWith("tool:measure-length");
    expect(screen.queryByRole("menu")).toBeNull();

    fireEvent.click(group);
    await act(async () => {
      fireEvent.pointerDown(document.body);
    });
    expect(screen.queryByRole("menu")).toBeNull();
    fireEvent.click(group);
    await act(async () => {
      fireEvent.keyDown(document, { key: "Escape" });
    });
    expect(screen.queryByRole("menu")).toBeNull();
  });
});
