// The issue list's drawing pages: published markups baked into a plain PDF, a baked PDF kept as
// it is, an image sheet wrapped on a page.
import { PDFDocument } from "pdf-lib";
import { expect, it } from "vitest";
import { inkIn, makePdf, renderGray } from "../../documents/testPdf";
import { rectPoints, testMarkup } from "../testMarkup";
import { publishedSheetPdf } from "./publishedSheet";
import { createMarkupSerializer } from "./serializer";

const PNG_1x1 = Uint8Array.from(Buffer.from("iVBORw0KGgoAAAANSUhEUgAAAAEAAAABCAYAAAAfFcSJAAAADUlEQVR42mP8z8BQDwAEhQGAhKmMIQAAAABJRU5ErkJggg==", "base64"));
const box = testMarkup({ id: "ann_1700000000000_box0001", type: "rect", visibility: "published", style: { strokeColor: "#000000", strokeWidth: 4 }, geometry: { type: "rect", points: rectPoints(20, 20, 100, 60) } });

it("bakes a plain PDF's published markups, keeps a PDF that already carries them, and wraps an image on a page", { timeout: 60_000 }, async () => {
  const plain = await makePdf([{ width: 300, height: 200 }]);
  const baked = (await publishedSheetPdf(plain, "pdf", async () => [box]))!;
  expect(inkIn(renderGray(baked), { x: 18, y: 18, w: 8, h: 64 })).toBeGreaterThan(20);
  expect((await createMarkupSerializer().deserializeStrict(baked)).hadData).toBe(true);
  // Already baked: given back as it is, the markups not asked for.
  expect(await publishedSheetPdf(baked, "pdf", async () => { throw new Error("not asked"); })).toBe(baked);
  expect(await publishedSheetPdf(plain, "pdf", async () => [])).toBe(plain);
  const image = (await publishedSheetPdf(PNG_1x1, "PNG", async () => []))!;
  expect((await PDFDocument.load(image)).getPageCount()).toBe(1);
  expect(await publishedSheetPdf(new Uint8Array([1]), "dxf", async () => [])).toBeNull();
});
