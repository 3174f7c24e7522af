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

  it("reads at once with an expired session when the backend cannot be reached, and leaves the session for the refresh", async () => {
    vi.useFakeTimers();
    try {
      const fetchMock = vi.fn(async () => {
        throw new TypeError("Failed to fetch");
      });
      vi.stubGlobal("fetch", fetchMock);
      const stored = new Map<string, string>();
      const store = { getItem: (k: string) => stored.get(k) ?? null, setItem: (k: string, v: string) => void stored.set(k, v), removeItem: (k: string) => void stored.delete(k), key: () => null, length: 0, clear: () => stored.clear() };
      const session = {
        access_token: "expired", refresh_token: "refresh", token_type: "bearer", expires_in: 3600,
        expires_at: Math.floor(Date.now() / 1000) - 600, user: { id: "u1", email: "site@example.com", aud: "authenticated", app_metadata: {}, user_metadata: {}, created_at: "" },
      };
      stored.set("sb-127-auth-token", JSON.stringify(session));
      const client = createBackendClient("http://127.0.0.1:9", "k".repeat(46), createSessionStorageAdapter({ local: store, session: null }));
      let read: { error: unknown } | undefined;
      void client.from("projects").select("id").then((answer) => (read = answer));
      // The refresh alone would retry for about 30 s before the read was even sent.
      await vi.advanceTimersByTimeAsync(2_000);
      expect(read?.error).toBeTruthy();
      const { data } = await client.auth.getSession();
      expect(data.session?.user.id).toBe("u1");
      // Nothing was given up: the session stays stored for the refresh once the backend answers.
      expect(JSON.parse(stored.get("sb-127-auth-token")!).refresh_token).toBe("refresh");
    } finally {
      vi.useRealTimers();
    }
  });
});
