// Reads keyed by many ids: the ids go in chunks so that no request line outgrows the
// server's header limit, and each chunk is read page by page.
import { readAllPages } from "../../core/backend/pages";

/** About 7.5 KB of ids per request line. */
export const ID_CHUNK = 200;

export function chunked<T>(items: readonly T[], size = ID_CHUNK): T[][] {
  const out: T[][] = [];
  for (let at = 0; at < items.length; at += size) out.push(items.slice(at, at + size));
  return out;
}

type Page<T> = (ids: string[], from: number, to: number) => PromiseLike<{ data: T[] | null; error: { message: string } | null }>;

export async function readByIds<T>(ids: readonly string[], page: Page<T>): Promise<T[]> {
  const parts = await Promise.all(chunked(ids).map((chunk) => readAllPages<T>((from, to) => page(chunk, from, to))));
  return parts.flat();
}
