// The served files of the 3D viewer: its worker and our IFC engine's WebAssembly.
import workerUrl from "./ifc-worker.ts?worker&url";

export const IFC_WORKER_URL: string = workerUrl;
export const IFC_WASM_URL: string = new URL("../../../build/wasm/norvane-ifc.wasm", import.meta.url).href;
