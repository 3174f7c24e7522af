// Messages between the 3D viewer's engine and its worker. Every load request gets mesh
// batches as they are decoded, then exactly one `done` or `error` with the same id.
import { decodeMeshBatch, type MeshBatch } from "./ifcMeshes";
import type { IfcMesher } from "./ifcEngineWasm";

export interface IfcLoadRequest {
  id: number;
  /** The model file, transferred. */
  bytes: ArrayBuffer;
  wasmUrl: string;
}

export type IfcWorkerReply =
  | { id: number; kind: "meshes"; batch: MeshBatch }
  | { id: number; kind: "done" }
  | { id: number; kind: "error"; message: string };

/** Elements per message, drawn as one mesh: the first ones show while the rest are still being made. */
export const MESH_BATCH = 500;

/**
 * The worker's handler. The engine is made on the first request and kept; a failed creation
 * is answered and forgotten, so the next request tries again.
 */
export function ifcLoadHandler(
  createMesher: (wasmUrl: string) => Promise<IfcMesher>,
  post: (reply: IfcWorkerReply, transfer: Transferable[]) => void,
): (request: IfcLoadRequest) => Promise<void> {
  let mesher: Promise<IfcMesher> | null = null;
  return async ({ id, bytes, wasmUrl }) => {
    try {
      mesher ??= createMesher(wasmUrl);
      const mesh = await mesher.catch((error: unknown) => {
        mesher = null;
        throw error;
      });
      mesh(new Uint8Array(bytes), MESH_BATCH, (encoded) => {
        const batch = decodeMeshBatch(encoded);
        post({ id, kind: "meshes", batch }, [batch.positions.buffer, batch.normals.buffer, batch.localIds.buffer, batch.firstTriangles.buffer]);
      });
      post({ id, kind: "done" }, []);
    } catch (error) {
      post({ id, kind: "error", message: error instanceof Error ? error.message : String(error) }, []);
    }
  };
}
