import type { SupabaseClient } from "@supabase/supabase-js";
import { describe, expect, it, vi } from "vitest";
import { submitFeedback } from "./submit-feedback";

function clientAnswering(answer: { data?: unknown; error?: { message: string } | null } | Error) {
  const rpc = vi.fn(async () => {
    if (answer instanceof Error) throw answer;
    return { data: answer.data ?? null, error: answer.error ?? null };
  });
  return { rpc, client: { rpc } as unknown as SupabaseClient };
}

describe("submitFeedback", () => {
  it("calls submit_voc with the four parameters and returns the id", async () => {
    const { rpc, client } = clientAnswering({ data: "7b0c…" });
    expect(await submitFeedback("bug", "느림", "", undefined, client)).toEqual({ id: "7b0c…", error: null });
    expect(rpc).toHaveBeenCalledWith("submit_voc", { p_type: "bug", p_title: "느림", p_body: "", p_project_id: null });
  });

  it.each([
    ["no backend", null, { id: null, error: "Supabase 미설정" }],
    ["a backend error", clientAnswering({ error: { message: "title must be 1-200 characters" } }).client, { id: null, error: "title must be 1-200 characters" }],
    ["a result that is not text", clientAnswering({ data: 42 }).client, { id: null, error: null }],
    ["a failed request", clientAnswering(new Error("Failed to fetch")).client, { id: null, error: "Failed to fetch" }],
  ])("%s", async (_name, client, result) => {
    expect(await submitFeedback("other", "x", "", "p", client)).toEqual(result);
  });
});
