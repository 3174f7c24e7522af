import fontkit from "@pdf-lib/fontkit";
import { readFileSync } from "node:fs";
import { createRequire } from "node:module";
import { degrees, PDFDocument, rgb, StandardFonts } from "pdf-lib";
import { afterAll, beforeAll, describe, expect, it } from "vitest";
import { createHash } from "node:crypto";
import { createPDFEngine, PDFiumEngine, type NorvaneDocument } from "./pdfDocument";
import { SUBSTITUTE_FONT_URLS, type SubstituteFont } from "./pdfiumFonts";

const require = createRequire(import.meta.url);
const wasmBinary = readFileSync(require.resolve("@hyzyla/pdfium/pdfium.wasm")).buffer as ArrayBuffer;
const KOREAN_FONT = "/usr/share/fonts/truetype/nanum/NanumGothic.ttf";

async function samplePdf(): Promise<Uint8Array> {
  const pdf = await PDFDocument.create();
  pdf.registerFontkit(fontkit);
  const helvetica = await pdf.embedFont(StandardFonts.Helvetica);
  // Not subset: pdf-lib's subset of this font loses the Hangul outlines.
  const korean = await pdf.embedFont(readFileSync(KOREAN_FONT), { subset: false });

  const first = pdf.addPage([200.5, 100.25]);
  first.drawRectangle({ x: 10, y: 10, width: 20, height: 30, color: rgb(1, 0, 0) });
  first.drawText("Wall A-101", { x: 60, y: 60, size: 12, font: helvetica });

  const second = pdf.addPage([595.28, 841.89]);
  second.drawText("도면 개정", { x: 50, y: 700, size: 24, font: korean });

  const rotated = pdf.addPage([200, 100]);
  rotated.setRotation(degrees(90));
  rotated.drawRectangle({ x: 0, y: 0, width: 20, height: 20, color: rgb(0, 0, 0) });
  return pdf.save();
}

/** A page of Korean text in a font that is referenced by name only, as many CAD exports write it. */
function pdfWithUnembeddedKoreanFont(name = "Batang", serif = true): Uint8Array {
  const content = "BT /F1 40 Tf 10 20 Td <B3C4BA74> Tj ET"; // 도면 in UCS-2, at the same place as below
  const objects = [
    "<< /Type /Catalog /Pages 2 0 R >>",
    "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
    "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 80] /Resources << /Font << /F1 5 0 R >> >> /Contents 4 0 R >>",
    `<< /Length ${content.length} >>\nstream\n${content}\nendstream`,
    `<< /Type /Font /Subtype /Type0 /BaseFont /${name} /Encoding /UniKS-UCS2-H /DescendantFonts [6 0 R] >>`,
    `<< /Type /Font /Subtype /CIDFontType2 /BaseFont /${name} /CIDSystemInfo << /Registry (Adobe) /Ordering (Korea1) /Supplement 2 >> /FontDescriptor 7 0 R >>`,
    `<< /Type /FontDescriptor /FontName /${name} /Flags ${serif ? 6 : 4} /FontBBox [0 -200 1000 900] /ItalicAngle 0 /Ascent 900 /Descent -200 /CapHeight 700 /StemV 80 >>`,
  ];
  let out = "%PDF-1.7\n";
  const offsets = objects.map((body, i) => {
    const at = out.length;
    out += `${i + 1} 0 obj\n${body}\nendobj\n`;
    return at;
  });
  const xref = out.length;
  out += `xref\n0 ${objects.length + 1}\n0000000000 65535 f \n${offsets.map((o) => `${String(o).padStart(10, "0")} 00000 n \n`).join("")}`;
  out += `trailer\n<< /Size ${objects.length + 1} /Root 1 0 R >>\nstartxref\n${xref}\n%%EOF\n`;
  return new TextEncoder().encode(out);
}

/** The same text on the same page in an embedded font. */
async function pdfWithEmbeddedKoreanFont(fontFile: string): Promise<Uint8Array> {
  const pdf = await PDFDocument.create();
  pdf.registerFontkit(fontkit);
  const korean = await pdf.embedFont(readFileSync(fontFile), { subset: false });
  pdf.addPage([200, 80]).drawText("도면", { x: 10, y: 20, size: 40, font: korean });
  return pdf.save();
}

