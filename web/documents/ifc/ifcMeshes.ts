// The meshes our IFC engine makes, as the viewer's worker streams them: batches of
// elements merged into one pair of buffers each (few draw calls), with every element's
// express id, GlobalId and first triangle, so a hit triangle names its element.

export interface MeshBatch {
  /** Unindexed triangles in the model's world coordinates (metres, z up), three floats a vertex. */
  positions: Float32Array;
  normals: Float32Array;
  /** Per element, in triangle order. */
  localIds: Uint32Array;
  firstTriangles: Uint32Array;
  globalIds: string[];
}

const GUID_BYTES = 24;
const FLOATS_PER_TRIANGLE = 9;

interface Entry {
  localId: number;
  globalId: string;
  at: number;
  floats: number;
}

function entries(buffer: ArrayBuffer): Entry[] {
  const view = new DataView(buffer);
  const fail = () => new Error("ifc engine: damaged mesh buffer");
  if (buffer.byteLength < 4) throw fail();
  const count = view.getUint32(0, true);
  const ascii = new TextDecoder("latin1");
  const list: Entry[] = [];
  let at = 4;
  for (let i = 0; i < count; i++) {
    if (at + 8 + GUID_BYTES > buffer.byteLength) throw fail();
    const localId = view.getUint32(at, true);
    const floats = view.getUint32(at + 4, true);
    const guid = new Uint8Array(buffer, at + 8, GUID_BYTES);
    const end = guid.indexOf(0);
    at += 8 + GUID_BYTES;
    if (floats % FLOATS_PER_TRIANGLE !== 0 || at + floats * 8 > buffer.byteLength) throw fail();
    list.push({ localId, globalId: ascii.decode(end < 0 ? guid : guid.subarray(0, end)), at, floats });
    at += floats * 8;
  }
  return list;
}

/** One batch of the engine's encoded meshes, merged. */
export function decodeMeshBatch(buffer: ArrayBuffer): MeshBatch {
  const part = entries(buffer);
  const floats = part.reduce((sum, e) => sum + e.floats, 0);
  const batch: MeshBatch = {
    positions: new Float32Array(floats),
    normals: new Float32Array(floats),
    localIds: new Uint32Array(part.length),
    firstTriangles: new Uint32Array(part.length),
    globalIds: [],
  };
  let offset = 0;
  part.forEach((e, i) => {
    batch.positions.set(new Float32Array(buffer, e.at, e.floats), offset);
    batch.normals.set(new Float32Array(buffer, e.at + e.floats * 4, e.floats), offset);
    batch.localIds[i] = e.localId;
    batch.firstTriangles[i] = offset / FLOATS_PER_TRIANGLE;
    batch.globalIds.push(e.globalId);
    offset += e.floats;
  });
  return batch;
}

/** The index of the element that triangle belongs to. */
export function elementOfTriangle(batch: Pick<MeshBatch, "firstTriangles">, triangle: number): number {
  const starts = batch.firstTriangles;
  let lo = 0;
  let hi = starts.length - 1;
  while (lo < hi) {
    const mid = (lo + hi + 1) >> 1;
    if (starts[mid]! <= triangle) lo = mid;
    else hi = mid - 1;
  }
  return lo;
}
