import { readFileSync } from "node:fs";
import { describe, expect, it } from "vitest";
import { rectPoints, testMarkup } from "../../markups/testMarkup";
import { PDFSerializer } from "../../markups/pdf/serializer";
import { inkIn, makePdf, NANUM_SQUARE, qpdfProblems, renderGray } from "../../documents/testPdf";
import { BUILDING_SYMBOLS } from "./symbols";

const font = new Uint8Array(readFileSync(NANUM_SQUARE));
const serializer = new PDFSerializer({ koreanFontBytes: font, monoFontBytes: font });
const CELL = 220;
const BOX = 200;
const INSET = 5;

// Each element of a symbol is stamped on its own in a cell of the page, so a shape the bake
// drops shows as an empty cell; the stamp's dashed frame stays outside the measured area.
describe("symbols baked into a marked-up PDF", () => {
  it.each(BUILDING_SYMBOLS.map((s) => [s.id, s] as const))("%s: every element leaves ink", async (_id, symbol) => {
    const elements = symbol.svgBody.match(/<(?:line|rect|path)\b[^>]*\/>/g) ?? [];
    expect(elements.join("")).toBe(symbol.svgBody);
    const markups = elements.map((svgBody, i) =>
      testMarkup({
        id: `ann_1700000000000_s${i}`,
        style: { strokeColor: "#000000", strokeWidth: 0.5 },
        payload: { kind: "ks-symbol", symbolId: symbol.id, svgBody, name: symbol.name },
        geometry: { type: "rect", points: rectPoints(i * CELL + 10, 10, BOX, BOX) },
      }),
    );
    const pdf = await makePdf([{ width: elements.length * CELL, height: CELL }]);
    const baked = await serializer.serialize(pdf, markups);
    expect(qpdfProblems(baked)).toBeNull();
    const image = renderGray(baked);
    const inked = elements.map((_, i) => inkIn(image, { x: i * CELL + 10 + INSET, y: 10 + INSET, w: BOX - 2 * INSET, h: BOX - 2 * INSET }));
    expect(inked.map((n, i) => (n > 20 ? "ink" : `no ink: ${elements[i]}`))).toEqual(elements.map(() => "ink"));
  });

  it("keeps a dashed element dashed", async () => {
    const markup = testMarkup({
      style: { strokeColor: "#000000", strokeWidth: 0.5 },
      payload: { kind: "ks-symbol", svgBody: '<line x1="0" y1="50" x2="100" y2="50" stroke-width="2" stroke-dasharray="10 10"/>' },
      geometry: { type: "rect", points: rectPoints(10, 10, BOX, BOX) },
    });
    const image = renderGray(await serializer.serialize(await makePdf([{ width: CELL, height: CELL }]), [markup]));
    const row = 10 + BOX / 2;
    const inked = Array.from({ length: BOX - 2 * INSET }, (_, i) => inkIn(image, { x: 10 + INSET + i, y: row - 1, w: 1, h: 3 }) > 0);
    const runs = inked.filter((ink, i) => ink && !inked[i - 1]).length;
    expect(runs).toBe(5);
  });
});
