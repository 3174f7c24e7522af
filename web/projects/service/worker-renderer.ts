// Thumbnail renders in one shared module worker: requests carry an id and the file's bytes
// (transferred: the caller's own buffer when it handed it over, else a copy); the worker is stopped 30 s after its last answer, and a worker that errs or
// answers garbage is dropped with every request it held.
import type { ThumbnailRenderer } from "./thumbnails";

export const WORKER_IDLE_MS = 30_000;
export const WORKER_TERMINATED = "thumbnail worker terminated";

interface Reply {
  id: number;
  ok: boolean;
  url?: string | null;
  error?: string;
}

interface Pending {
  resolve: (url: string | null) => void;
  reject: (error: Error) => void;
}

function isReply(data: unknown): data is Reply {
  return typeof data === "object" && data !== null && typeof (data as Reply).id === "number" && typeof (data as Reply).ok === "boolean";
}

export function createWorkerRenderer(startWorker: () => Worker, idleMs = WORKER_IDLE_MS): ThumbnailRenderer {
  let worker: Worker | null = null;
  let nextId = 0;
  let idleTimer: ReturnType<typeof setTimeout> | null = null;
  const pending = new Map<number, Pending>();

  const stopIdleTimer = () => {
    if (idleTimer !== null) clearTimeout(idleTimer);
    idleTimer = null;
  };

  const terminate = () => {
    stopIdleTimer();
    worker?.terminate();
    worker = null;
    const failed = [...pending.values()];
    pending.clear();
    for (const request of failed) request.reject(new Error(WORKER_TERMINATED));
  };

  const answer = (event: MessageEvent) => {
    if (!isReply(event.data)) return terminate();
    const request = pending.get(event.data.id);
    if (!request) return;
    pending.delete(event.data.id);
    if (event.data.ok) request.resolve(event.data.url ?? null);
    else request.reject(new Error(event.data.error ?? "thumbnail render failed"));
    if (pending.size === 0) idleTimer = setTimeout(terminate, idleMs);
  };

  const running = (): Worker => {
    if (worker) return worker;
    const started = startWorker();
    started.onmessage = answer;
    started.onerror = terminate;
    started.onmessageerror = terminate;
    worker = started;
    return started;
  };

  return (bytes, mime, maxPx, handOver = false) =>
    new Promise<string | null>((resolve, reject) => {
      stopIdleTimer();
      const id = nextId++;
      pending.set(id, { resolve, reject });
      const whole = bytes.byteOffset === 0 && bytes.byteLength === bytes.buffer.byteLength && bytes.buffer instanceof ArrayBuffer;
      const buffer = handOver && whole ? (bytes.buffer as ArrayBuffer) : bytes.slice().buffer;
      running().postMessage({ id, buffer, maxPx, mime }, [buffer]);
    });
}
