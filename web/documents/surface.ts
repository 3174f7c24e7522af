// Canvas surfaces and data URLs shared by the document kinds.
import type { RenderTarget } from "./drawingDocument";

export type Context2D = CanvasRenderingContext2D | OffscreenCanvasRenderingContext2D;

export function context2d(canvas: RenderTarget, message: string): Context2D {
  const context = canvas.getContext("2d") as Context2D | null;
  if (!context) throw new Error(message);
  return context;
}

const BASE64_SLICE = 8192;

function bytesToBase64(bytes: Uint8Array): string {
  let binary = "";
  for (let at = 0; at < bytes.length; at += BASE64_SLICE) {
    binary += String.fromCharCode(...bytes.subarray(at, at + BASE64_SLICE));
  }
  return btoa(binary);
}

export async function blobToDataUrl(blob: Blob, fallbackType: string): Promise<string> {
  if (typeof FileReader !== "undefined") {
    return new Promise((resolve, reject) => {
      const reader = new FileReader();
      reader.onload = () => resolve(String(reader.result));
      reader.onerror = () => reject(reader.error ?? new Error("could not read the encoded image"));
      reader.readAsDataURL(blob);
    });
  }
  const bytes = new Uint8Array(await blob.arrayBuffer());
  return `data:${blob.type || fallbackType};base64,${bytesToBase64(bytes)}`;
}

export interface EncodeRequest {
  width: number;
  height: number;
  type: "image/jpeg" | "image/png";
  quality?: number;
  draw(context: Context2D): void;
  /** Message when the environment has neither an offscreen nor a page canvas. */
  noSurfaceMessage: string;
}

/** Draws onto an offscreen canvas where there is one, else onto a page canvas, and encodes it. */
export async function encodeSurface(request: EncodeRequest): Promise<string> {
  const { width, height, type, quality } = request;
  if (typeof OffscreenCanvas !== "undefined") {
    const canvas = new OffscreenCanvas(width, height);
    request.draw(context2d(canvas, "OffscreenCanvas 2D context unavailable"));
    const blob = await canvas.convertToBlob(quality === undefined ? { type } : { type, quality });
    return blobToDataUrl(blob, type);
  }
  if (typeof document !== "undefined") {
    const canvas = document.createElement("canvas");
    canvas.width = width;
    canvas.height = height;
    request.draw(context2d(canvas, "HTMLCanvasElement 2D context unavailable"));
    return canvas.toDataURL(type, quality);
  }
  throw new Error(request.noSurfaceMessage);
}
