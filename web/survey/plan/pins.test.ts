import { describe, expect, it } from "vitest";
import { newSurveyEntry, type SurveyEntry, type SurveyPin } from "../model";
import { alignBalloons, BALLOON_PX, balloonsOverlapOnScreen, hitBalloons, placeBalloon, REF_H, REF_W, selectBalloonsInRect } from "./pins";
import { mergeNumbers, renumberSurveyEntries, type RenumberOptions } from "./renumber";
import { resolveTap, type TapContext } from "./tap";
import { probeWallDirection, wallDirectionOfPixels } from "./wallProbe";

const SIZE = 81;
/** A white window with dark rows (or columns) at the given indices. */
function window(dark: (x: number, y: number) => boolean): Uint8ClampedArray {
  const px = new Uint8ClampedArray(SIZE * SIZE * 4);
  for (let y = 0; y < SIZE; y++)
    for (let x = 0; x < SIZE; x++) {
      const v = dark(x, y) ? 0 : 255;
      px.set([v, v, v, 255], (y * SIZE + x) * 4);
    }
  return px;
}
const pin = (x: number, y: number, page = 0): SurveyPin => ({ page, anchor: { x, y }, balloon: { x, y }, rotation: 0 });

describe("wall probe", () => {
  it.each([
    ["a horizontal line with more ink below: up", (x: number, y: number) => y === 40 || y > 70, "horizontal", { x: 0, y: -1 }],
    ["a horizontal line with more ink above: down", (x: number, y: number) => y === 40 || y < 10, "horizontal", { x: 0, y: 1 }],
    ["a vertical line with more ink right: left", (x: number) => x === 40 || x > 70, "vertical", { x: -1, y: 0 }],
    ["a vertical line with more ink left: right", (x: number) => x === 40 || x < 10, "vertical", { x: 1, y: 0 }],
    ["a bare line balanced on both sides: the first side", (x: number) => x === 40, "vertical", { x: -1, y: 0 }],
    ["a blank window", () => false, "unknown", { x: 0, y: 0 }],
    ["a checkerboard, as strong both ways", (x: number, y: number) => (x + y) % 2 === 0, "unknown", { x: 0, y: 0 }],
  ])("reads %s", (_name, dark, axis, away) => {
    expect(wallDirectionOfPixels(window(dark), SIZE)).toEqual({ axis, away });
  });

  it("reads a window shifted inside the canvas, and unknown where the canvas cannot be read", () => {
    const asked: number[][] = [];
    const canvas = (width: number, height: number, ctx: unknown) => ({ width, height, getContext: () => ctx }) as unknown as HTMLCanvasElement;
    const ctx = {
      getImageData: (...a: number[]) => {
        asked.push(a);
        return { data: window((x, y) => y === 40 || y > 70) };
      },
    };
    expect(probeWallDirection(canvas(100, 120, ctx), 0, 0).axis).toBe("horizontal");
    probeWallDirection(canvas(100, 120, ctx), 99, 119);
    probeWallDirection(canvas(100, 120, ctx), 50, 60);
    expect(asked).toEqual([
      [0, 0, 81, 81],
      [19, 39, 81, 81],
      [10, 20, 81, 81],
    ]);
    expect(probeWallDirection(canvas(80, 500, ctx), 10, 10).axis).toBe("unknown");
    expect(probeWallDirection(canvas(500, 500, null), 10, 10).axis).toBe("unknown");
    const throwing = { getImageData: () => { throw new Error("tainted"); } };
    expect(probeWallDirection(canvas(500, 500, throwing), 10, 10).axis).toBe("unknown");
  });
});

