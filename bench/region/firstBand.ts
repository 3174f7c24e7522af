// One page's first band in a fresh process, so the engine's code and memory start cold:
// reads the band's RGBA from the file named on the command line and prints its time in ms,
// after the page-open warm-up when asked for.
import { readFileSync } from "node:fs";
import { RegionEngine } from "../../web/editor/region/regionEngine";

const [file, width, height, rows, warm] = process.argv.slice(2);
const [w, h, r] = [Number(width), Number(height), Number(rows)];
const band = new Uint8Array(readFileSync(file!));
const engine = await RegionEngine.create();
if (warm === "warm") engine.warmUp(w, h);
const image = engine.createPageImage(w, h);
const start = performance.now();
image.writeBand(band, 0, r);
console.log(performance.now() - start);
