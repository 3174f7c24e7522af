// POSTs to the AI proxy on the product's web origin. A call never hangs: it is aborted
// after PROXY_TIMEOUT_MS (or the caller's `timeoutMs`), and a caller's signal cancels it.
import type { AnalysisRequest, MeasurementRequest, QuestionRequest, ReviewRequest, TitleBlockRequest, TitleBlockSource } from "./types";

export const PROXY_TIMEOUT_MS = 60_000;

export type TokenSource = () => Promise<string | null | undefined> | string | null | undefined;

/** The proxy has no way to compute answers (OCR data not installed). */
export class AXNoCredentialError extends Error {
  readonly status = 503;
  constructor(message = "No Claude credential available") {
    super(message);
    this.name = "AXNoCredentialError";
  }
}

/** Any other failure: a status, no answer in time, or no connection (status 0). */
export class AxProxyError extends Error {
  constructor(
    message: string,
    readonly status: number,
    readonly body: string,
    /** From a 429's Retry-After, in seconds. */
    readonly retryAfterSeconds?: number,
    /** What the refusal says beyond its sentence (its Norvane-Refusal-Details header). */
    readonly details?: Record<string, unknown>,
  ) {
    super(message);
    this.name = "AxProxyError";
  }

  get timedOut(): boolean {
    return this.status === 0 && this.body === "timeout";
  }
}

export function isAbort(error: unknown): boolean {
  return error instanceof DOMException && error.name === "AbortError";
}

/** Seconds from a Retry-After header: a number of seconds or an HTTP date. */
export function parseRetryAfter(header: string | null, now = Date.now()): number | undefined {
  if (!header) return undefined;
  const text = header.trim();
  if (/^\d+$/.test(text)) return Number(text);
  const at = Date.parse(text);
  return Number.isFinite(at) ? Math.max(0, Math.ceil((at - now) / 1000)) : undefined;
}

export type FetchLike = (url: string, init: RequestInit) => Promise<Response>;

export interface ProxyOptions {
  /** The proxy base (the product's web origin); the endpoint paths are appended. */
  proxyUrl: string;
  getToken?: TokenSource;
  fetch?: FetchLike;
  /** How long a call waits for its answer; PROXY_TIMEOUT_MS unless given. */
  timeoutMs?: number;
}

type Endpoint = "measure" | "analyze" | "qa" | "review";
// Only these two report a missing credential as such; 503 elsewhere is a plain failure.
const CREDENTIAL_ENDPOINTS: ReadonlySet<Endpoint> = new Set(["measure", "analyze"]);

export async function postToProxy(options: ProxyOptions, endpoint: Endpoint, body: unknown, signal?: AbortSignal): Promise<unknown> {
  signal?.throwIfAborted();
  const headers: Record<string, string> = { "Content-Type": "application/json" };
  const token = await options.getToken?.();
  if (token) headers.Authorization = `Bearer ${token}`;
  const timeout = new AbortController();
  const waitMs = options.timeoutMs ?? PROXY_TIMEOUT_MS;
  const timer = setTimeout(() => timeout.abort(), waitMs);
  const onAbort = () => timeout.abort(signal!.reason);
  signal?.addEventListener("abort", onAbort, { once: true });
  const path = `/api/ax/${endpoint}`;
  const send: FetchLike = options.fetch ?? ((url, init) => globalThis.fetch(url, init));
  try {
    const response = await send(`${options.proxyUrl.replace(/\/+$/, "")}${path}`, {
      method: "POST",
      headers,
      body: JSON.stringify(body),
      signal: timeout.signal,
    });
    if (response.ok) {
      const text = await response.text();
      try {
        return JSON.parse(text) as unknown;
      } catch {
        throw new AxProxyError(`AI proxy error ${response.status}: not JSON`, response.status, text);
      }
    }
    const text = await response.text();
    if (response.status === 503 && CREDENTIAL_ENDPOINTS.has(endpoint)) throw new AXNoCredentialError(text || undefined);
    const retryAfter = response.status === 429 ? parseRetryAfter(response.headers.get("Retry-After")) : undefined;
    throw new AxProxyError(`AI proxy error ${response.status}: ${text}`, response.status, text, retryAfter, refusalDetails(response));
  } catch (error) {
    if (signal?.aborted) throw signal.reason instanceof DOMException ? signal.reason : new DOMException("Aborted", "AbortError");
    if (timeout.signal.aborted) throw new AxProxyError(`AI proxy error: no answer within ${waitMs / 1000} s`, 0, "timeout");
    if (error instanceof AXNoCredentialError || error instanceof AxProxyError) throw error;
    throw new AxProxyError(`AI proxy error: ${error instanceof Error ? error.message : String(error)}`, 0, "unreachable");
  } finally {
    clearTimeout(timer);
    signal?.removeEventListener("abort", onAbort);
  }
}

