import { describe, expect, it } from "vitest";
import { BUILDING, GUIDS, ifcBuilding } from "../../../tests/support/ifc-building";
import { wasmBytes } from "../wasmBytes";
import { instantiateIfcMesher } from "./ifcEngineWasm";
import { decodeMeshBatch, elementOfTriangle } from "./ifcMeshes";
import { ifcLoadHandler, MESH_BATCH, type IfcWorkerReply } from "./ifcWorkerProtocol";

const WASM = "../../../build/wasm/norvane-ifc.wasm";

async function engine() {
  return instantiateIfcMesher(await wasmBytes(new URL(WASM, import.meta.url), WASM, import.meta.url));
}

describe("the IFC engine's WebAssembly build", () => {
  it("meshes every element of our test building with its GlobalId, in metres", async () => {
    const mesh = await engine();
    const encoded: ArrayBuffer[] = [];
    mesh(new TextEncoder().encode(ifcBuilding()), 100, (buffer) => encoded.push(buffer));
    expect(encoded).toHaveLength(1);
    const batch = decodeMeshBatch(encoded[0]!);
    const guids = [...batch!.globalIds];
    expect(guids.sort()).toEqual(
      [GUIDS.slab(1), GUIDS.slab(2), GUIDS.column, ...[1, 2].flatMap((s) => (["S", "E", "N", "W"] as const).map((side) => GUIDS.wall(s, side)))].sort(),
    );
    const { positions, normals, firstTriangles, globalIds } = batch!;
    const north = globalIds.indexOf(GUIDS.wall(2, "N"));
    const triangles = [firstTriangles[north]!, firstTriangles[north + 1] ?? positions.length / 9];
    // A hit triangle names its element: the wall's first and last, and the one before it.
    expect([triangles[0]!, triangles[1]! - 1, triangles[0]! - 1].map((t) => elementOfTriangle(batch!, t))).toEqual([north, north, north - 1]);
    const heights = [...positions.subarray(triangles[0]! * 9, triangles[1]! * 9)].filter((_, i) => i % 3 === 2);
    expect(Math.min(...heights)).toBeCloseTo(BUILDING.storeyHeight + BUILDING.slab, 4);
    expect(Math.max(...heights)).toBeCloseTo(BUILDING.storeyHeight + BUILDING.slab + BUILDING.wallHeight, 4);
    expect(normals.length).toBe(positions.length);
  });

  it("answers each load with its meshes in batches and one end, and a refused model with the reason", async () => {
    const replies: IfcWorkerReply[] = [];
    let created = 0;
    const handle = ifcLoadHandler(
      async () => {
        created++;
        if (created === 1) throw new Error("no engine today");
        return engine();
      },
      (reply) => replies.push(reply),
    );
    const bytes = (text: string) => new TextEncoder().encode(text).buffer as ArrayBuffer;
    await handle({ id: 1, bytes: bytes(ifcBuilding()), wasmUrl: "x" });
    await handle({ id: 2, bytes: bytes(ifcBuilding({ extraColumns: MESH_BATCH })), wasmUrl: "x" });
    await handle({ id: 3, bytes: bytes("PK not a model"), wasmUrl: "x" });
    expect(replies.map((r) => [r.id, r.kind, r.kind === "meshes" ? r.batch.localIds.length : r.kind === "error" ? r.message : ""])).toEqual([
      [1, "error", "no engine today"],
      [2, "meshes", MESH_BATCH],
      [2, "meshes", 11],
      [2, "done", ""],
      [3, "error", "not an IFC file"],
    ]);
    expect(created).toBe(2);
  });
});
