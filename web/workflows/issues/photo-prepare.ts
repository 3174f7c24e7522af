// The downscaled copy of an issue photo: the longest side at most 1600 px, JPEG at 0.8.

export const PHOTO_MAX_SIDE = 1600;
export const PHOTO_JPEG_QUALITY = 0.8;
const DECODED_TYPES = new Set(["image/jpeg", "image/png", "image/webp", "image/gif", "image/bmp"]);

export interface DecodedImage {
  readonly width: number;
  readonly height: number;
  close(): void;
}

/** What the page offers for decoding and re-encoding; tests pass their own. */
export interface PhotoPlatform {
  decode(file: Blob): Promise<DecodedImage> | null;
  encodeJpeg(image: DecodedImage, width: number, height: number, quality: number): Promise<Blob | null>;
}

export interface PreparedPhoto {
  readonly file: Blob;
  /** 0 when the image was not decoded. */
  readonly width: number;
  readonly height: number;
  readonly decoded: boolean;
  readonly scaled: boolean;
}

function canvasFor(width: number, height: number): OffscreenCanvas | HTMLCanvasElement | null {
  if (typeof OffscreenCanvas !== "undefined") return new OffscreenCanvas(width, height);
  if (typeof document === "undefined") return null;
  const canvas = document.createElement("canvas");
  canvas.width = width;
  canvas.height = height;
  return canvas;
}

export const browserPhotoPlatform: PhotoPlatform = {
  decode: (file) => (typeof createImageBitmap === "function" ? createImageBitmap(file) : null),
  async encodeJpeg(image, width, height, quality) {
    const canvas = canvasFor(width, height);
    const context = canvas?.getContext("2d") as CanvasRenderingContext2D | OffscreenCanvasRenderingContext2D | null;
    if (!canvas || !context) return null;
    // JPEG has no transparency: transparent pixels would turn black without a white ground.
    context.fillStyle = "#ffffff";
    context.fillRect(0, 0, width, height);
    context.drawImage(image as ImageBitmap, 0, 0, width, height);
    if ("convertToBlob" in canvas) return canvas.convertToBlob({ type: "image/jpeg", quality });
    return new Promise((resolve) => canvas.toBlob(resolve, "image/jpeg", quality));
  },
};

export async function preparePhoto(file: Blob, platform: PhotoPlatform = browserPhotoPlatform): Promise<PreparedPhoto> {
  const unchanged = { file, width: 0, height: 0, decoded: false, scaled: false };
  if (!DECODED_TYPES.has(file.type)) return unchanged;
  let image: DecodedImage;
  try {
    const decoding = platform.decode(file);
    if (!decoding) return unchanged;
    image = await decoding;
  } catch {
    return unchanged;
  }
  try {
    const longest = Math.max(image.width, image.height);
    if (longest <= PHOTO_MAX_SIDE) return { file, width: image.width, height: image.height, decoded: true, scaled: false };
    const ratio = PHOTO_MAX_SIDE / longest;
    const width = Math.max(1, Math.round(image.width * ratio));
    const height = Math.max(1, Math.round(image.height * ratio));
    const copy = await platform.encodeJpeg(image, width, height, PHOTO_JPEG_QUALITY).catch(() => null);
    if (!copy) return { file, width: image.width, height: image.height, decoded: true, scaled: false };
    return { file: copy, width, height, decoded: true, scaled: true };
  } finally {
    image.close();
  }
}