const substituteFonts: SubstituteFont[] = Object.keys(SUBSTITUTE_FONT_URLS).map((fileName) => ({
  fileName,
  bytes: readFileSync(`/usr/share/fonts/truetype/nanum/${fileName}`),
}));

function inkOf(data: Uint8Array): number {
  let ink = 0;
  for (let i = 0; i < data.length; i += 4) if (data[i]! < 128) ink++;
  return ink;
}

let engine: PDFiumEngine;
let doc: NorvaneDocument;
let sample: Uint8Array;

// Embedding a whole Korean font and starting PDFium take seconds on a loaded machine.
const SLOW_SETUP_MS = 60_000;

beforeAll(async () => {
  sample = await samplePdf();
  engine = await createPDFEngine({ wasmBinary });
  doc = await engine.loadDocument(sample);
}, SLOW_SETUP_MS);

afterAll(() => {
  doc?.close();
  engine?.dispose();
});

const pixel = (data: Uint8Array, width: number, x: number, y: number) => Array.from(data.slice((y * width + x) * 4, (y * width + x) * 4 + 4));

describe("NorvaneDocument", () => {
  it("reads page count, precise sizes (rotation applied) and text", () => {
    expect(doc.pageCount).toBe(3);
    expect(doc.getPageSize(0)).toEqual({ width: 200.5, height: 100.25 });
    expect(doc.getPageSize(1).width).toBeCloseTo(595.28, 4);
    expect(doc.getPageSize(2)).toEqual({ width: 100, height: 200 });
    expect(doc.getText(0)).toContain("Wall A-101");
    expect(doc.getText(1).replace(/\s+/g, " ")).toContain("도면 개정");
    expect(doc.textCache.get(1)).toBe(doc.getText(1));
  });

  it("renders what was drawn, top-left origin, RGBA order", async () => {
    const bitmap = await doc.renderBitmap(0, 2);
    expect([bitmap.width, bitmap.height]).toEqual([401, 201]);
    // The red box spans x 10..30 and y 10..40 from the bottom: rows 121..181 from the top at scale 2.
    expect(pixel(bitmap.data, bitmap.width, 40, 150)).toEqual([255, 0, 0, 255]);
    expect(pixel(bitmap.data, bitmap.width, 80, 150)).toEqual([255, 255, 255, 255]);
    expect(pixel(bitmap.data, bitmap.width, 40, 100)).toEqual([255, 255, 255, 255]);
  });

  it("renders a part of a page with the same pixels as that part of the whole", async () => {
    const whole = await doc.renderBitmap(0, 2);
    const part = doc.renderRegion(0, 2, { x: 0.1, y: 0.5, width: 0.3, height: 0.4 });
    expect([part.width, part.height]).toEqual([121, 81]);
    const [left, top] = [Math.floor(0.1 * whole.width), Math.floor(0.5 * whole.height)];
    for (const [x, y] of [[0, 0], [5, 40], [60, 30], [120, 80]] as const)
      expect(pixel(part.data, part.width, x, y), `${x},${y}`).toEqual(pixel(whole.data, whole.width, left + x, top + y));
  });

  it("renders a rotated page as it is displayed", async () => {
    const bitmap = await doc.renderBitmap(2, 1);
    expect([bitmap.width, bitmap.height]).toEqual([100, 200]);
    // Rotated 90° clockwise, the box from the bottom-left corner lands top-left.
    expect(pixel(bitmap.data, bitmap.width, 5, 5)).toEqual([0, 0, 0, 255]);
    expect(pixel(bitmap.data, bitmap.width, 95, 195)).toEqual([255, 255, 255, 255]);
  });

  it("renders Korean text from an embedded font", async () => {
    const bitmap = await doc.renderBitmap(1, 1);
    expect(inkOf(bitmap.data)).toBeGreaterThan(100);
  });

  it("keeps the text layer of Korean text in a font that is not embedded", async () => {
    const unembedded = await engine.loadDocument(pdfWithUnembeddedKoreanFont());
    try {
      expect(unembedded.getText(0)).toBe("도면");
    } finally {
      unembedded.close();
    }
  });

  it("sizes the canvas to the bitmap and puts its pixels", async () => {
    const put: [ImageData, number, number][] = [];
    const canvas = { width: 0, height: 0, getContext: () => ({ putImageData: (...args: [ImageData, number, number]) => put.push(args) }) };
    await doc.renderPage(0, canvas as unknown as HTMLCanvasElement, { scale: 1 });
    expect([canvas.width, canvas.height]).toEqual([201, 100]);
    expect(put[0]![0].width).toBe(201);
    const blind = { width: 0, height: 0, getContext: () => null };
    await expect(doc.renderPage(0, blind as unknown as HTMLCanvasElement, { scale: 1 })).rejects.toThrow(
      "Could not get 2D context from canvas",
    );
  });

  it("refuses pages outside the document", () => {
    expect(() => doc.getPageSize(3)).toThrow(RangeError);
    expect(() => doc.getText(-1)).toThrow(RangeError);
  });
});

