import { act, fireEvent, render, screen } from "@testing-library/react";
import { describe, expect, it, vi } from "vitest";
import { translatorFor } from "../../text/translator";
import type { ProjectView } from "../service";
import "../../app/project-tabs";
import { TabBar } from "./TabBar";

const project = { sheets: [{}, {}], members: [] } as unknown as ProjectView;

describe("project tab bar", () => {
  it("opens a group with a click (a pointer, Enter or Space) above the scrolling bar, closes it with Escape, a second press, outside or on scroll, and picks a child", async () => {
    vi.useFakeTimers();
    const setTab = vi.fn();
    render(<TabBar t={translatorFor("en")} project={project} tab="sheets" setTab={setTab} features={{}} />);
    expect(screen.getByRole("tab", { name: /Drawings/ }).textContent).toContain("2");
    const admin = screen.getByRole("button", { name: /Admin/ });
    // Enter and Space reach a button as a click with no pointer press before it.
    fireEvent.click(admin);
    // The bar scrolls sideways and clips what it holds: the menu lives outside it.
    expect(screen.getByRole("menu").closest(".pj-tabs")).toBeNull();
    fireEvent.keyDown(document.activeElement!, { key: "Escape" });
    expect(screen.queryByRole("menu")).toBeNull();
    fireEvent.click(admin);
    expect(screen.getByRole("menu")).toBeTruthy();
    act(() => void vi.runAllTimers());
    const press = () => {
      fireEvent.pointerDown(admin, { button: 0 });
      fireEvent.click(admin);
    };
    press();
    expect(screen.queryByRole("menu")).toBeNull();

    press();
    expect(screen.getByRole("menu")).toBeTruthy();
    act(() => void vi.runAllTimers());
    fireEvent.pointerDown(document.body);
    expect(screen.queryByRole("menu")).toBeNull();

    fireEvent.click(admin);
    fireEvent.scroll(window);
    expect(screen.queryByRole("menu")).toBeNull();

    fireEvent.click(admin);
    fireEvent.click(screen.getByRole("menuitem", { name: "Members" }));
    expect(setTab).toHaveBeenCalledWith("members");
    vi.useRealTimers();
  });
});
