// How the service talks to the backend: every request has a time limit, so a hung request
// cannot hold a sheet's save lock for every tab; long id lists are sent in pieces that keep the
// request line short, and large row writes in pieces that each stay well inside the database's
// statement time limit (every written row runs its triggers and checks).
import { MARKUP_REQUEST_TIMED_OUT } from "./errors";

export const DEFAULT_REQUEST_TIMEOUT_MS = 60_000;
export const ID_CHUNK = 150;
export const ROW_CHUNK = 500;

interface Answer<T> {
  data: T | null;
  error: { message: string } | null;
  count?: number | null;
}

export interface Abortable<T> extends PromiseLike<Answer<T>> {
  abortSignal(signal: AbortSignal): PromiseLike<Answer<T>>;
}

/** Runs the request with a time limit; a backend error becomes an error with its message. */
export async function send<T>(request: Abortable<T>, timeoutMs: number): Promise<Answer<T>> {
  const controller = new AbortController();
  const timer = setTimeout(() => controller.abort(), timeoutMs);
  try {
    const answer = await request.abortSignal(controller.signal);
    if (controller.signal.aborted) throw new Error(MARKUP_REQUEST_TIMED_OUT);
    if (answer.error) throw new Error(answer.error.message);
    return answer;
  } catch (error) {
    if (controller.signal.aborted) throw new Error(MARKUP_REQUEST_TIMED_OUT);
    throw error;
  } finally {
    clearTimeout(timer);
  }
}

export function chunks<T>(items: readonly T[], size = ID_CHUNK): T[][] {
  const out: T[][] = [];
  for (let i = 0; i < items.length; i += size) out.push(items.slice(i, i + size));
  return out;
}

/** A procedure's numeric answer, 0 when it is not a number. */
export function affectedCount(data: unknown): number {
  return typeof data === "number" && Number.isFinite(data) ? data : 0;
}
