// The meshes our IFC engine streams: one per building element with geometry, in the model's
// world coordinates (metres, z up), each in buffers of its own so they can be transferred.

export interface ElementMesh {
  /** The element's express id in the file. */
  localId: number;
  globalId: string;
  /** Unindexed triangles, three floats a vertex. */
  positions: Float32Array;
  normals: Float32Array;
}

const GUID_BYTES = 24;

export function decodeMeshes(buffer: ArrayBuffer): ElementMesh[] {
  const view = new DataView(buffer);
  const fail = () => new Error("ifc engine: damaged mesh buffer");
  if (buffer.byteLength < 4) throw fail();
  const count = view.getUint32(0, true);
  const meshes: ElementMesh[] = [];
  const ascii = new TextDecoder("latin1");
  let at = 4;
  for (let i = 0; i < count; i++) {
    if (at + 8 + GUID_BYTES > buffer.byteLength) throw fail();
    const localId = view.getUint32(at, true);
    const floats = view.getUint32(at + 4, true);
    const guidBytes = new Uint8Array(buffer, at + 8, GUID_BYTES);
    const end = guidBytes.indexOf(0);
    const globalId = ascii.decode(end < 0 ? guidBytes : guidBytes.subarray(0, end));
    at += 8 + GUID_BYTES;
    if (at + floats * 8 > buffer.byteLength) throw fail();
    const positions = new Float32Array(buffer.slice(at, at + floats * 4));
    const normals = new Float32Array(buffer.slice(at + floats * 4, at + floats * 8));
    at += floats * 8;
    meshes.push({ localId, globalId, positions, normals });
  }
  return meshes;
}
