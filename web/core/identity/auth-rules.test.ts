import { createClient, type SupabaseClient } from "@supabase/supabase-js";
import { beforeEach, describe, expect, it, vi } from "vitest";
import { createAuthService, oauthErrorMessage, OAUTH_NOT_READY } from "./auth-service";
import { isRecoveryFragment } from "./recovery";
import { authRedirectOrigin } from "./redirect-origin";
import { toSessionUser } from "./session-user";

describe("toSessionUser", () => {
  it.each([
    ["name first", { name: "Kim", full_name: "Kim Full" }, "k@x.kr", "Kim"],
    ["full_name when name is blank", { name: "  ", full_name: "Lee Full" }, "l@x.kr", "Lee Full"],
    ["local part of the e-mail", {}, "park.j@x.kr", "park.j"],
    ["fallback without e-mail", {}, undefined, "사용자"],
  ])("names by %s", (_case, meta, email, name) => {
    expect(toSessionUser({ id: "u1", email, user_metadata: meta })).toEqual({ id: "u1", name, email: email ?? "" });
  });

  it("maps no user to null", () => {
    expect(toSessionUser(null)).toBeNull();
  });
});

describe("recovery fragment", () => {
  it.each([
    ["#access_token=abc&type=recovery", true],
    ["#type=recovery&access_token=abc", true],
    ["#x=1?type=recovery", true],
    ["#access_token=abc&type=recoveryX", false],
    ["#access_token=abc&subtype=recovery", false],
    ["", false],
  ])("%s → %s", (hash, expected) => {
    expect(isRecoveryFragment(hash)).toBe(expected);
  });
});

describe("OAuth errors", () => {
  it.each([
    ["Unsupported provider: provider is not enabled", OAUTH_NOT_READY],
    ["PROVIDER IS NOT configured", OAUTH_NOT_READY],
    ["network down", "network down"],
  ])("%s", (message, shown) => {
    expect(oauthErrorMessage(message)).toBe(shown);
  });
});

describe("auth redirects", () => {
  it("send the desktop shell's users back to the product web origin", () => {
    expect(authRedirectOrigin("desktop", "norvane://localhost", "https://app.example")).toBe("https://app.example");
    expect(authRedirectOrigin("web", "https://tab.example", "https://app.example")).toBe("https://tab.example");
  });
});

function fakeClient(auth: Record<string, unknown>, invoke = vi.fn(async () => ({ data: null, error: null }))) {
  return { auth, functions: { invoke } } as unknown as SupabaseClient;
}

const service = (client: SupabaseClient | null) =>
  createAuthService({ client, redirectOrigin: () => "https://app.example", sessionStores: () => [localStorage] });

describe("sign-out", () => {
  beforeEach(() => localStorage.clear());

  it("falls back to the local scope, then to removing the stored session", async () => {
    localStorage.setItem("sb-a-auth-token", "1");
    localStorage.setItem("sb-b-auth-token-code-verifier", "2");
    localStorage.setItem("norvane.shell.v1", "{}");
    const signOut = vi.fn().mockResolvedValueOnce({ error: new Error("offline" ) }).mockRejectedValueOnce(new Error("offline"));
    await service(fakeClient({ signOut })).authSignOut();
    expect(signOut.mock.calls).toEqual([[], [{ scope: "local" }]]);
    expect(Object.keys(localStorage)).toEqual(["norvane.shell.v1"]);
  });

  it("stops at the first scope that succeeds", async () => {
    localStorage.setItem("sb-a-auth-token", "1");
    const signOut = vi.fn().mockResolvedValueOnce({ error: new Error("offline") }).mockResolvedValueOnce({ error: null });
    await service(fakeClient({ signOut })).authSignOut();
    expect(signOut).toHaveBeenCalledTimes(2);
    expect(localStorage.getItem("sb-a-auth-token")).toBe("1");
  });
});