describe("balloon placement and hits", () => {
  const dx = BALLOON_PX / REF_W;
  const dy = BALLOON_PX / REF_H;
  const r4 = (n: number) => Math.round(n * 10000) / 10000;

  it("puts the balloon straight above a horizontal wall, and 0.6 up to the outer side without one", () => {
    expect(placeBalloon({ x: 0.4, y: 0.5 }, { x: 0, y: -1 }, [])).toEqual({ x: 0.4, y: r4(0.5 - dy) });
    expect(placeBalloon({ x: 0.3, y: 0.5 }, null, [])).toEqual({ x: r4(0.3 - dx), y: r4(0.5 - 0.6 * dy) });
    expect(placeBalloon({ x: 0.999, y: 0.5 }, null, [])).toEqual({ x: r4(1 - dx / 2), y: r4(0.5 - 0.6 * dy) });
  });

  it("moves out along the same direction past a balloon in the way, then turns", () => {
    const anchor = { x: 0.4, y: 0.5 };
    const first = placeBalloon(anchor, { x: 0, y: -1 }, []);
    // 1.7 times the offset is still closer than the minimum gap to the first balloon.
    expect(placeBalloon(anchor, { x: 0, y: -1 }, [first])).toEqual({ x: 0.4, y: r4(0.5 - 2.4 * dy) });
    const blocked = [1, 1.7, 2.4, 3.1].map((m) => ({ x: 0.4, y: r4(0.5 - m * dy) }));
    const turned = placeBalloon(anchor, { x: 0, y: -1 }, blocked);
    expect(turned.x).toBeGreaterThan(0.4); // rotated by 30 degrees
    expect(turned.y).toBeLessThan(0.5);
  });

  it("hits balloons on the page nearest first, and notices balloons that only look overlapped", () => {
    const size = { width: 800, height: 1131 };
    const pins = [
      { uid: "far", pin: { ...pin(0.5, 0.5), balloon: { x: 0.5, y: 0.508 } } },
      { uid: "near", pin: { ...pin(0.5, 0.5), balloon: { x: 0.5, y: 0.505 } } },
      { uid: "other page", pin: pin(0.5, 0.5, 1) },
    ];
    expect(hitBalloons(pins, { x: 0.5, y: 0.5 }, 0, size, 1)).toEqual(["near", "far"]);
    expect(hitBalloons(pins, { x: 0.9, y: 0.9 }, 0, size, 1)).toEqual([]);
    // 30 reference px apart: apart on the page, drawn over each other on a small render.
    const apart = [pin(0.5, 0.5), pin(0.5 + 30 / REF_W, 0.5)];
    expect(balloonsOverlapOnScreen(apart, { width: 400, height: 566 }, 1)).toBe(true);
    expect(balloonsOverlapOnScreen(apart, { width: 3308, height: 4678 }, 1)).toBe(false);
    expect(balloonsOverlapOnScreen([pin(0.5, 0.5), pin(0.5 + 10 / REF_W, 0.5)], { width: 400, height: 566 }, 1)).toBe(false);
    expect(balloonsOverlapOnScreen([pin(0.5, 0.5), { ...pin(0.5 + 30 / REF_W, 0.5), page: 1 }], { width: 400, height: 566 }, 1)).toBe(false);
  });
});

describe("selection and alignment", () => {
  const items = [
    { uid: "a", p: { x: 0.1, y: 0.2 } },
    { uid: "b", p: { x: 0.5, y: 0.6 } },
    { uid: "c", p: { x: 0.2, y: 0.9 } },
  ];

  it.each([
    ["left", [{ uid: "b", p: { x: 0.1, y: 0.6 } }, { uid: "c", p: { x: 0.1, y: 0.9 } }]],
    ["hcenter", [{ uid: "a", p: { x: 0.3, y: 0.2 } }, { uid: "b", p: { x: 0.3, y: 0.6 } }, { uid: "c", p: { x: 0.3, y: 0.9 } }]],
    ["bottom", [{ uid: "a", p: { x: 0.1, y: 0.9 } }, { uid: "b", p: { x: 0.5, y: 0.9 } }]],
    ["hdist", [{ uid: "c", p: { x: 0.3, y: 0.9 } }]],
    ["vdist", [{ uid: "b", p: { x: 0.5, y: 0.55 } }]],
  ] as const)("aligns %s, returning only what moves", (operation, moved) => {
    expect(alignBalloons(items, operation)).toEqual(moved);
  });

  it("needs two items to align and three to distribute", () => {
    expect(alignBalloons(items.slice(0, 1), "left")).toEqual([]);
    expect(alignBalloons(items.slice(0, 2), "vdist")).toEqual([]);
    expect(alignBalloons(items.slice(0, 2), "top")).toEqual([{ uid: "b", p: { x: 0.5, y: 0.2 } }]);
  });

  it("selects the balloons in a rectangle dragged either way, edges included", () => {
    expect(selectBalloonsInRect(items, { x: 0.5, y: 0.6 }, { x: 0.1, y: 0.2 })).toEqual(["a", "b"]);
    expect(selectBalloonsInRect(items, { x: 0, y: 0 }, { x: 0.05, y: 0.05 })).toEqual([]);
  });
});

