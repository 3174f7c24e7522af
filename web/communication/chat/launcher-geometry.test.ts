import { describe, expect, it } from "vitest";
import { anchorFor, clampPanelSize, launcherPosition, panelPlacement, reactionPickerPlacement, readAnchor, readPanelSize } from "./launcher-geometry";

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

describe("reaction picker placement", () => {
  const area = { left: 1000, top: 100, right: 1440, bottom: 700 };
  it.each([
    ["above the message, centred on the pointer", 1200, { top: 300, bottom: 340 }, { left: 1020, top: 244, right: 1380 }],
    ["kept inside the area's right edge", 1430, { top: 300, bottom: 340 }, { left: 1072, top: 244, right: 1432 }],
    ["below a message at the top of the area", 1200, { top: 110, bottom: 150 }, { left: 1020, top: 154, right: 1380 }],
  ])("%s", (_name, x, rows, expected) => {
    expect(reactionPickerPlacement(x, { left: 1010, right: 1430, ...rows }, area)).toMatchObject(expected);
  });

  it("narrows to a panel slimmer than the picker", () => {
    const slim = { left: 0, top: 0, right: 340, bottom: 480 };
    expect(reactionPickerPlacement(10, { left: 0, right: 340, top: 200, bottom: 240 }, slim)).toMatchObject({ left: 8, right: 332 });
  });
});
