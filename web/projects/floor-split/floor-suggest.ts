// The AI proxy's floor suggestion for the pages of a split PDF.
import type { AiPageAnswer } from "./split-model";

export type FloorSuggestFailure = { kind: "network" } | { kind: "answer"; status: number; error: string | null };

export class FloorSuggestError extends Error {
  constructor(readonly failure: FloorSuggestFailure) {
    super(failure.kind === "network" ? "floor-suggest unreachable" : `floor-suggest ${failure.status}`);
  }
}

export interface FloorSuggestRequest {
  origin: string;
  token: string | null;
  projectId: string;
  /** Image data URLs, one per page in page order. */
  images: readonly string[];
  fetch?: typeof globalThis.fetch;
}

function errorText(body: string): string | null {
  try {
    const error = (JSON.parse(body) as { error?: unknown }).error;
    return typeof error === "string" && error.trim() !== "" ? error : null;
  } catch {
    return null;
  }
}

export async function requestFloorSuggestions({ origin, token, projectId, images, fetch: send = globalThis.fetch }: FloorSuggestRequest): Promise<AiPageAnswer[]> {
  const headers: Record<string, string> = { "Content-Type": "application/json" };
  if (token) headers.Authorization = `Bearer ${token}`;
  const pages = images.map((url, index) => ({ index, imageBase64: url.slice(url.indexOf(",") + 1) }));
  let response: Response;
  try {
    response = await send(`${origin}/api/ax/floor-suggest`, { method: "POST", headers, body: JSON.stringify({ projectId, pages }) });
  } catch {
    throw new FloorSuggestError({ kind: "network" });
  }
  const body = await response.text();
  if (!response.ok) throw new FloorSuggestError({ kind: "answer", status: response.status, error: errorText(body) });
  try {
    const answer = JSON.parse(body) as { pages?: unknown };
    return Array.isArray(answer.pages) ? (answer.pages as AiPageAnswer[]) : [];
  } catch {
    throw new FloorSuggestError({ kind: "answer", status: response.status, error: null });
  }
}
