import { afterEach, describe, expect, it, vi } from "vitest";
import { createBackendClient, requireClient, supabase, supabaseConfigured } from "./client";
import { createSessionStorageAdapter } from "./session-storage";

afterEach(() => vi.unstubAllGlobals());

describe("backend client", () => {
  it("is absent in a build without a publishable key", () => {
    expect(supabaseConfigured).toBe(false);
    expect(supabase).toBeNull();
    expect(() => requireClient()).toThrow("Supabase not configured");
  });

  it("does not retry a failed table read on its own", async () => {
    const fetchMock = vi.fn(async (_url: RequestInfo | URL, _init?: RequestInit) => new Response("{}", { status: 503 }));
    vi.stubGlobal("fetch", fetchMock);
    const client = createBackendClient("http://127.0.0.1:9", "k".repeat(46), createSessionStorageAdapter());
    const { error } = await client.from("projects").select("id");
    expect(error).not.toBeNull();
    const restCalls = fetchMock.mock.calls.filter(([url]) => String(url).includes("/rest/v1/"));
    expect(restCalls).toHaveLength(1);
  });
});
