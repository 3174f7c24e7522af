import { describe, expect, it, vi } from "vitest";
import { readAllPages } from "./pages";

describe("readAllPages", () => {
  it("keeps asking until a short page, with inclusive ranges", async () => {
    const rows = Array.from({ length: 7 }, (_, i) => i);
    const page = vi.fn(async (from: number, to: number) => ({ data: rows.slice(from, to + 1), error: null }));
    expect(await readAllPages(page, 3)).toEqual(rows);
    expect(page.mock.calls).toEqual([[0, 2], [3, 5], [6, 8]]);
  });

  it("asks once more after an exactly full last page", async () => {
    const page = vi.fn(async (from: number) => ({ data: from === 0 ? [1, 2] : [], error: null }));
    expect(await readAllPages(page, 2)).toEqual([1, 2]);
    expect(page).toHaveBeenCalledTimes(2);
  });

  it("raises the backend's message", async () => {
    await expect(readAllPages(async () => ({ data: null, error: { message: "denied" } }))).rejects.toThrow("denied");
  });
});
