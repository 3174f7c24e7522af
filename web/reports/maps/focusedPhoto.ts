// A photo redrawn upright with its focus spotlight, as JPEG, for reports and their files.
import { drawPhotoFocusSpotlight, type PhotoFocus } from "../../markups/photoFocus";

const JPEG_QUALITY = 0.9;

/** The photo decoded upright, painted with the spotlight and encoded as JPEG; null where the page cannot redraw. */
export async function redrawPhoto(bytes: Uint8Array, focus: PhotoFocus | null, mime = ""): Promise<{ bytes: Uint8Array; width: number; height: number } | null> {
  if (typeof createImageBitmap !== "function" || typeof OffscreenCanvas === "undefined") return null;
  // The Exif orientation is applied while decoding, so the copy stands upright.
  const image = await createImageBitmap(new Blob([bytes.slice().buffer as ArrayBuffer], mime ? { type: mime } : {}), { imageOrientation: "from-image" });
  try {
    const canvas = new OffscreenCanvas(image.width, image.height);
    const context = canvas.getContext("2d");
    if (!context) return null;
    context.fillStyle = "#ffffff";
    context.fillRect(0, 0, image.width, image.height);
    context.drawImage(image, 0, 0);
    if (focus) drawPhotoFocusSpotlight(context as unknown as CanvasRenderingContext2D, image.width, image.height, focus);
    const blob = await canvas.convertToBlob({ type: "image/jpeg", quality: JPEG_QUALITY });
    return { bytes: new Uint8Array(await blob.arrayBuffer()), width: image.width, height: image.height };
  } finally {
    image.close();
  }
}

/** The photo as JPEG bytes with the focus spotlight painted, or the original bytes when anything fails. */
export async function renderFocusedPhoto(bytes: Uint8Array, mime: string, focus: PhotoFocus | null): Promise<Uint8Array> {
  try {
    return (await redrawPhoto(bytes, focus, mime))?.bytes ?? bytes;
  } catch {
    return bytes;
  }
}
