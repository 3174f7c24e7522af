// Sign-up, sign-in and session handling of the web client's auth service against the real
// server, through the official client library.
import type { SupabaseClient } from "@supabase/supabase-js";
import { afterAll, beforeAll, describe, expect, it } from "vitest";
import { createAuthService } from "../../web/core/identity/auth-service";
import { startServer, type TestServer } from "./harness";

let server: TestServer;
let confirming: TestServer;

beforeAll(async () => {
  [server, confirming] = await Promise.all([startServer(), startServer({ env: { NORVANE_AUTO_CONFIRM: "false" } })]);
});
afterAll(async () => {
  await Promise.all([server?.stop(), confirming?.stop()]);
});

function serviceOn(client: SupabaseClient, on: TestServer = server) {
  return createAuthService({ client, redirectOrigin: () => on.webOrigin, sessionStores: () => [] });
}

let counter = 0;
const freshEmail = () => `user${Date.now()}-${++counter}@example.com`;
const consent = { terms: true, privacy: true, marketing: false, at: new Date().toISOString(), policyVersion: "2026-06-08" };

async function signedIn(email: string, password: string): Promise<SupabaseClient> {
  const client = server.client();
  const { error } = await client.auth.signInWithPassword({ email, password });
  expect(error).toBeNull();
  return client;
}

describe("sign-up", () => {
  it("signs a new user in at once when no confirmation is needed, with the consent record", async () => {
    const client = server.client();
    const email = freshEmail();
    const result = await serviceOn(client).authSignUp(email, "pass-word-1", "Kim Minji", consent);
    expect(result).toMatchObject({ error: null, needsConfirmation: false, user: { name: "Kim Minji", email } });
    const { data } = await client.auth.getUser();
    expect(data.user?.user_metadata).toMatchObject({ name: "Kim Minji", agreed_terms: true, agreed_privacy: true, agreed_marketing: false, policy_version: "2026-06-08" });
  });

  it("reports a user without a session when the address must be confirmed first", async () => {
    const client = confirming.client();
    const email = freshEmail();
    const service = serviceOn(client, confirming);
    const result = await service.authSignUp(email, "pass-word-1", "Lee", consent);
    expect(result).toMatchObject({ error: null, needsConfirmation: true, user: { email } });
    expect((await client.auth.getSession()).data.session).toBeNull();
    expect((await service.authSignIn(email, "pass-word-1")).error).not.toBeNull();
  });

  it("refuses a second account for the same address", async () => {
    const email = freshEmail();
    await serviceOn(server.client()).authSignUp(email, "pass-word-1", "A");
    const again = await serviceOn(server.client()).authSignUp(email.toUpperCase(), "pass-word-2", "B");
    expect(again.user).toBeNull();
    expect(again.error).toBeTruthy();
  });
});

describe("sessions", () => {
  const email = freshEmail();
  const password = "first-pass-1";

  beforeAll(async () => {
    await serviceOn(server.client()).authSignUp(email, password, "Park");
  });

  it("signs in, names the user and refuses a wrong password with the backend's message", async () => {
    const service = serviceOn(server.client());
    expect(await service.authSignIn(email, "wrong-pass")).toMatchObject({ user: null, error: expect.any(String) });
    expect(await service.authSignIn(email, password)).toMatchObject({ error: null, user: { name: "Park", email } });
    expect(await service.authCurrentUser()).toMatchObject({ email });
  });

  it("refreshes the session with its refresh token", async () => {
    const client = await signedIn(email, password);
    const before = (await client.auth.getSession()).data.session!;
    const { data, error } = await client.auth.refreshSession();
    expect(error).toBeNull();
    expect(data.session?.refresh_token).not.toBe(before.refresh_token);
    expect(data.session?.user.id).toBe(before.user.id);
  });

  it("signs out everywhere, and locally only this session", async () => {
    const [a, b] = [await signedIn(email, password), await signedIn(email, password)];
    await serviceOn(a).authSignOut();
    expect((await a.auth.getSession()).data.session).toBeNull();
    expect((await b.auth.refreshSession()).error).not.toBeNull();

    const [c, d] = [await signedIn(email, password), await signedIn(email, password)];
    expect((await c.auth.signOut({ scope: "local" })).error).toBeNull();
    expect((await c.auth.getSession()).data.session).toBeNull();
    expect((await d.auth.refreshSession()).error).toBeNull();
  });

  it("updates the name and merges a metadata patch over the stored metadata", async () => {
    const service = serviceOn(await signedIn(email, password));
    expect(await service.authUpdateName("Park Jiwoo")).toMatchObject({ error: null, user: { name: "Park Jiwoo" } });
    const { metadata, error } = await service.authUpdateMetadata({ phone: "010-0000-0000" });
    expect(error).toBeNull();
    expect(metadata).toMatchObject({ name: "Park Jiwoo", phone: "010-0000-0000" });
    expect(await service.authUserMetadata()).toMatchObject({ phone: "010-0000-0000" });
  });

  it("changes the password: the new one signs in, the old one no longer does", async () => {
    const other = freshEmail();
    await serviceOn(server.client()).authSignUp(other, "old-pass-1", "Choi");
    const service = serviceOn(await signedIn(other, "old-pass-1"));
    expect(await service.authUpdatePassword("new-pass-2")).toEqual({ error: null });
    expect((await serviceOn(server.client()).authSignIn(other, "old-pass-1")).error).not.toBeNull();
    expect((await serviceOn(server.client()).authSignIn(other, "new-pass-2")).error).toBeNull();
  });
});
