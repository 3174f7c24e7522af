// Ships error entries of the session log to the backend's "error-ingest" function in
// small batches, bounded per page load.
import { BUNDLE_PATTERN, scriptHash } from "./build-info";
import { onPageHidden } from "./install";
import { diagEntries, subscribeDiagnostics, type DiagEntry } from "./log";
import { redactText } from "./redact";

export interface IngestClient {
  functions: { invoke(name: string, options: { body: Record<string, unknown> }): Promise<unknown> };
}

export interface IngestEvent {
  message: string;
  stack?: string;
  url: string;
  route: string;
  level: "error";
}

export const BATCH_SIZE = 10;
export const FLUSH_DELAY_MS = 4000;
const MAX_QUEUED = 30;
const MAX_SENT = 60;
const MAX_FINGERPRINTS = 60;
const IGNORED = [
  "Invalid Refresh Token",
  "Refresh Token Not Found",
  "refresh_token_not_found",
  "Token has expired or is not yet valid",
];

function sessionId(): string {
  try {
    if (typeof crypto?.randomUUID === "function") return crypto.randomUUID();
  } catch {
    // Fall through to the plain form.
  }
  return Math.random().toString(36).slice(2) + Date.now().toString(36);
}

function stackOf(entry: DiagEntry): string | undefined {
  const data = entry.data as { stack?: unknown } | undefined;
  return data && typeof data === "object" && typeof data.stack === "string" ? data.stack : undefined;
}

export interface ErrorIngest {
  flush(final?: boolean): void;
  stop(): void;
}

export function createErrorIngest(client: IngestClient, win: Window = window): ErrorIngest {
  const session = sessionId();
  const bundleHash = scriptHash(win.document, BUNDLE_PATTERN) ?? "dev";
  const queue: IngestEvent[] = [];
  const fingerprints = new Set<string>();
  let sent = 0;
  let timer: ReturnType<typeof setTimeout> | undefined;

  const flush = (final = false) => {
    if (timer !== undefined) clearTimeout(timer);
    timer = undefined;
    if (queue.length === 0 || sent >= MAX_SENT) {
      queue.length = 0;
      return;
    }
    const events = queue.splice(0, BATCH_SIZE);
    sent += events.length;
    client.functions
      .invoke("error-ingest", { body: { events, session_id: session, bundle_hash: bundleHash } })
      .catch(() => {});
    if (queue.length > 0 && !final) timer = setTimeout(() => flush(), FLUSH_DELAY_MS);
  };

  const take = (entry: DiagEntry) => {
    if (entry.level !== "error") return;
    if (IGNORED.some((text) => entry.msg.includes(text))) return;
    if (queue.length >= MAX_QUEUED || fingerprints.size >= MAX_FINGERPRINTS) return;
    const message = entry.msg.slice(0, 1000);
    const stack = stackOf(entry)?.slice(0, 4000);
    const fingerprint = `${message}|${(stack ?? "").split("\n")[0]}`;
    if (fingerprints.has(fingerprint)) return;
    fingerprints.add(fingerprint);
    const location = win.location;
    queue.push({
      message,
      ...(stack ? { stack } : {}),
      url: redactText(location.href).slice(0, 1000),
      route: redactText(location.pathname + location.search).slice(0, 300),
      level: "error",
    });
    if (queue.length >= BATCH_SIZE) flush();
    else timer ??= setTimeout(() => flush(), FLUSH_DELAY_MS);
  };

  diagEntries().forEach(take);
  const unsubscribe = subscribeDiagnostics(take);
  onPageHidden(win, () => flush(true));
  return {
    flush,
    stop: () => {
      unsubscribe();
      if (timer !== undefined) clearTimeout(timer);
    },
  };
}

let started = false;

/** Once per page load, and only with a backend client. */
export function startErrorIngest(client: IngestClient | null): void {
  if (!client || started) return;
  started = true;
  createErrorIngest(client);
}
