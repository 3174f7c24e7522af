// Our IFC engine's WebAssembly build: a model file is read, then the meshes of its building
// elements come a batch at a time. Used by the viewer's worker, and by Node tests and benchmarks.

interface IfcExports {
  memory: WebAssembly.Memory;
  _initialize(): void;
  nv_alloc(size: number): number;
  nv_free(pointer: number): void;
  nv_output_ptr(): number;
  nv_output_len(): number;
  nv_ifc_open(bytes: number, length: number): number;
  nv_ifc_next(max: number): number;
  nv_ifc_close(): void;
  nv_output_release(): void;
}

/**
 * Hands each batch of at most `batchSize` elements' encoded meshes (see `decodeMeshBatches`)
 * to `onBatch` as it is made; throws with the engine's reason for a refused model.
 */
export type IfcMesher = (bytes: Uint8Array, batchSize: number, onBatch: (encoded: ArrayBuffer) => void) => void;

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
  const takeOutput = () => {
    const at = exports.nv_output_ptr();
    const output = new Uint8Array(exports.memory.buffer).slice(at, at + exports.nv_output_len());
    exports.nv_output_release();
    return output;
  };
  return (bytes, batchSize, onBatch) => {
    const pointer = exports.nv_alloc(bytes.length);
    if (pointer === 0) throw new Error("ifc engine: out of memory");
    let opened: number;
    try {
      new Uint8Array(exports.memory.buffer).set(bytes, pointer);
      opened = exports.nv_ifc_open(pointer, bytes.length);
    } finally {
      exports.nv_free(pointer);
    }
    if (opened !== 1) throw new Error(new TextDecoder().decode(takeOutput()));
    try {
      for (;;) {
        const count = exports.nv_ifc_next(batchSize);
        if (count < 0) throw new Error(new TextDecoder().decode(takeOutput()));
        if (count === 0) return;
        onBatch(takeOutput().buffer);
      }
    } finally {
      exports.nv_ifc_close();
    }
  };
}
