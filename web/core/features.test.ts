import type { SupabaseClient } from "@supabase/supabase-js";
import { describe, expect, it } from "vitest";
import { projectHasFeature } from "./features";

const answering = (rpc: () => Promise<unknown>) => ({ rpc }) as unknown as SupabaseClient;

describe("projectHasFeature", () => {
  it.each<[string, SupabaseClient | null]>([
    ["without a backend", null],
    ["on a backend error", answering(async () => ({ data: true, error: { message: "x" } }))],
    ["on an exception", answering(async () => Promise.reject(new Error("offline")))],
    ["on a non-boolean answer", answering(async () => ({ data: "true", error: null }))],
  ])("is false %s", async (_case, client) => {
    expect(await projectHasFeature("p1", "field_survey", client)).toBe(false);
  });

  it("is true only for an answer of true", async () => {
    expect(await projectHasFeature("p1", "field_survey", answering(async () => ({ data: true, error: null })))).toBe(true);
  });
});
