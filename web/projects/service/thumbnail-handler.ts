// The thumbnail worker's side of the protocol: exactly one reply per request, with its id;
// nothing is thrown out of the worker.
import type { ThumbnailRenderer } from "./thumbnails";

export interface ThumbnailRequest {
  id: number;
  buffer: ArrayBuffer;
  maxPx: number;
  mime?: string;
}

export type ThumbnailReply = { id: number; ok: true; url: string | null } | { id: number; ok: false; error: string };

export function thumbnailRequestHandler(render: ThumbnailRenderer, reply: (message: ThumbnailReply) => void): (request: ThumbnailRequest) => Promise<void> {
  return async ({ id, buffer, maxPx, mime }) => {
    try {
      reply({ id, ok: true, url: await render(new Uint8Array(buffer), mime ?? "application/pdf", maxPx) });
    } catch (error) {
      reply({ id, ok: false, error: error instanceof Error ? error.message : String(error) });
    }
  };
}
