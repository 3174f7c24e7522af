import cases from "../../../engines/region/region_cases.json";
import type { PageImageBuffer, RegionEngine } from "./regionEngine";

export { cases as regionCases };

/** RGBA of a text-row image in the shared legend of the region cases. */
export function rgbaOfRows(rows: readonly string[]): Uint8ClampedArray {
  const legend = cases.legend as Record<string, number[]>;
  const width = rows[0]!.length;
  const rgba = new Uint8ClampedArray(width * rows.length * 4);
  rows.forEach((row, y) => {
    [...row].forEach((c, x) => rgba.set(legend[c]!, (y * width + x) * 4));
  });
  return rgba;
}

/** A page image fed two rows at a time, as the canvas feeds it in bands. */
export function pageImageOfRows(engine: RegionEngine, rows: readonly string[]): PageImageBuffer {
  const width = rows[0]!.length;
  const rgba = rgbaOfRows(rows);
  const image = engine.createPageImage(width, rows.length);
  for (let y = 0; y < rows.length; y += 2) {
    const count = Math.min(2, rows.length - y);
    image.writeBand(rgba.subarray(y * width * 4, (y + count) * width * 4), y, count);
  }
  image.finish();
  return image;
}
