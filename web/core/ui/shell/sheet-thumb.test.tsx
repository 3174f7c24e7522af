import { act, cleanup, render } from "@testing-library/react";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { SheetThumbCard } from "./SheetThumbCard";

// An observer the test moves in and out of view by hand.
let observed: ((visible: boolean) => void) | undefined;
class FakeObserver {
  constructor(private readonly callback: IntersectionObserverCallback) {
    observed = (visible) => this.callback([{ isIntersecting: visible } as IntersectionObserverEntry], this as never);
  }
  observe() {}
  disconnect() {}
}

beforeEach(() => {
  vi.useFakeTimers();
  vi.stubGlobal("IntersectionObserver", FakeObserver);
});
afterEach(() => {
  cleanup();
  vi.useRealTimers();
  vi.unstubAllGlobals();
});

const sheet = { code: "A-101", scale: "1:100", storagePath: "p/s/a.pdf" };

describe("SheetThumbCard", () => {
  it("asks for the thumbnail only after 250 ms near the viewport, never when scrolled past quickly", async () => {
    const load = vi.fn(async (_sheet: typeof sheet) => "blob:thumb");
    // The list re-renders with fresh records and loaders; the service is still asked once.
    const card = () => <SheetThumbCard sheet={{ ...sheet }} loadThumbnail={(s) => load(s)} />;
    const { rerender } = render(card());
    act(() => observed?.(true));
    act(() => vi.advanceTimersByTime(200));
    act(() => observed?.(false));
    act(() => vi.advanceTimersByTime(1000));
    expect(load).not.toHaveBeenCalled();
    act(() => observed?.(true));
    await act(async () => vi.advanceTimersByTime(250));
    expect(load).toHaveBeenCalledTimes(1);
    await act(async () => rerender(card()));
    expect(load).toHaveBeenCalledTimes(1);
    expect(document.querySelector("img")?.getAttribute("src")).toBe("blob:thumb");
  });

  it("uses a cover address directly and asks nothing for decorative cards", () => {
    const load = vi.fn(async () => "blob:x");
    render(<SheetThumbCard sheet={sheet} coverUrl="/cover.png" loadThumbnail={load} />);
    render(<SheetThumbCard sheet={sheet} decorative loadThumbnail={load} />);
    act(() => observed?.(true));
    act(() => vi.advanceTimersByTime(1000));
    expect(load).not.toHaveBeenCalled();
    expect(document.querySelector("img")?.getAttribute("src")).toBe("/cover.png");
    // Each card draws its grid with its own pattern.
    const ids = [...document.querySelectorAll("pattern")].map((p) => p.id);
    expect(new Set(ids).size).toBe(2);
    const fills = [...document.querySelectorAll("rect[fill^='url(']")].map((r) => r.getAttribute("fill"));
    expect(fills).toEqual(ids.map((id) => `url(#${id})`));
  });
});
