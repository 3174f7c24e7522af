// Messages between the 3D viewer's engine and its worker. Every load request gets mesh
// batches as they are decoded, then exactly one `done` or `error` with the same id.
import { decodeMeshes, type ElementMesh } from "./ifcMeshes";
import type { IfcMesher } from "./ifcEngineWasm";

export interface IfcLoadRequest {
  id: number;
  /** The model file, transferred. */
  bytes: ArrayBuffer;
  wasmUrl: string;
}

export type IfcWorkerReply =
  | { id: number; kind: "meshes"; meshes: ElementMesh[] }
  | { id: number; kind: "done" }
  | { id: number; kind: "error"; message: string };

/** Meshes per message: the first ones show while the rest are still on their way. */
export const MESH_BATCH = 200;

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
      const meshes = decodeMeshes(mesh(new Uint8Array(bytes)));
      for (let at = 0; at < meshes.length; at += MESH_BATCH) {
        const batch = meshes.slice(at, at + MESH_BATCH);
        post({ id, kind: "meshes", meshes: batch }, batch.flatMap((m) => [m.positions.buffer, m.normals.buffer]));
      }
      post({ id, kind: "done" }, []);
    } catch (error) {
      post({ id, kind: "error", message: error instanceof Error ? error.message : String(error) }, []);
    }
  };
}
