import { describe, expect, it } from "vitest";
import { anchorFor, clampPanelSize, launcherPosition, panelPlacement, readAnchor, readPanelSize } from "./launcher-geometry";

const VIEW = { w: 1200, h: 800 };

describe("launcher placement", () => {
  it("places the default anchor at the bottom right and keeps 8 px inside a small viewport", () => {
    expect(launcherPosition({ ax: "right", ay: "bottom", dx: 24, dy: 24 }, VIEW)).toEqual({ x: 1124, y: 724 });
    expect(launcherPosition({ ax: "left", ay: "top", dx: 2000, dy: -5 }, VIEW)).toEqual({ x: 1140, y: 8 });
  });

  it.each([
    ["left half, lower half", { x: 100, y: 600 }, { ax: "left", ay: "bottom", dx: 100, dy: 148 }],
    ["right half, top edge", { x: 900, y: 2 }, { ax: "right", ay: "top", dx: 248, dy: 8 }],
  ])("re-anchors a drop in the %s", (_name, drop, anchor) => {
    expect(anchorFor(drop, VIEW)).toEqual(anchor);
  });

  it("reads the stored anchor, converts the older x, y form and ignores junk", () => {
    expect(readAnchor(JSON.stringify({ ax: "left", ay: "top", dx: 30, dy: 40 }), VIEW)).toEqual({ ax: "left", ay: "top", dx: 30, dy: 40 });
    expect(readAnchor(JSON.stringify({ x: 100, y: 600 }), VIEW)).toEqual({ ax: "left", ay: "bottom", dx: 100, dy: 148 });
    expect(readAnchor("{", VIEW)).toEqual({ ax: "right", ay: "bottom", dx: 24, dy: 24 });
  });
});

describe("panel placement", () => {
  it("keeps the size within 340 × 480 and the viewport less 16 px", () => {
    expect(clampPanelSize({ w: 100, h: 100 }, VIEW)).toEqual({ w: 340, h: 480 });
    expect(clampPanelSize({ w: 5000, h: 5000 }, VIEW)).toEqual({ w: 1184, h: 784 });
    expect(readPanelSize(null, VIEW)).toEqual({ w: 440, h: 660 });
  });

  it("hangs above the button, right edges aligned, or below when there is no room", () => {
    const size = { w: 440, h: 500 };
    expect(panelPlacement({ x: 1124, y: 724 }, size, VIEW)).toEqual({ x: 736, y: 212, w: 440, h: 500 });
    expect(panelPlacement({ x: 1124, y: 24 }, size, VIEW)).toEqual({ x: 736, y: 88, w: 440, h: 500 });
  });

  it("shortens a panel that fits neither above nor below, so the button stays uncovered", () => {
    const at = panelPlacement({ x: 1124, y: 644 }, { w: 440, h: 660 }, { w: 1200, h: 720 });
    expect(at).toEqual({ x: 736, y: 8, w: 440, h: 624 });
    expect(at.y + at.h).toBeLessThanOrEqual(644 - 12);
  });
});
