import { describe, expect, it } from "vitest";
import { rectPoints, testMarkup } from "../../markups/testMarkup";
import { translatorFor } from "../../text/translator";
import { paletteColorAt } from "../../markups/palette";
import { symbolById } from "../library/symbols";
import { RegionEngine } from "../region/regionEngine";
import { pageImageOfRows } from "../region/testImage";
import { createEditorTools } from "./registry";
import { fakeContext, lastTime, pointer } from "./testContext";
import type { EditorTool, ToolContext, ToolId, ToolPointerEvent } from "./types";

type Step = ["down" | "move" | "up", number, number, Partial<ToolPointerEvent>?];

const t = translatorFor("ko");

function run(tool: EditorTool, context: ToolContext, steps: Step[]): void {
  for (const [kind, x, y, extra] of steps) {
    const event = pointer(x, y, extra);
    if (kind === "down") tool.onPointerDown?.(event, context);
    else if (kind === "move") tool.onPointerMove?.(event, context);
    else tool.onPointerUp?.(event, context);
  }
}

const drag = (x0: number, y0: number, x1: number, y1: number, extra: Partial<ToolPointerEvent> = {}): Step[] => [
  ["down", x0, y0, extra],
  ["move", x1, y1, extra],
  ["up", x1, y1, extra],
];
const click = (x: number, y: number): Step[] => [["down", x, y], ["up", x, y]];
/** A second press 100 ms after the one before it. */
const again = (x: number, y: number): Step[] => [["down", x, y, { timeStamp: lastTime() + 100 }]];