describe("substitute Korean fonts", () => {
  let withFonts: PDFiumEngine;
  beforeAll(async () => {
    withFonts = await createPDFEngine({ wasmBinary, substituteFonts });
  }, SLOW_SETUP_MS);
  afterAll(() => withFonts?.dispose());

  const ink = async (bytes: Uint8Array) => {
    const d = await withFonts.loadDocument(bytes);
    try {
      return inkOf((await d.renderBitmap(0, 2)).data);
    } finally {
      d.close();
    }
  };

  // The two Nanum faces differ in ink by about a quarter, so a close match names the face used.
  it.each([
    ["Batang", "NanumMyeongjo.ttf", true],
    ["Gulim", "NanumGothic.ttf", false],
  ])("draws %s, not embedded, like the embedded %s", async (name, face, serif) => {
    const substituted = await ink(pdfWithUnembeddedKoreanFont(name, serif));
    const reference = await ink(await pdfWithEmbeddedKoreanFont(`/usr/share/fonts/truetype/nanum/${face}`));
    expect(substituted / reference).toBeGreaterThan(0.9);
    expect(substituted / reference).toBeLessThan(1.1);
  });

  it("leaves pages that need no substitute rastered exactly as before", async () => {
    const other = await withFonts.loadDocument(sample);
    const hash = async (d: NorvaneDocument, page: number) =>
      createHash("sha256").update((await d.renderBitmap(page, 2)).data).digest("hex");
    try {
      for (const page of [0, 1]) expect(await hash(other, page)).toBe(await hash(doc, page));
    } finally {
      other.close();
    }
  });
});

describe("PDFiumEngine lifecycle", () => {
  it("needs a local WebAssembly source in a page", async () => {
    await expect(new PDFiumEngine().init()).rejects.toThrow(
      /^PDFiumEngine\.init: a local WASM source is required in the browser\./,
    );
  });

  it("closes harmlessly after dispose and refuses to load after it", async () => {
    const own = await createPDFEngine({ wasmBinary });
    const opened = await own.loadDocument(sample);
    const other = await own.loadDocument(sample);
    opened.close();
    opened.close();
    expect(() => opened.getText(0)).toThrow("NorvaneDocument: the document is closed");
    own.dispose();
    own.dispose();
    expect(() => other.getPageSize(0)).toThrow("NorvaneDocument: its PDF engine was disposed");
    other.close();
    expect(other.closed).toBe(true);
    await expect(own.loadDocument(new Uint8Array(4))).rejects.toThrow("PDFiumEngine not initialized — call init() first");
  });

  it("passes a PDFium failure on and keeps the caller's bytes", async () => {
    const bytes = new TextEncoder().encode("%PDF-1.7 not really");
    await expect(engine.loadDocument(bytes)).rejects.toThrow("File not in PDF format or corrupted");
    expect(new TextDecoder().decode(bytes)).toBe("%PDF-1.7 not really");
  });
});
