// The thumbnail worker: one reply per request, with the request's id.
import { firstPageRenderer } from "./first-page";

interface Request {
  id: number;
  buffer: ArrayBuffer;
  maxPx: number;
  mime?: string;
}

const render = firstPageRenderer();
const scope = self as unknown as { onmessage: ((event: MessageEvent<Request>) => void) | null; postMessage(message: unknown): void };

scope.onmessage = (event) => {
  const { id, buffer, maxPx, mime } = event.data;
  render(new Uint8Array(buffer), mime ?? "application/pdf", maxPx).then(
    (url) => scope.postMessage({ id, ok: true, url }),
    (error: unknown) => scope.postMessage({ id, ok: false, error: error instanceof Error ? error.message : String(error) }),
  );
};
