// The 3D viewer's engine in a page: how long from handing it a model's bytes to the first
// frame that shows any of the model.
import * as THREE from "three";
import { IFC_WASM_URL, IFC_WORKER_URL } from "../../../web/documents/ifc/ifcAssets";
import { createIfcEngine } from "../../../web/documents/ifc/ifcEngine";

const nextFrame = () => new Promise<number>((done) => requestAnimationFrame(done));

function showsModel(scene: THREE.Scene): boolean {
  let found = false;
  scene.traverse((object) => {
    if ((object as THREE.Mesh).isMesh) found = true;
  });
  return found;
}

async function firstFrameMs(url: string): Promise<{ ms: number; meshes: number }> {
  const bytes = new Uint8Array(await (await fetch(url)).arrayBuffer());
  const container = document.createElement("div");
  Object.assign(container.style, { width: "1200px", height: "800px", position: "relative" });
  document.body.append(container);
  const engine = createIfcEngine({ container, fragWorkerUrl: IFC_WORKER_URL, webIfcWasmUrl: IFC_WASM_URL });
  try {
    const start = performance.now();
    const loaded = engine.load(bytes, "bench");
    while (!showsModel(engine.world.scene)) await nextFrame();
    // The frame after the meshes arrived is the one that draws them.
    const ms = (await nextFrame()) - start;
    await loaded;
    let meshes = 0;
    engine.world.scene.traverse((object) => {
      const batch = (object.userData as { batch?: { localIds: Uint32Array } }).batch;
      if (batch) meshes += batch.localIds.length;
    });
    return { ms, meshes };
  } finally {
    engine.dispose();
    container.remove();
  }
}

(window as unknown as { ifcBench: { firstFrameMs: typeof firstFrameMs } }).ifcBench = { firstFrameMs };
document.title = "ready";
