// An image a person puts into a form's picture slot: one of the photo types, downscaled by the
// shared photo downscaler and given to the engine as PNG or JPEG.
import { browserPhotoPlatform, PHOTO_JPEG_QUALITY, preparePhoto, type PhotoPlatform } from "../../workflows/issues/photo-prepare";

export const SLOT_IMAGE_TYPES: readonly string[] = ["image/jpeg", "image/png", "image/webp", "image/gif", "image/bmp"];

export interface SlotImage {
  blob: Blob;
  bytes: Uint8Array;
  width: number;
  height: number;
  format: "png" | "jpeg";
}

export type SlotImageResult = { image: SlotImage } | { failure: "unsupported"; type: string } | { failure: "decode" };

async function asJpeg(file: Blob, width: number, height: number, platform: PhotoPlatform): Promise<Blob | null> {
  try {
    const image = await platform.decode(file);
    if (!image) return null;
    try {
      return await platform.encodeJpeg(image, width, height, PHOTO_JPEG_QUALITY);
    } finally {
      image.close();
    }
  } catch {
    return null;
  }
}

export async function slotImage(file: Blob, platform: PhotoPlatform = browserPhotoPlatform): Promise<SlotImageResult> {
  if (!SLOT_IMAGE_TYPES.includes(file.type)) return { failure: "unsupported", type: file.type || "?" };
  const prepared = await preparePhoto(file, platform);
  if (!prepared.decoded) return { failure: "decode" };
  const kept = prepared.file.type === "image/png" || prepared.file.type === "image/jpeg";
  const blob = kept ? prepared.file : await asJpeg(prepared.file, prepared.width, prepared.height, platform);
  if (!blob) return { failure: "decode" };
  const format = blob.type === "image/png" ? "png" : "jpeg";
  return { image: { blob, bytes: new Uint8Array(await blob.arrayBuffer()), width: prepared.width, height: prepared.height, format } };
}
