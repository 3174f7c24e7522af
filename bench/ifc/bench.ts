// IFC viewer benchmark: the first frame of a generated 20,000-element model in Chromium
// (a fresh engine and worker, the bytes to it, reading and meshing, the first meshes drawn)
// against a fresh instance of our IFC engine streaming all of the same model's meshes in
// Node (target at most 1.5×). Prints the ratio; exits 1 on a miss.
import { writeFileSync } from "node:fs";
import { join, resolve } from "node:path";
import type { Plugin } from "vite";
import { openDocumentPage } from "../../tests/support/document-page";
import { ifcBuilding } from "../../tests/support/ifc-building";
import { wasmBytes } from "../../web/documents/wasmBytes";
import { instantiateIfcMesher } from "../../web/documents/ifc/ifcEngineWasm";
import { decodeMeshBatch } from "../../web/documents/ifc/ifcMeshes";
import { MESH_BATCH } from "../../web/documents/ifc/ifcWorkerProtocol";
import { bestMs, finish, report } from "../support/measure";

const ELEMENTS = 20_000;
// Each storey has a slab and four walls, the ground floor a column besides the extra ones.
const model = ifcBuilding({ storeys: 2, extraColumns: ELEMENTS - 11 });
const bytes = new TextEncoder().encode(model);

const WASM = "../../build/wasm/norvane-ifc.wasm";
const wasm = await wasmBytes(new URL(WASM, import.meta.url), WASM, import.meta.url);
let streamed = 0;
// Each round makes its engine afresh, as the viewer does for every model it opens.
const nodeMs = await bestMs(5, async () => {
  const mesh = await instantiateIfcMesher(wasm);
  streamed = 0;
  mesh(bytes, MESH_BATCH, (encoded) => {
    streamed += decodeMeshBatch(encoded).localIds.length;
  });
});
if (streamed !== ELEMENTS) throw new Error(`Node streamed ${streamed} meshes, expected ${ELEMENTS}`);

// The model is served beside the page, so its bytes come as a download does.
const serveModel: Plugin = {
  name: "bench-ifc-model",
  writeBundle(options) {
    writeFileSync(join(options.dir!, "model.ifc"), bytes);
  },
};

const opened = await openDocumentPage(resolve(import.meta.dirname, "page"), { worker: true, plugins: [serveModel] });
try {
  let best = Infinity;
  let shown = 0;
  // Elements drawn, counted by the batches' element lists.
  // Enough rounds for the page to keep the compiled engine; the best one counts.
  for (let round = 0; round < 5; round++) {
    const result = await opened.page.evaluate(() =>
      (window as unknown as { ifcBench: { firstFrameMs(url: string): Promise<{ ms: number; meshes: number }> } }).ifcBench.firstFrameMs("/model.ifc"),
    );
    best = Math.min(best, result.ms);
    shown = result.meshes;
  }
  if (shown !== ELEMENTS) throw new Error(`the page showed ${shown} meshes, expected ${ELEMENTS}`);
  const ratio = best / nodeMs;
  report(`ifc ${ELEMENTS} elements: first frame in the viewer vs streaming all meshes in Node`, ratio, "≤ 1.5", ratio <= 1.5,
    `first frame ${best.toFixed(0)} ms, Node ${nodeMs.toFixed(0)} ms, ${(bytes.length / 1e6).toFixed(1)} MB`);
} finally {
  await opened.close();
}
finish();
