// The HWP engine's WebAssembly build. Its C interface returns results through one output
// slot, read right after each call; compression is zlib inside the module.
import { wasmBytes } from "../wasmBytes";
import type { HwpEngine, ParaPath } from "./engine";

interface HwpExports {
  memory: WebAssembly.Memory;
  _initialize(): void;
  nv_alloc(size: number): number;
  nv_free(pointer: number): void;
  nv_output_ptr(): number;
  nv_output_len(): number;
  nv_hwp_open(bytes: number, length: number): number;
  nv_hwp_close(doc: number): void;
  nv_hwp_page_count(doc: number): number;
  nv_hwp_section_count(doc: number): number;
  nv_hwp_para_text(doc: number, path: number, pathLength: number, limit: number): number;
  nv_hwp_para_texts(doc: number, path: number, pathLength: number, count: number, limit: number): number;
  nv_hwp_list_para_count(doc: number, path: number, pathLength: number): number;
  nv_hwp_page_of_para(doc: number, section: number, paragraph: number): number;
  nv_hwp_page_layout(doc: number, page: number): number;
  nv_hwp_render_page_svg(doc: number, page: number): number;
  nv_hwp_delete_text(doc: number, path: number, pathLength: number, start: number, count: number): number;
  nv_hwp_insert_text(doc: number, path: number, pathLength: number, position: number, text: number, length: number): number;
  nv_hwp_assign_picture(
    doc: number, path: number, pathLength: number, control: number, image: number, length: number,
    width: number, height: number, format: number, formatLength: number,
  ): number;
  nv_hwp_export(doc: number, format: number): number;
  nv_hwp_export_notes(doc: number): number;
}

// The bundler turns this into the served asset's URL; under Node the file is read from the
// build folder next to the sources instead.
const wasmUrl = new URL("../../../build/wasm/norvane-hwp.wasm", import.meta.url);
const WASM_FROM_HERE = "../../../build/wasm/norvane-hwp.wasm";

let exports!: HwpExports;
let instantiated = false;

function heap(): Uint8Array {
  // Views go stale whenever the memory grows, so take a fresh one each time.
  return new Uint8Array(exports.memory.buffer);
}

async function instantiate(source: () => Promise<BufferSource>): Promise<HwpExports> {
  const imports = {
    env: {
      emscripten_notify_memory_growth: () => {},
    },
    wasi_snapshot_preview1: {
      proc_exit: (code: number) => {
        throw new Error(`hwp engine: aborted with status ${code}`);
      },
    },
  };
  const { instance } = await WebAssembly.instantiate(await source(), imports);
  const loaded = instance.exports as unknown as HwpExports;
  loaded._initialize();
  return loaded;
}

const encoder = new TextEncoder();
const decoder = new TextDecoder();

function outputBytes(): Uint8Array {
  const at = exports.nv_output_ptr();
  return heap().slice(at, at + exports.nv_output_len());
}

function outputText(): string {
  // Decoded in place: the text is copied out by the decoder itself.
  const at = exports.nv_output_ptr();
  return decoder.decode(heap().subarray(at, at + exports.nv_output_len()));
}

function withPlaced<T>(list: readonly Uint8Array[], run: (pointers: number[]) => T): T {
  const pointers: number[] = [];
  try {
    for (const bytes of list) {
      const pointer = exports.nv_alloc(bytes.length);
      if (pointer === 0) throw new Error("hwp engine: out of memory");
      heap().set(bytes, pointer);
      pointers.push(pointer);
    }
    return run(pointers);
  } finally {
    for (const pointer of pointers) exports.nv_free(pointer);
  }
}

// Paths go through one scratch block that stays allocated: they are read on every call.
let pathBlock = 0;
let pathCapacity = 0;

