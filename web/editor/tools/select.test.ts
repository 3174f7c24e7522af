import { describe, expect, it } from "vitest";
import type { Markup } from "../../markups/markup";
import { rectPoints, testMarkup } from "../../markups/testMarkup";
import { hitTestMarkups } from "./hitTest";
import { createSelectTool } from "./select";
import { fakeContext, pointer } from "./testContext";

const rect = (id: string, x: number, y: number, w: number, h: number, fields: Partial<Markup> = {}) =>
  testMarkup({ id, geometry: { type: "rect", points: rectPoints(x, y, w, h) }, style: { fillColor: "rgba(0,0,0,0)" }, ...fields });

describe("hitTestMarkups", () => {
  // "edge" lies under "fill" in paint order; the point is on its edge and inside "fill".
  it.each([
    ["an invisible fill is not hit", "rgba(37,99,235,0)", ["edge"]],
    ["a half-transparent fill comes after every stroke hit", "rgba(37,99,235,0.5)", ["edge", "fill"]],
    ["a nearly opaque fill counts as a stroke hit", "rgba(37,99,235,0.95)", ["fill", "edge"]],
  ])("%s", (_name, fillColor, ids) => {
    const edge = rect("edge", 40, 40, 20, 20);
    const filled = rect("fill", 0, 0, 100, 100, { style: { fillColor } });
    expect(hitTestMarkups([edge, filled], { x: 50, y: 40 }, 2)).toEqual(ids);
  });

  it("hits a callout on its leader to the nearer side of its box", () => {
    const callout = testMarkup({
      id: "c",
      type: "callout",
      geometry: { type: "polygon", points: [{ x: 0, y: 100 }, { x: 100, y: 0 }, { x: 200, y: 40 }] },
    });
    expect(hitTestMarkups([callout], { x: 50, y: 60 }, 3)).toEqual(["c"]);
    expect(hitTestMarkups([callout], { x: 50, y: 90 }, 3)).toEqual([]);
  });

  // 6 screen px of tolerance and 4 more for a marker: 10 screen px at every zoom.
  it.each([
    [0.05, 200, true],
    [0.05, 201, false],
    [20, 0.5, true],
    [20, 0.51, false],
  ])("reaches a marker at zoom %d from %d page units: %s", (zoom, distance, hit) => {
    const marker = testMarkup({ id: "m", type: "measurement", geometry: { type: "point", points: [{ x: 0, y: 0 }] } });
    const tolerance = 6 / zoom;
    expect(hitTestMarkups([marker], { x: distance, y: 0 }, tolerance, zoom)).toEqual(hit ? ["m"] : []);
  });

  it("skips rejected markups", () => {
    expect(hitTestMarkups([rect("r", 0, 0, 10, 10, { status: "rejected" })], { x: 0, y: 5 }, 2)).toEqual([]);
  });
});

describe("select tool", () => {
  const stack = [rect("a", 0, 0, 100, 100), rect("b", 0, 0, 100, 100), rect("c", 0, 0, 100, 100)];
  const click = (tool: ReturnType<typeof createSelectTool>, context: ReturnType<typeof fakeContext>["context"], x: number, y: number, extra = {}) => {
    tool.onPointerDown!(pointer(x, y, extra), context);
    tool.onPointerUp!(pointer(x, y, extra), context);
  };

  it("cycles through a stack on repeated clicks and wraps around", () => {
    const { context } = fakeContext({ annotations: stack });
    const tool = createSelectTool();
    const picks: string[] = [];
    for (let i = 0; i < 4; i++) {
      click(tool, context, 0, 50 + i);
      picks.push(...context.getSelectedIds());
    }
    expect(picks).toEqual(["c", "b", "a", "c"]);
  });

  it("starts nothing with the right or middle button", () => {
    const { context, calls } = fakeContext({ annotations: stack });
    const tool = createSelectTool();
    click(tool, context, 0, 50, { button: 2 });
    click(tool, context, 0, 50, { button: 1 });
    expect(calls.selected).toEqual([]);
  });

  it("selects by a marquee that touches bounding boxes, skipping rejected markups", () => {
    const markups = [rect("touched", 100, 100, 50, 50), rect("apart", 300, 300, 10, 10), rect("hidden", 100, 100, 10, 10, { status: "rejected" })];
    const { context, calls } = fakeContext({ annotations: markups });
    const tool = createSelectTool();
    tool.onPointerDown!(pointer(20, 20), context);
    tool.onPointerMove!(pointer(100, 100), context);
    tool.onPointerUp!(pointer(100, 100), context);
    expect(calls.selected).toEqual([[["touched"], false]]);
  });

  it("moves only the selected markups that can be selected on this page", () => {
    const markups = [rect("here", 0, 0, 100, 100), rect("elsewhere", 500, 500, 10, 10)];
    const { context, calls } = fakeContext({ zoom: 2, annotations: markups, selectable: [markups[0]!], selectedIds: ["here", "elsewhere"] });
    const tool = createSelectTool();
    tool.onPointerDown!(pointer(0, 100), context);
    tool.onPointerMove!(pointer(20, 110), context);
    expect(tool.cursor).toBe("move");
    tool.onPointerUp!(pointer(20, 110), context);
    expect(calls.moved).toEqual([[["here"], 10, 5]]);
    expect(tool.cursor).toBe("default");
  });

  it("drops a callout box resized below 12 page units", () => {
    const callout = testMarkup({
      id: "c",
      type: "callout",
      geometry: { type: "polygon", points: [{ x: 0, y: 0 }, { x: 100, y: 100 }, { x: 200, y: 150 }] },
    });
    const boxes: unknown[] = [];
    const { context } = fakeContext({
      annotations: [callout],
      selectedIds: ["c"],
      overrides: { onUpdateCalloutBox: (...args) => void boxes.push(args) },
    });
    const tool = createSelectTool();
    tool.onPointerDown!(pointer(200, 150), context);
    tool.onPointerUp!(pointer(105, 160), context);
    tool.onPointerDown!(pointer(200, 150), context);
    tool.onPointerUp!(pointer(250, 170), context);
    expect(boxes).toEqual([["c", { x: 100, y: 100 }, { x: 250, y: 170 }]]);
  });
});
