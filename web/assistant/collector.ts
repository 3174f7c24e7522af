// Page images and region polygons in the form the AI proxy reads.
import type { Point } from "../markups/markup";
import type { Calibration } from "../markups/calibration";
import type { AnalysisRequest, MeasurementRequest, PageSizePt, TitleBlockRequest, TitleBlockSource } from "./types";

export const AI_IMAGE_LONGEST_SIDE = 1024;
export const ANALYSIS_IMAGE_LONGEST_SIDE = 1600;
const JPEG_QUALITY = 0.85;

/** The Base64 part of a data URL (the text after the first comma); other text stays. */
export function stripDataUrl(value: string): string {
  const comma = value.indexOf(",");
  return value.startsWith("data:") && comma >= 0 ? value.slice(comma + 1) : value;
}

function scaledSize(width: number, height: number, limit: number) {
  const scale = Math.min(1, limit / Math.max(width, height, 1));
  return { width: Math.max(1, Math.round(width * scale)), height: Math.max(1, Math.round(height * scale)) };
}

function copyScaled(canvas: HTMLCanvasElement, limit: number): HTMLCanvasElement {
  const size = scaledSize(canvas.width, canvas.height, limit);
  const target = document.createElement("canvas");
  target.width = size.width;
  target.height = size.height;
  target.getContext("2d")?.drawImage(canvas, 0, 0, size.width, size.height);
  return target;
}

export function blobToBase64(blob: Blob): Promise<string> {
  return new Promise((resolve, reject) => {
    const reader = new FileReader();
    reader.onload = () => resolve(stripDataUrl(String(reader.result)));
    reader.onerror = () => reject(reader.error ?? new Error("Could not read the image"));
    reader.readAsDataURL(blob);
  });
}

export interface CanvasCollector {
  canvasToBase64(canvas: HTMLCanvasElement, limit?: number): Promise<string>;
  canvasToBase64Sync(canvas: HTMLCanvasElement, limit?: number): string;
  blobToBase64(blob: Blob): Promise<string>;
  normalizePolygon(points: readonly Point[], width: number, height: number): Point[];
  buildRequest(fields: MeasurementRequest): MeasurementRequest;
}

export const canvasCollector: CanvasCollector = {
  canvasToBase64(canvas, limit = AI_IMAGE_LONGEST_SIDE) {
    const target = copyScaled(canvas, limit);
    return new Promise((resolve, reject) => {
      target.toBlob(
        (blob) => (blob ? resolve(blobToBase64(blob)) : reject(new Error("Could not encode the page image"))),
        "image/jpeg",
        JPEG_QUALITY,
      );
    });
  },
  canvasToBase64Sync(canvas, limit = AI_IMAGE_LONGEST_SIDE) {
    return stripDataUrl(copyScaled(canvas, limit).toDataURL("image/jpeg", JPEG_QUALITY));
  },
  blobToBase64,
  normalizePolygon(points, width, height) {
    const clamp = (v: number) => (Number.isFinite(v) ? Math.min(1, Math.max(0, v)) : 0);
    return points.map((p) => ({ x: clamp(p.x / width), y: clamp(p.y / height) }));
  },
  buildRequest(fields) {
    const request: MeasurementRequest = {
      pageImageBase64: fields.pageImageBase64,
      regionPolygon: fields.regionPolygon,
      pageSizePt: fields.pageSizePt,
    };
    if (fields.userPrompt !== undefined) request.userPrompt = fields.userPrompt;
    if (fields.pdfPointsPerMm !== undefined) request.pdfPointsPerMm = fields.pdfPointsPerMm;
    return request;
  },
};

export interface PageImageSource {
  pageToBase64(pageIndex: number, longestSide?: number): Promise<string>;
}

/** A page's JPEG for the proxy; a failed rendering gives an empty image, as the editor sends. */
export async function pageImageForAi(doc: PageImageSource, pageIndex: number, longestSide = AI_IMAGE_LONGEST_SIDE): Promise<string> {
  try {
    return stripDataUrl(await doc.pageToBase64(pageIndex, longestSide));
  } catch {
    return "";
  }
}

export interface AnalysedPage extends PageImageSource {
  getPageSize(pageIndex: number): PageSizePt;
  regionToBase64?(pageIndex: number, region: TitleBlockRequest["region"], dpi: number): Promise<string>;
}

/** The page's title block as the proxy asks for it, where the document can render a part of a page. */
export function titleBlockOf(doc: AnalysedPage, pageIndex: number): TitleBlockSource {
  const render = doc.regionToBase64?.bind(doc);
  return render ? { renderTitleBlock: async ({ region, dpi }) => stripDataUrl(await render(pageIndex, region, dpi)) } : {};
}

/** The estimate analysis of one page: its 1600 px image, its size and the calibration when set. */
export async function analysisRequestFor(doc: AnalysedPage, pageIndex: number, calibration: Calibration | null | undefined): Promise<AnalysisRequest> {
  const pageImageBase64 = await pageImageForAi(doc, pageIndex, ANALYSIS_IMAGE_LONGEST_SIDE);
  const { width, height } = doc.getPageSize(pageIndex);
  console.info(`[AX-1] analyze → /api/ax/analyze  image=${Math.round((pageImageBase64.length * 3) / 4 / 1024)}KB  page=${Math.round(width)}×${Math.round(height)}pt`);
  const request: AnalysisRequest = { pageImageBase64, pageSizePt: { width, height }, ...titleBlockOf(doc, pageIndex) };
  if (calibration && calibration.pdfPointsPerMm > 0) request.pdfPointsPerMm = calibration.pdfPointsPerMm;
  return request;
}