describe("tool gestures", () => {
  // What each gesture leaves: the type of the new markup, or null for nothing.
  it.each<[string, ToolId, () => Step[], string | null]>([
    ["a 4 px length", "measure-length", () => drag(10, 10, 14, 10), null],
    ["a 5 px length", "measure-length", () => drag(10, 10, 15, 10), "dimension"],
    ["a 5 px arrow", "markup-arrow", () => drag(10, 10, 15, 10), null],
    ["a 6 px arrow", "markup-arrow", () => drag(10, 10, 16, 10), "arrow"],
    ["a 4 px high rect", "markup-rect", () => drag(10, 10, 50, 14), null],
    ["a 5 × 5 rect", "markup-rect", () => drag(10, 10, 15, 15), "rect"],
    ["a 5 × 5 highlight", "markup-highlight", () => drag(10, 10, 15, 15), "highlight"],
    ["a 4 px wide oval", "markup-oval", () => drag(10, 10, 14, 40), null],
    ["an area closed with two points: the press adds a third", "measure-area", () => [...click(10, 10), ...click(100, 10), ...click(10, 10)], null],
    ["an area closed with three points", "measure-area", () => [...click(10, 10), ...click(100, 10), ...click(100, 100), ...click(12, 12)], "measurement"],
    ["a cloud double-clicked at two points", "markup-cloud", () => [...click(10, 10), ...click(100, 10), ...again(100, 10)], null],
    ["a cloud double-clicked at three points", "markup-cloud", () => [...click(10, 10), ...click(100, 10), ...click(100, 100), ...again(100, 100)], "cloud"],
    ["a polyline double-clicked with one point", "markup-polyline", () => [...click(10, 10), ...again(10, 10)], null],
    ["a polyline double-clicked at its second point", "markup-polyline", () => [...click(10, 10), ...click(100, 10), ...again(100, 10)], "polyline"],
    ["a polyline finished on its last point", "markup-polyline", () => [...click(10, 10), ...click(100, 10), ...click(104, 10)], "polyline"],
  ])("%s", (_name, id, steps, type) => {
    const { context, calls } = fakeContext();
    run(createEditorTools(t)[id], context, steps());
    expect(calls.added.map((m) => m.type)).toEqual(type ? [type] : []);
  });

  it("swallows the second press of the double-click that finished a polyline", () => {
    const { context, calls } = fakeContext();
    const tool = createEditorTools(t)["markup-polyline"];
    run(tool, context, [...click(10, 10), ...click(100, 10), ...click(102, 10), ...again(102, 10)]);
    run(tool, context, [...click(300, 300), ...click(400, 300), ...again(400, 300)]);
    expect(calls.added.map((m) => m.geometry.points)).toEqual([
      [{ x: 10, y: 10 }, { x: 100, y: 10 }],
      [{ x: 300, y: 300 }, { x: 400, y: 300 }],
    ]);
  });

  it.each([
    [19, 0],
    [20, 1],
  ])("sends an AI region of %d px only from 20 px", (size, regions) => {
    const { context, calls } = fakeContext();
    run(createEditorTools(t)["ai-measure"], context, drag(100, 100, 100 + size, 100 + size));
    expect(calls.aiRegion).toHaveLength(regions);
  });

  it("clamps the AI region to the page before measuring it", () => {
    const { context, calls } = fakeContext({ overrides: { getPageScreenRect: () => ({ left: 0, top: 0, width: 200, height: 100 }) } });
    const tool = createEditorTools(t)["ai-measure"];
    run(tool, context, drag(190, 10, 400, 90));
    expect(calls.aiRegion).toHaveLength(0);
    run(tool, context, drag(150, 50, 400, 300));
    expect(calls.aiRegion[0]).toEqual([{ x: 0.75, y: 0.5 }, { x: 1, y: 0.5 }, { x: 1, y: 1 }, { x: 0.75, y: 1 }]);
  });

  it("squares a rect and bends an arrow to 45° with Shift, in page units at zoom 2", () => {
    const { context, calls } = fakeContext({ zoom: 2 });
    const tools = createEditorTools(t);
    run(tools["markup-rect"], context, drag(0, 0, 60, -20, { shiftKey: true }));
    expect(calls.added[0]!.geometry.points).toEqual(rectPoints(0, -30, 30, 30));
    run(tools["markup-arrow"], context, drag(0, 0, 100, 8, { shiftKey: true }));
    const [, end] = calls.added[1]!.geometry.points;
    expect(end!.x).toBeCloseTo(Math.hypot(100, 8) / 2);
    expect(end!.y).toBeCloseTo(0);
  });

  it("asks for a calibration before measuring an area or a length", () => {
    const { context, calls } = fakeContext({ calibrated: false });
    const tools = createEditorTools(t);
    run(tools["measure-area"], context, click(10, 10));
    run(tools["measure-length"], context, drag(10, 10, 90, 10));
    expect(calls.calibrationNeeded).toBe(2);
    expect(calls.added).toEqual([]);
  });

  it("calibrates from two clicks and ignores presses while the length is asked for", () => {
    const { context, calls } = fakeContext({ zoom: 2 });
    const tool = createEditorTools(t).calibrate;
    run(tool, context, [...click(0, 0), ...click(200, 0), ...click(300, 300)]);
    expect(calls.calibrationInput).toEqual([[100, { x: 200, y: 0 }, [{ x: 0, y: 0 }, { x: 100, y: 0 }]]]);
  });
});

