// The 3D viewer's worker: meshes IFC models with our engine off the page thread.
import { instantiateIfcMesher } from "./ifcEngineWasm";
import { ifcLoadHandler, type IfcLoadRequest, type IfcWorkerReply } from "./ifcWorkerProtocol";

const scope = self as unknown as {
  onmessage: ((event: MessageEvent<IfcLoadRequest>) => void) | null;
  postMessage(message: IfcWorkerReply, transfer: Transferable[]): void;
};

async function createMesher(wasmUrl: string) {
  const response = await fetch(wasmUrl);
  if (!response.ok) throw new Error(`ifc engine: could not load ${wasmUrl} (${response.status})`);
  return instantiateIfcMesher(await response.arrayBuffer());
}

const handle = ifcLoadHandler(createMesher, (reply, transfer) => scope.postMessage(reply, transfer));
scope.onmessage = (event) => void handle(event.data);