function refusalDetails(response: Response): Record<string, unknown> | undefined {
  try {
    const details: unknown = JSON.parse(response.headers.get("Norvane-Refusal-Details") ?? "null");
    return details && typeof details === "object" ? (details as Record<string, unknown>) : undefined;
  } catch {
    return undefined;
  }
}

function titleBlockRequestOf(value: unknown): TitleBlockRequest | undefined {
  const wanted = (value as { titleBlockRequest?: TitleBlockRequest } | null | undefined)?.titleBlockRequest;
  const r = wanted?.region;
  return r && [r.x, r.y, r.width, r.height, wanted.dpi].every((n) => typeof n === "number" && Number.isFinite(n)) ? wanted : undefined;
}

/** Sends the request; where the proxy answers or refuses asking for the title block at print
 *  resolution, renders it and sends once more with it. Without a renderer, or when rendering
 *  fails, the first answer stands: older proxies never ask. */
export async function postWithTitleBlock<R extends TitleBlockSource>(options: ProxyOptions, endpoint: Endpoint, request: R, signal?: AbortSignal): Promise<unknown> {
  const { renderTitleBlock, ...body } = request;
  let first: { answer: unknown } | { error: unknown };
  try {
    first = { answer: await postToProxy(options, endpoint, body, signal) };
  } catch (error) {
    first = { error };
  }
  const wanted = titleBlockRequestOf("answer" in first ? first.answer : first.error instanceof AxProxyError ? first.error.details : undefined);
  const image = wanted && renderTitleBlock ? await renderTitleBlock(wanted).catch(() => null) : null;
  if (wanted && image) return postToProxy(options, endpoint, { ...body, titleBlockImageBase64: image, titleBlockRegion: wanted.region }, signal);
  if ("error" in first) throw first.error;
  return first.answer;
}

export interface AxMeasureAdapter {
  requestMeasurement(request: MeasurementRequest, signal?: AbortSignal): Promise<unknown>;
  requestAnalysis(request: AnalysisRequest, signal?: AbortSignal): Promise<unknown>;
}

export interface AxQaAdapter {
  askQuestion(request: QuestionRequest, signal?: AbortSignal): Promise<unknown>;
}

export interface AxReviewAdapter {
  reviewDrawing(request: ReviewRequest, signal?: AbortSignal): Promise<unknown>;
}

export function createMeasureAdapter(options: ProxyOptions): AxMeasureAdapter {
  return {
    requestMeasurement: (request, signal) => postWithTitleBlock(options, "measure", request, signal),
    requestAnalysis: (request, signal) => postWithTitleBlock(options, "analyze", request, signal),
  };
}

export function createQaAdapter(options: ProxyOptions): AxQaAdapter {
  return { askQuestion: (request, signal) => postWithTitleBlock(options, "qa", request, signal) };
}

export function createReviewAdapter(options: ProxyOptions): AxReviewAdapter {
  return { reviewDrawing: (request, signal) => postWithTitleBlock(options, "review", request, signal) };
}
