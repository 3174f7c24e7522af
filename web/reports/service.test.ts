// @vitest-environment node
// A report image whose record cannot be written is removed again, so no object is left unreachable.
import type { SupabaseClient } from "@supabase/supabase-js";
import { afterEach, describe, expect, it, vi } from "vitest";
import { saveReportImageEdit } from "./service";

function client(removeFails: boolean) {
  const removed: string[][] = [];
  const bucket = {
    upload: async () => ({ data: {}, error: null }),
    remove: async (paths: string[]) => (removed.push(paths), removeFails ? { data: null, error: { message: "denied" } } : { data: [], error: null }),
  };
  // The report cannot be read back: its record is refused.
  const query = { select: () => query, eq: () => query, maybeSingle: async () => ({ data: null, error: null }) };
  return { removed, client: { storage: { from: () => bucket }, from: () => query } as unknown as SupabaseClient };
}

afterEach(() => vi.restoreAllMocks());

describe("saveReportImageEdit", () => {
  it.each([false, true])("removes the stored image when its record fails (removal failing: %s) and raises the error", async (removeFails) => {
    const warn = vi.spyOn(console, "warn").mockImplementation(() => {});
    const { client: c, removed } = client(removeFails);
    await expect(saveReportImageEdit(c, "p", "r", "part", "0:1:2", new Blob([new Uint8Array([1])]), 1, 1, "jpeg")).rejects.toMatchObject({ code: "templateReportSaveDenied" });
    expect(removed).toEqual([[expect.stringMatching(/^p\/rptimg_r__0_1_2__[0-9a-f-]{36}\.jpg$/)]]);
    if (removeFails) expect(warn).toHaveBeenCalledWith("[reportsApi] saveReportImageEdit rollback failed", removed[0]![0]);
    else expect(warn).not.toHaveBeenCalled();
  });
});