describe("numbers", () => {
  const area = (nos: string[]) => nos.map((no, i) => ({ uid: `u${i + 1}`, no }));

  it.each([
    ["3 and 5 of 1..6 become 3, the later ones move up", area(["1", "2", "3", "4", "5", "6"]), ["u3", "u5"], { u5: "3", u6: "5" }],
    ["a single integer selected changes nothing", area(["1", "2", "x"]), ["u2", "u3"], {}],
    ["non-integers keep their text and do not count", area(["1", "2a", " 4", "7"]), ["u1", "u3", "u2"], { u3: "1", u4: "2" }],
    ["a number written 03 is not an integer", area(["1", "03", "5"]), ["u2", "u3"], {}],
  ])("merges: %s", (_name, entries, selected, changes) => {
    expect(Object.fromEntries(mergeNumbers(entries, selected))).toEqual(changes);
  });

  const e = (uid: string, no: string, x?: number, y?: number) => ({ uid, no, pin: x === undefined ? null : { anchor: { x, y: y! } } });
  const order = (entries: ReturnType<typeof e>[], options: RenumberOptions) => renumberSurveyEntries(entries, options).map((r) => r.uid);

  it.each([
    // 10 reference px apart vertically: one row, left to right.
    ["row-major bands", { pattern: "row-major" }, ["c", "b", "a"]],
    ["row-major mirrored", { pattern: "row-major", flipX: true }, ["c", "a", "b"]],
    ["a narrow band splits the row", { pattern: "row-major", bandPx: 5 }, ["c", "a", "b"]],
    ["col-major", { pattern: "col-major" }, ["b", "c", "a"]],
    ["swapped axes read in columns", { pattern: "row-major", swapAxes: true }, ["b", "c", "a"]],
    ["clockwise from 12", { pattern: "cw", center: { x: 0.5, y: 0.5 } }, ["c", "a", "b"]],
    ["counter-clockwise from 12", { pattern: "ccw", center: { x: 0.5, y: 0.5 } }, ["c", "b", "a"]],
  ] as const)("orders %s", (_name, options, uids) => {
    const entries = [e("a", "1", 0.6, 0.5), e("b", "2", 0.4, 0.5 + 10 / REF_H), e("c", "3", 0.5, 0.1)];
    expect(order(entries, options)).toEqual(uids);
  });

  it("puts unpinned and off-page entries last in their order and reports the numbers that change", () => {
    const entries = [e("n1", "1"), e("p", "2", 0.5, 0.5), e("off", "3", 1.5, 0.5), e("q", "4", 0.2, 0.2)];
    expect(renumberSurveyEntries(entries, { pattern: "row-major" })).toEqual([
      { uid: "q", no: "1", from: "4" },
      { uid: "p", no: "2", from: "2" },
      { uid: "n1", no: "3", from: "1" },
      { uid: "off", no: "4", from: "3" },
    ]);
  });
});

describe("taps on the drawing", () => {
  const entry = (uid: string, no: string, at?: { x: number; y: number; page?: number }): SurveyEntry => ({
    ...newSurveyEntry(no, uid, []),
    pin: at ? { ...pin(at.x, at.y, at.page ?? 0), balloon: { x: at.x, y: at.y } } : null,
  });
  const ctx = (over: Partial<TapContext> = {}): TapContext => ({
    entries: [entry("a", "1", { x: 0.5, y: 0.5 }), entry("b", "2", { x: 0.503, y: 0.5 }), entry("c", "3", { x: 0.2, y: 0.2 })],
    current: entry("new", "4"),
    page: 0,
    rendered: { width: 800, height: 1131 },
    pinScale: 1,
    addMode: true,
    newTone: false,
    ...over,
  });

  it.each([
    ["two balloons under the tap offer both", { x: 0.5, y: 0.5 }, {}, { kind: "pick", uids: ["a", "b"] }],
    ["one balloon while the entry awaits its pin offers it and a new pin", { x: 0.2, y: 0.2 }, {}, { kind: "pick", uids: ["c"] }],
    ["one balloon with add mode off opens it", { x: 0.2, y: 0.2 }, { addMode: false }, { kind: "open", uid: "c" }],
    ["empty space with add mode off and no pin is refused", { x: 0.8, y: 0.8 }, { addMode: false }, { kind: "blocked" }],
    ["an area pinned on another page keeps to it", { x: 0.8, y: 0.8 }, { page: 1 }, { kind: "pageLocked", page: 0 }],
  ] as const)("%s", (_name, point, over, outcome) => {
    expect(resolveTap(point, null, ctx(over))).toEqual(outcome);
  });

  it("pins the entry in progress, or saves it and starts the next with the pin, in the last tone", () => {
    const first = resolveTap({ x: 0.8, y: 0.8 }, null, ctx({ newTone: true }));
    expect(first).toMatchObject({ kind: "pin", next: false, pin: { anchor: { x: 0.8, y: 0.8 }, tone: "new" } });
    const current = { ...entry("new", "4"), pin: (first as { pin: SurveyPin }).pin };
    expect(resolveTap({ x: 0.8, y: 0.6 }, null, ctx({ current }))).toMatchObject({ kind: "pin", next: true });
    expect(resolveTap({ x: 0.8, y: 0.6 }, null, ctx({ current, addMode: false }))).toMatchObject({ kind: "pin", next: false });
  });
});
