import { describe, expect, it } from "vitest";
import { keptClearTop, KEEP_CLEAR_ATTRIBUTE, placeContextMenu, placeFloatingPanel, placePopover, placeTooltip } from "./placement";

const VIEW = { width: 1000, height: 800 };

describe("placeTooltip", () => {
  const bubble = { width: 100, height: 30 };
  it.each([
    ["fits below", { left: 450, top: 300, width: 100, height: 40 }, "bottom", { side: "bottom", x: 450, y: 348 }],
    ["flips above near the lower edge", { left: 450, top: 740, width: 100, height: 40 }, "bottom", { side: "top", x: 450, y: 702 }],
    ["flips below near the upper edge", { left: 450, top: 10, width: 100, height: 20 }, "top", { side: "bottom", x: 450, y: 38 }],
    ["flips right to left", { left: 920, top: 300, width: 40, height: 40 }, "right", { side: "left", x: 812, y: 305 }],
    ["is clamped at the left edge", { left: 0, top: 300, width: 20, height: 20 }, "bottom", { side: "bottom", x: 6, y: 328 }],
  ])("%s", (_name, anchor, side, expected) => {
    expect(placeTooltip(anchor, bubble, side as "bottom", VIEW)).toEqual(expected);
  });

  it("stays below and is clamped when neither side fits", () => {
    const tall = { width: 100, height: 500 };
    const placed = placeTooltip({ left: 450, top: 380, width: 100, height: 40 }, tall, "bottom", VIEW);
    expect(placed.side).toBe("bottom");
    expect(placed.y).toBe(800 - 500 - 6);
  });
});

describe("placePopover", () => {
  const size = { width: 240, height: 200 };
  it.each([
    [{ x: 100, y: 100 }, { x: 100, y: 110, above: false, arrowX: 14 }],
    [{ x: 100, y: 700 }, { x: 100, y: 490, above: true, arrowX: 14 }],
    [{ x: 900, y: 100 }, { x: 660, y: 110, above: false, arrowX: 240 }],
    [{ x: 2, y: 100 }, { x: 8, y: 110, above: false, arrowX: 14 }],
  ])("anchor %j", (anchor, expected) => expect(placePopover(anchor, size, VIEW)).toEqual(expected));
});

describe("placeContextMenu", () => {
  const size = { width: 200, height: 300 };
  it.each([
    [{ x: 100, y: 100 }, { x: 100, y: 100 }],
    [{ x: 995, y: 795 }, { x: 792, y: 492 }],
    [{ x: 150, y: 790 }, { x: 150, y: 490 }],
    [{ x: 100, y: 200 }, { x: 100, y: 200 }],
  ])("at %j", (point, expected) => expect(placeContextMenu(point, size, VIEW)).toEqual(expected));

  it("stays 8 px inside a viewport too small for it", () => {
    expect(placeContextMenu({ x: 50, y: 50 }, { width: 200, height: 300 }, { width: 150, height: 250 })).toEqual({ x: 8, y: 8 });
  });
});

describe("placeFloatingPanel", () => {
  // The document bar ends at 120 (+ margin): panels open below it and never run past the window.
  it.each([
    ["inside the window", { x: 100, y: 200 }, VIEW, 0, { position: { x: 100, y: 200 }, maxHeight: 592 }],
    ["off the right edge and above the top", { x: 900, y: -20 }, VIEW, 0, { position: { x: 680, y: 0 }, maxHeight: 792 }],
    ["over the document bar", { x: 616, y: 94 }, VIEW, 128, { position: { x: 616, y: 128 }, maxHeight: 664 }],
    ["near the bottom: moved up so its header shows", { x: 100, y: 790 }, VIEW, 128, { position: { x: 100, y: 752 }, maxHeight: 48 }],
    ["a window too short for the bars: still below them", { x: 0, y: 0 }, { width: 1000, height: 150 }, 128, { position: { x: 0, y: 128 }, maxHeight: 48 }],
  ])("%s", (_name, at, viewport, top, expected) => {
    expect(placeFloatingPanel(at, 320, viewport, top)).toEqual(expected);
  });

  it("keeps clear of the lowest marked bar", () => {
    const root = document.createElement("div");
    for (const bottom of [56, 120]) {
      const bar = root.appendChild(document.createElement("div"));
      bar.setAttribute(KEEP_CLEAR_ATTRIBUTE, "");
      bar.getBoundingClientRect = () => ({ bottom }) as DOMRect;
    }
    root.appendChild(document.createElement("div")).getBoundingClientRect = () => ({ bottom: 500 }) as DOMRect;
    expect(keptClearTop(root)).toBe(128);
    expect(keptClearTop(document.createElement("div"))).toBe(0);
  });
});