function placePath(path: ParaPath): number {
  if (path.length > pathCapacity) {
    if (pathBlock) exports.nv_free(pathBlock);
    pathCapacity = Math.max(16, path.length);
    pathBlock = exports.nv_alloc(pathCapacity * 4);
    if (pathBlock === 0) throw new Error("hwp engine: out of memory");
  }
  new Int32Array(exports.memory.buffer, pathBlock, path.length).set(path);
  return pathBlock;
}

const wasmHwpEngine: HwpEngine = {
  open(bytes) {
    const doc = withPlaced([bytes], ([pointer]) => exports.nv_hwp_open(pointer!, bytes.length));
    if (doc <= 0) throw new Error(outputText());
    return doc;
  },
  close: (doc) => exports.nv_hwp_close(doc),
  pageCount: (doc) => exports.nv_hwp_page_count(doc),
  sectionCount: (doc) => exports.nv_hwp_section_count(doc),
  paraText(doc, path, limit) {
    const found = exports.nv_hwp_para_text(doc, placePath(path), path.length, limit);
    return found === 1 ? outputText() : null;
  },
  paraTexts(doc, path, count, limit) {
    const found = exports.nv_hwp_para_texts(doc, placePath(path), path.length, count, limit);
    if (found <= 0) return [];
    // One decode for all of them: per call, the decoder costs more than short texts do.
    const at = exports.nv_output_ptr();
    // A table cell's single paragraph, the usual read, needs no split.
    if (found === 1) return [decoder.decode(heap().subarray(at + 4, at + exports.nv_output_len()))];
    const lengths = new DataView(exports.memory.buffer, at, found * 4);
    const text = decoder.decode(heap().subarray(at + found * 4, at + exports.nv_output_len()));
    const texts: string[] = [];
    for (let i = 0, from = 0; i < found; i++) {
      const to = from + lengths.getUint32(i * 4, true);
      texts.push(text.slice(from, to));
      from = to;
    }
    return texts;
  },
  listParaCount: (doc, path) => exports.nv_hwp_list_para_count(doc, placePath(path), path.length),
  pageOfPara(doc, section, paragraph) {
    exports.nv_hwp_page_of_para(doc, section, paragraph);
    return outputText();
  },
  pageLayout: (doc, page) => (exports.nv_hwp_page_layout(doc, page) === 1 ? outputText() : null),
  renderPageSvg(doc, page) {
    if (exports.nv_hwp_render_page_svg(doc, page) !== 1) throw new Error(outputText());
    return outputText();
  },
  deleteText: (doc, path, start, count) =>
    exports.nv_hwp_delete_text(doc, placePath(path), path.length, start, count) === 1,
  insertText(doc, path, position, text) {
    const utf8 = encoder.encode(text);
    return withPlaced([utf8], ([t]) =>
      exports.nv_hwp_insert_text(doc, placePath(path), path.length, position, t!, utf8.length)) === 1;
  },
  assignPicture(doc, path, control, bytes, width, height, format) {
    const name = encoder.encode(format);
    return withPlaced([bytes, name], ([b, f]) =>
      exports.nv_hwp_assign_picture(doc, placePath(path), path.length, control, b!, bytes.length, width, height, f!, name.length)) === 1;
  },
  exportDocument(doc, format) {
    if (exports.nv_hwp_export(doc, format === "hwp" ? 0 : 1) !== 1) throw new Error(outputText());
    return outputBytes();
  },
  exportNotes(doc) {
    exports.nv_hwp_export_notes(doc);
    return JSON.parse(outputText()) as string[];
  },
};

const servedBuild = () => wasmBytes(wasmUrl, WASM_FROM_HERE, import.meta.url);

/**
 * The engine, instantiated on the first call. Not at import: a module whose loading failed
 * stays failed until the page reloads, while a failed call here is tried again next time.
 */
export async function loadWasmHwpEngine(source: () => Promise<BufferSource> = servedBuild): Promise<HwpEngine> {
  if (!instantiated) {
    exports = await instantiate(source);
    instantiated = true;
  }
  return wasmHwpEngine;
}