describe("sign-up", () => {
  const user = { id: "u1", email: "a@x.kr", user_metadata: { name: "A" } };

  it("reports a user who must confirm the e-mail first, and sends no welcome mail", async () => {
    const invoke = vi.fn(async () => ({ data: null, error: null }));
    const signUp = vi.fn(async () => ({ data: { user, session: null }, error: null }));
    const result = await service(fakeClient({ signUp }, invoke)).authSignUp("a@x.kr", "pw123456", "A");
    expect(result).toEqual({ user: { id: "u1", name: "A", email: "a@x.kr" }, error: null, needsConfirmation: true });
    expect(invoke).not.toHaveBeenCalled();
  });

  it("sends the welcome mail with the new session's token and writes the consent record", async () => {
    const invoke = vi.fn(async () => ({ data: null, error: null }));
    const signUp = vi.fn(async () => ({ data: { user, session: { access_token: "tok" } }, error: null }));
    const consent = { terms: true, privacy: true, marketing: false, at: "2026-01-01T00:00:00.000Z", policyVersion: "2026-06-08" };
    const result = await service(fakeClient({ signUp }, invoke)).authSignUp("a@x.kr", "pw123456", "A", consent);
    expect(result.needsConfirmation).toBe(false);
    expect(invoke).toHaveBeenCalledWith("send-welcome-email", { headers: { Authorization: "Bearer tok" } });
    expect(signUp).toHaveBeenCalledWith({
      email: "a@x.kr",
      password: "pw123456",
      options: {
        data: {
          name: "A",
          agreed_terms: true,
          agreed_privacy: true,
          agreed_marketing: false,
          consent_at: "2026-01-01T00:00:00.000Z",
          policy_version: "2026-06-08",
        },
      },
    });
  });
});

describe("without a backend", () => {
  it("answers every call without failing", async () => {
    const s = service(null);
    expect(await s.authSignIn("a", "b")).toEqual({ user: null, error: "Supabase 미설정" });
    expect(await s.authUpdateMetadata({ a: 1 })).toEqual({ metadata: null, error: "Supabase 미설정" });
    expect(await s.authUserMetadata()).toEqual({});
    expect(await s.authCurrentUser()).toBeNull();
    await expect(s.authSignOut()).resolves.toBeUndefined();
    expect(s.onAuthChange(() => undefined)).toBeTypeOf("function");
  });
});

describe("the stored session's user after its access token expired", () => {
  const user = { id: "u1", aud: "authenticated", email: "k@x.kr", user_metadata: { name: "Kim" }, app_metadata: {}, created_at: "2026-01-01T00:00:00Z" };
  const expired = { access_token: "old", refresh_token: "r1", token_type: "bearer", expires_in: 3600, expires_at: Math.floor(Date.now() / 1000) - 60, user };
  const json = (status: number, body: unknown) => async () => new Response(JSON.stringify(body), { status, headers: { "content-type": "application/json" } });

  it.each<[string, () => Promise<Response>, ReturnType<typeof toSessionUser> | undefined]>([
    ["unknown while the refresh cannot reach the server", async () => Promise.reject(new TypeError("Failed to fetch")), undefined],
    ["none once the server refuses the refresh token", json(400, { error: "invalid_grant", error_description: "Invalid Refresh Token" }), null],
    ["the user after a refresh", json(200, { ...expired, access_token: "new", expires_at: Math.floor(Date.now() / 1000) + 3600 }), toSessionUser(user)],
  ])("is %s", async (_case, answer, expected) => {
    const stored = new Map([["session", JSON.stringify(expired)]]);
    const storage = { getItem: (k: string) => stored.get(k) ?? null, setItem: (k: string, v: string) => void stored.set(k, v), removeItem: (k: string) => void stored.delete(k) };
    const client = createClient("http://backend.test", "key", {
      auth: { storage, storageKey: "session", autoRefreshToken: false, detectSessionInUrl: false },
      global: { fetch: answer },
    });
    const s = createAuthService({ client, redirectOrigin: () => "http://app.test", sessionStores: () => [] });
    // The client backs off between refresh attempts; the clock is ours.
    vi.useFakeTimers();
    try {
      const answered = s.authCurrentUser();
      await vi.advanceTimersByTimeAsync(120_000);
      expect(await answered).toEqual(expected);
    } finally {
      vi.useRealTimers();
    }
  });
});
