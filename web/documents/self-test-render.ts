// The self-test's render step: the embedded sample drawing opened with the document engine
// and its first page drawn at scale 2; the centre of the picture tells it is not blank.
import { loadEngineModule } from "./loadEngine";
import { context2d, type Context2D } from "./surface";

const SAMPLE = 256;

function nonZeroBytes(context: Context2D, width: number, height: number): number {
  const w = Math.min(SAMPLE, width);
  const h = Math.min(SAMPLE, height);
  const { data } = context.getImageData(Math.floor((width - w) / 2), Math.floor((height - h) / 2), w, h);
  let count = 0;
  for (const byte of data) if (byte !== 0) count++;
  return count;
}

function elapsed(since: number): number {
  return Math.round(performance.now() - since);
}

export async function renderSampleProbe(fetchFile: typeof fetch = fetch): Promise<Record<string, unknown>> {
  const hasOffscreenCanvas = typeof OffscreenCanvas === "function";
  const engineModule = await loadEngineModule();
  let started = performance.now();
  const engine = await engineModule.createPDFEngine({ wasmUrl: engineModule.PDFIUM_WASM_URL });
  const wasmInitMs = elapsed(started);
  let document: Awaited<ReturnType<typeof engine.loadDocument>> | null = null;
  try {
    const answer = await fetchFile("/sample.pdf");
    if (!answer.ok) throw new Error(`sample.pdf fetch 실패: ${answer.status}`);
    const bytes = new Uint8Array(await answer.arrayBuffer());
    started = performance.now();
    document = await engine.loadDocument(bytes);
    const loadMs = elapsed(started);
    const page0Size = document.getPageSize(0);
    started = performance.now();
    const bitmap = await document.renderBitmap(0, 2);
    const canvas = hasOffscreenCanvas ? new OffscreenCanvas(bitmap.width, bitmap.height) : Object.assign(window.document.createElement("canvas"), { width: bitmap.width, height: bitmap.height });
    const context = context2d(canvas, "2D 컨텍스트를 얻지 못했습니다");
    context.putImageData(engineModule.pdfiumDataToImageData(bitmap.data, bitmap.width, bitmap.height), 0, 0);
    const renderMs = elapsed(started);
    const fields: Record<string, unknown> = {
      hasOffscreenCanvas,
      wasmInitMs,
      pdfBytes: bytes.byteLength,
      loadMs,
      pageCount: document.pageCount,
      page0Size,
      canvasKind: hasOffscreenCanvas ? "offscreen" : "html-fallback",
      renderMs,
      renderedSize: { width: canvas.width, height: canvas.height },
      nonZeroSamplePixels: nonZeroBytes(context, canvas.width, canvas.height),
    };
    if (hasOffscreenCanvas && canvas instanceof OffscreenCanvas) {
      const image = canvas.transferToImageBitmap();
      fields.transferToImageBitmap = { width: image.width, height: image.height };
      image.close();
    }
    return fields;
  } finally {
    document?.close();
    engine.dispose();
  }
}
