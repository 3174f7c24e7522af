// Our IFC engine's WebAssembly build: one call turns a model file into the meshes of its
// building elements. Used by the viewer's worker, and by Node tests and benchmarks.

interface IfcExports {
  memory: WebAssembly.Memory;
  _initialize(): void;
  nv_alloc(size: number): number;
  nv_free(pointer: number): void;
  nv_output_ptr(): number;
  nv_output_len(): number;
  nv_ifc_mesh(bytes: number, length: number): number;
  nv_output_release(): void;
}

/** Encoded meshes (see `decodeMeshes`); throws with the engine's reason for a refused model. */
export type IfcMesher = (bytes: Uint8Array) => ArrayBuffer;

export async function instantiateIfcMesher(source: BufferSource): Promise<IfcMesher> {
  const imports = {
    env: { emscripten_notify_memory_growth: () => {} },
    wasi_snapshot_preview1: {
      proc_exit: (code: number) => {
        throw new Error(`ifc engine: aborted with status ${code}`);
      },
    },
  };
  const { instance } = await WebAssembly.instantiate(source, imports);
  const exports = instance.exports as unknown as IfcExports;
  exports._initialize();
  return (bytes) => {
    const pointer = exports.nv_alloc(bytes.length);
    if (pointer === 0) throw new Error("ifc engine: out of memory");
    try {
      new Uint8Array(exports.memory.buffer).set(bytes, pointer);
      const ok = exports.nv_ifc_mesh(pointer, bytes.length) === 1;
      const at = exports.nv_output_ptr();
      const output = new Uint8Array(exports.memory.buffer).slice(at, at + exports.nv_output_len());
      exports.nv_output_release();
      if (!ok) throw new Error(new TextDecoder().decode(output));
      return output.buffer;
    } finally {
      exports.nv_free(pointer);
    }
  };
}
