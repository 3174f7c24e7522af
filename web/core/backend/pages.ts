// The server answers at most 1000 rows per request; lists that can grow past that are
// read page by page so that nothing is cut off silently.
export const PAGE_SIZE = 1000;

interface PageAnswer<T> {
  data: T[] | null;
  error: { message: string } | null;
}

/** Calls `page(from, to)` (inclusive row range, ordered) until a short page comes back. */
export async function readAllPages<T>(page: (from: number, to: number) => PromiseLike<PageAnswer<T>>, size = PAGE_SIZE): Promise<T[]> {
  const rows: T[] = [];
  for (let from = 0; ; from += size) {
    const { data, error } = await page(from, from + size - 1);
    if (error) throw new Error(error.message);
    const batch = data ?? [];
    rows.push(...batch);
    if (batch.length < size) return rows;
  }
}
