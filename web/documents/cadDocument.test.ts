import { describe, expect, it } from "vitest";
import { CadDocument, cadBounds, cappedScale, MAX_CANVAS_PIXELS, MAX_CANVAS_SIDE } from "./cadDocument";

type Group = [code: number, value: string | number];

function dxf(entities: Group[][], header: Group[] = []): Uint8Array {
  const groups: Group[] = [];
  if (header.length) groups.push([0, "SECTION"], [2, "HEADER"], ...header, [0, "ENDSEC"]);
  groups.push([0, "SECTION"], [2, "ENTITIES"], ...entities.flat(), [0, "ENDSEC"], [0, "EOF"]);
  return new TextEncoder().encode(groups.map(([code, value]) => `${code}\n${value}`).join("\n") + "\n");
}

const line = (x1: number, y1: number, x2: number, y2: number): Group[] => [
  [0, "LINE"], [8, "0"], [10, x1], [20, y1], [11, x2], [21, y2],
];
const arc = (x: number, y: number, r: number, start: number, end: number): Group[] => [
  [0, "ARC"], [8, "0"], [10, x], [20, y], [40, r], [50, start], [51, end],
];

/** A 2-D context that records the calls a render makes. */
function recordingCanvas() {
  const calls: [string, ...unknown[]][] = [];
  const context = new Proxy({} as Record<string, unknown>, {
    get: (target, key: string) => (key in target ? target[key] : (...args: unknown[]) => calls.push([key, ...args])),
    set: (target, key: string, value) => ((target[key] = value), true),
  });
  const canvas = { width: 0, height: 0, getContext: () => context };
  context.canvas = canvas;
  return { canvas: canvas as unknown as HTMLCanvasElement, calls, context };
}

describe("CadDocument", () => {
  it("widens entity extents by 5 % when the header has none", async () => {
    const doc = await CadDocument.fromBytes(dxf([line(0, 0, 200, 100)]));
    expect(doc.bounds).toEqual({ minX: -10, minY: -5, maxX: 210, maxY: 105 });
    expect(doc.getPageSize()).toEqual({ width: 220, height: 110 });
    expect([doc.pageCount, doc.getText()]).toEqual([1, ""]);
    doc.close();
    doc.close();
    expect(doc.closed).toBe(true);
  });

  it.each([
    ["no entities", [], [], { minX: 0, minY: 0, maxX: 100, maxY: 100 }],
    [
      "usable header extents",
      [line(0, 0, 1, 1)],
      [[9, "$EXTMIN"], [10, -3], [20, -4], [9, "$EXTMAX"], [10, 30], [20, 40]],
      { minX: -3, minY: -4, maxX: 30, maxY: 40 },
    ],
    [
      "empty header extents fall back to entities",
      [arc(10, 10, 5, 0, 90)],
      [[9, "$EXTMIN"], [10, 0], [20, 0], [9, "$EXTMAX"], [10, 0], [20, 0]],
      { minX: 4, minY: 4, maxX: 16, maxY: 16 },
    ],
  ] as [string, Group[][], Group[], object][])("bounds with %s", async (_name, entities, header, bounds) => {
    expect((await CadDocument.fromBytes(dxf(entities, header))).bounds).toEqual(bounds);
  });

  it("takes points of other entities and pads a flat extent by at least one unit", () => {
    const entities = [{ type: "TEXT", startPoint: { x: 5, y: 7 } }, { type: "INSERT", position: { x: 5, y: 9 } }];
    expect(cadBounds({ header: {}, entities } as never)).toEqual({ minX: 4, minY: 6, maxX: 6, maxY: 10 });
  });

  it("draws an arc from 0° to 90° anticlockwise, above and right of its centre on screen", async () => {
    const doc = await CadDocument.fromBytes(dxf([arc(50, 50, 10, 0, 90), line(0, 0, 100, 100)]));
    const { canvas, calls, context } = recordingCanvas();
    await doc.renderPage(0, canvas, { scale: 1 });
    const [, cx, cy, r, start, end, anticlockwise] = calls.find(([name]) => name === "arc")!;
    expect([cx, cy, r, start, end, anticlockwise]).toEqual([55, 55, 10, -0, -Math.PI / 2, true]);
    // The line from (0, 0) goes from the bottom-left: the y axis points up.
    expect(calls.find(([name]) => name === "moveTo")).toEqual(["moveTo", 5, 105]);
    expect([canvas.width, canvas.height, context.fillStyle, context.lineWidth]).toEqual([110, 110, "#ffffff", 0.5]);
  });

  it("puts the lowest point of a drawing less than one unit tall on the page's bottom edge", async () => {
    const header: Group[] = [[9, "$EXTMIN"], [10, 0], [20, 0], [9, "$EXTMAX"], [10, 10], [20, 0.5]];
    const doc = await CadDocument.fromBytes(dxf([line(0, 0, 10, 0.5)], header));
    const { canvas, calls } = recordingCanvas();
    await doc.renderPage(0, canvas, { scale: 10 });
    expect(canvas.height).toBe(10);
    expect(calls.filter(([name]) => name === "moveTo" || name === "lineTo")).toEqual([
      ["moveTo", 0, 10],
      ["lineTo", 100, 5],
    ]);
  });

  it("caps the scale so the canvas stays drawable", async () => {
    expect(cappedScale({ width: 100, height: 50 }, 2)).toBe(2);
    for (const size of [{ width: 100_000, height: 500 }, { width: 20_000, height: 20_000 }]) {
      const scale = cappedScale(size, 4);
      expect(size.width * scale).toBeLessThanOrEqual(MAX_CANVAS_SIDE);
      expect(size.width * scale * size.height * scale).toBeLessThanOrEqual(MAX_CANVAS_PIXELS * (1 + 1e-12));
    }
    const doc = await CadDocument.fromBytes(dxf([line(0, 0, 1_000_000, 10)]));
    const { canvas } = recordingCanvas();
    await doc.renderPage(0, canvas, { scale: 2 });
    expect(canvas.width).toBeLessThanOrEqual(MAX_CANVAS_SIDE);
  });

  it("names parser failures", async () => {
    await expect(CadDocument.fromBytes(new TextEncoder().encode("0\nSECTION\n2\nENTITIES\n0\nLINE\n10\nnot-a-number\n"))).rejects.toThrow(
      /^CadDocument: DXF parse (failed — |returned null)/,
    );
    const { canvas } = recordingCanvas();
    (canvas as unknown as { getContext: () => null }).getContext = () => null;
    const doc = await CadDocument.fromBytes(dxf([]));
    await expect(doc.renderPage(0, canvas)).rejects.toThrow("CadDocument: could not get 2D context from canvas");
  });
});
