// Plain text out of template sources (DOCX, XLSX, PDF, HWP, HWPX, text) for template analysis
// and minutes import. Loaded on demand; an unsupported file gives nothing, failures throw.
import { openHwpDocument } from "../hwp/hwpBridge";
import { loadEngineModule } from "../loadEngine";
import { extractDocumentText } from "../textSearch";
import { readArchive } from "./archive";
import { hwpLines } from "./hwp-lines";
import { owpmlLines } from "./owpml";
import { collapseLineWraps, sourceFormat, type ExtractedSource, type SourceFormat } from "./source-format";
import { sharedStringsOf, workbookSheetParts, xlsxSheetLines } from "./xlsx";
import { parseXml } from "./xml";

export { collapseLineWraps, sourceFormat, type ExtractedSource, type SourceFormat } from "./source-format";
export { owpmlLines } from "./owpml";
export { xlsxSheetLines } from "./xlsx";

export async function extractSourceText(file: Pick<File, "name" | "arrayBuffer">): Promise<ExtractedSource | null> {
  const format = sourceFormat(file.name);
  if (!format) return null;
  const bytes = new Uint8Array(await file.arrayBuffer());
  return { format, text: await TEXT_OF[format](bytes), bytes };
}

const TEXT_OF: Record<SourceFormat, (bytes: Uint8Array) => Promise<string>> = {
  txt: async (bytes) => new TextDecoder("utf-8").decode(bytes),
  pdf: pdfText,
  hwp: hwpText,
  hwpx: async (bytes) => hwpxText(bytes),
  xlsx: async (bytes) => xlsxText(bytes),
  docx: docxText,
};

async function pdfText(bytes: Uint8Array): Promise<string> {
  const m = await loadEngineModule();
  // In a page from our own origin; outside one the library's embedded copy.
  const engine = await m.createPDFEngine(typeof window === "undefined" ? {} : { wasmUrl: m.PDFIUM_WASM_URL });
  try {
    const doc = await engine.loadDocument(bytes);
    try {
      return extractDocumentText(doc).map(collapseLineWraps).join("\n\n");
    } finally {
      doc.close();
    }
  } finally {
    engine.dispose();
  }
}

async function hwpText(bytes: Uint8Array): Promise<string> {
  const doc = await openHwpDocument(bytes);
  try {
    return hwpLines(doc).join("\n");
  } finally {
    doc.free();
  }
}

const SECTION = /^Contents\/section(\d+)\.xml$/i;

function hwpxText(bytes: Uint8Array): string {
  const parts = readArchive(bytes, (name) => SECTION.test(name));
  return [...parts.keys()]
    .sort((a, b) => Number(SECTION.exec(a)![1]) - Number(SECTION.exec(b)![1]))
    .flatMap((name) => owpmlLines(parseXml(parts.get(name)!, name).documentElement))
    .join("\n");
}

function xlsxText(bytes: Uint8Array): string {
  const parts = readArchive(bytes, (name) => name.endsWith(".xml") || name.endsWith(".rels"));
  const workbook = parts.get("xl/workbook.xml");
  if (!workbook) return "";
  const shared = sharedStringsOf(parts.get("xl/sharedStrings.xml"));
  return workbookSheetParts(workbook, parts.get("xl/_rels/workbook.xml.rels"))
    .flatMap((name) => {
      const sheet = parts.get(name);
      return sheet ? [xlsxSheetLines(sheet, shared, name).join("\n")] : [];
    })
    .join("\n\n");
}

async function docxText(bytes: Uint8Array): Promise<string> {
  // The converter reads the archive itself, outside our caps: it gets it only once every part
  // has been inflated and every XML part parsed under them.
  for (const [name, part] of readArchive(bytes, (entry) => /\.(xml|rels)$/i.test(entry))) parseXml(part, name);
  const mammoth = await import("mammoth");
  const buffer = bytes.buffer.slice(bytes.byteOffset, bytes.byteOffset + bytes.byteLength) as ArrayBuffer;
  const result = await mammoth.extractRawText(typeof window === "undefined" ? ({ buffer: Buffer.from(buffer) } as never) : { arrayBuffer: buffer });
  return result.value;
}