describe("measurement colours and count ordinals", () => {
  const areas = (n: number) =>
    Array.from({ length: n }, (_, i) => testMarkup({ id: `a${i}`, type: "measurement", geometry: { type: "polygon", points: rectPoints(0, 0, 5, 5) } }));
  const closeArea: Step[] = [...click(10, 10), ...click(100, 10), ...click(100, 100), ...click(10, 10)];

  it.each([
    [11, 12],
    [12, 1],
  ])("gives an area after %d others palette colour %d, and lengths count apart", (existing, colour) => {
    const { context, calls } = fakeContext({ annotations: areas(existing) });
    const tools = createEditorTools(t);
    run(tools["measure-area"], context, closeArea);
    run(tools["measure-length"], context, drag(10, 10, 90, 10));
    expect(calls.added[0]!.style.strokeColor).toBe(paletteColorAt(colour - 1).stroke);
    expect(calls.added[1]!.style.strokeColor).toBe(paletteColorAt(0).stroke);
  });

  const marker = (id: string, pageIndex: number, ordinal: number, subject = "기둥") =>
    testMarkup({ id, type: "measurement", pageIndex, countSubject: subject, geometry: { type: "point", points: [{ x: 1, y: 1 }] }, payload: { countOrdinal: ordinal } });

  it.each([
    ["seven earlier markers on two pages", [1, 2, 3, 4, 5, 6, 7], 8],
    ["after deletions left the highest at 9", [1, 2, 9], 10],
  ])("labels a count marker after %s", (_name, ordinals, next) => {
    const annotations = [...ordinals.map((n, i) => marker(`m${i}`, i % 2, n)), marker("other", 0, 40, "조명")];
    const { context, calls } = fakeContext({ annotations });
    const tool = createEditorTools(t)["measure-count"];
    tool.setSubject("기둥");
    run(tool, context, click(50, 50));
    expect(calls.added[0]).toMatchObject({ label: `기둥 ${next}`, countSubject: "기둥", payload: { countOrdinal: next } });
  });

  it("stamps a symbol at its real size with calibration", () => {
    const { context, calls } = fakeContext({ zoom: 2 });
    const tool = createEditorTools(t)["symbol-stamp"];
    tool.setSymbol(symbolById("door-single-swing")!);
    run(tool, context, click(1000, 1000));
    // 900 × 2100 mm at 1:100 is 9 × 21 mm on paper, in points.
    const [tl, , br] = calls.added[0]!.geometry.points;
    expect(br!.x - tl!.x).toBeCloseTo(9 / 0.3528);
    expect(br!.y - tl!.y).toBeCloseTo(21 / 0.3528);
    expect((tl!.x + br!.x) / 2).toBeCloseTo(500);
  });

  it("stamps a symbol 60 screen px wide without calibration", () => {
    const { context, calls } = fakeContext({ zoom: 2, calibrated: false });
    const tool = createEditorTools(t)["symbol-stamp"];
    run(tool, context, click(100, 100));
    expect(calls.added).toEqual([]);
    tool.setSymbol(symbolById("structural-column")!);
    run(tool, context, click(100, 100));
    expect(calls.added[0]!.geometry.points).toEqual(rectPoints(35, 35, 30, 30));
    expect(calls.added[0]!.payload).toMatchObject({ kind: "ks-symbol", symbolId: "structural-column" });
  });
});

describe("callout placement", () => {
  it.each([
    ["a click puts the box above and right of the tip", click(100, 200), [124, 144], [264, 192]],
    ["a drag puts it beside the pointer", drag(100, 200, 300, 260), [300, 236], [440, 284]],
  ])("%s", (_name, steps, topLeft, bottomRight) => {
    const { context, calls } = fakeContext();
    run(createEditorTools(t)["markup-callout"], context, steps);
    const [anchor, tip, boxTopLeft, boxBottomRight, fontSize] = calls.callout[0]!;
    expect([anchor, tip, fontSize]).toEqual([{ x: topLeft[0], y: topLeft[1] }, { x: 100, y: 200 }, 14]);
    expect([boxTopLeft, boxBottomRight]).toEqual([{ x: topLeft[0], y: topLeft[1] }, { x: bottomRight[0], y: bottomRight[1] }]);
  });
});

describe("dynamic fill", () => {
  const room = ["##########", "#........#", "#........#", "#........#", "##########"];

  async function fillContext() {
    const engine = await RegionEngine.create();
    const image = pageImageOfRows(engine, room);
    return fakeContext({ overrides: { getPageImageData: () => image, pageRenderScale: 1 } });
  }

  it("turns a click in a room into its area and tells so", async () => {
    const { context, calls } = await fillContext();
    run(createEditorTools(t)["dynamic-fill"], context, click(4, 2));
    expect(calls.added[0]!.geometry).toEqual({ type: "polygon", points: [{ x: 1, y: 1 }, { x: 8, y: 1 }, { x: 8, y: 3 }, { x: 1, y: 3 }] });
    expect(calls.hints[0]).toMatch(/^영역 자동 산출 완료 — /);
  });

  it.each([
    ["a wall", 0, 2, "fill_on_wall"],
    ["outside the image", 40, 2, "fill_click_inside"],
  ])("hints on a click on %s", async (_name, x, y, key) => {
    const { context, calls } = await fillContext();
    run(createEditorTools(t)["dynamic-fill"], context, click(x, y));
    expect(calls.hints).toEqual([t(key)]);
    expect(calls.added).toEqual([]);
  });

  it("hints while the page image is missing", () => {
    const { context, calls } = fakeContext();
    run(createEditorTools(translatorFor("en"))["dynamic-fill"], context, click(4, 2));
    expect(calls.hints).toEqual(["The page image has not loaded yet — try again in a moment"]);
  });
});
