import { afterAll, beforeAll, describe, expect, it } from "vitest";
import { startServer, type TestServer } from "./harness";

let server: TestServer;
beforeAll(async () => {
  server = await startServer();
});
afterAll(async () => {
  await server?.stop();
});

function claimsOf(token: string): Record<string, unknown> {
  return JSON.parse(Buffer.from(token.split(".")[1]!, "base64url").toString());
}

let counter = 0;
async function signedUp(password = "correct horse 1") {
  const email = `user${++counter}-${Date.now()}@example.com`;
  const { data, error } = await server.client().auth.signUp({
    email,
    password,
    options: { data: { name: "김민준", agreed_terms: true } },
  });
  expect(error).toBeNull();
  return { email, password, session: data.session!, user: data.user! };
}

describe("password sign-up and sign-in", () => {
  it("signs up with metadata and answers a session whose token carries the user", async () => {
    const { email, session, user } = await signedUp();
    expect(user.user_metadata).toMatchObject({ name: "김민준", agreed_terms: true });
    const claims = claimsOf(session.access_token);
    expect(claims).toMatchObject({ sub: user.id, role: "authenticated", aud: "authenticated", email });
    expect(claims.user_metadata).toMatchObject({ name: "김민준" });
    expect(typeof claims.session_id).toBe("string");
    expect(session.expires_at).toBe(claims.exp);

    const signIn = await server.client().auth.signInWithPassword({ email: email.toUpperCase(), password: "correct horse 1" });
    expect(signIn.error).toBeNull();
    expect(signIn.data.user?.id).toBe(user.id);
  });

  it("refuses bad input with the messages the client shows", async () => {
    const { email } = await signedUp();
    const auth = server.client().auth;
    const cases = [
      [await auth.signInWithPassword({ email, password: "wrong password" }), "invalid_credentials"],
      [await auth.signInWithPassword({ email: "nobody@example.com", password: "whatever1" }), "invalid_credentials"],
      [await auth.signUp({ email, password: "another pw 1" }), "user_already_exists"],
      [await auth.signUp({ email: `short${Date.now()}@example.com`, password: "1234567" }), "weak_password"],
      [await auth.signUp({ email: "not-an-address", password: "long enough" }), "validation_failed"],
    ] as const;
    for (const [result, code] of cases) {
      expect(result.error?.code).toBe(code);
      expect(result.data.session).toBeNull();
    }
    expect(cases[0][0].error?.message).toBe("Invalid login credentials");
  });

  it("refuses a look-alike of an address, letters of another script mixed in, and keeps one written in a single script", async () => {
    const name = `admin${Date.now()}`;
    const auth = server.client().auth;
    expect((await auth.signUp({ email: `${name}@example.com`, password: "pass-word-1" })).error).toBeNull();
    const lookAlike = await auth.signUp({ email: `\u0430${name.slice(1)}@example.com`, password: "pass-word-1" });
    expect(lookAlike.error?.code).toBe("validation_failed");
    expect(lookAlike.error?.message).toMatch(/mixes letters of different scripts/);
    expect((await auth.signUp({ email: `현장${Date.now()}@example.com`, password: "pass-word-1" })).error).toBeNull();
  });
});

describe("refresh tokens", () => {
  it("rotates, and a used token coming back revokes the whole session", async () => {
    const { session } = await signedUp();
    const auth = server.client().auth;
    const first = (await auth.refreshSession({ refresh_token: session.refresh_token })).data.session!;
    expect(first.refresh_token).not.toBe(session.refresh_token);
    expect(claimsOf(first.access_token).session_id).toBe(claimsOf(session.access_token).session_id);
    const second = (await auth.refreshSession({ refresh_token: first.refresh_token })).data.session!;

    const reused = await auth.refreshSession({ refresh_token: session.refresh_token });
    expect(reused.error?.code).toBe("refresh_token_already_used");
    expect((await auth.refreshSession({ refresh_token: second.refresh_token })).error?.code).toBe("refresh_token_not_found");
    expect((await auth.getUser(second.access_token)).error).not.toBeNull();
  });

  it("answers a prompt retry of the same token (a lost answer) without ending the session", async () => {
    const { session } = await signedUp();
    const auth = server.client().auth;
    const lost = (await auth.refreshSession({ refresh_token: session.refresh_token })).data.session!;
    const retried = await auth.refreshSession({ refresh_token: session.refresh_token });
    expect(retried.error).toBeNull();
    expect(retried.data.session!.refresh_token).not.toBe(lost.refresh_token);
    expect((await auth.getUser(retried.data.session!.access_token)).error).toBeNull();
  });
});

describe("the signed-in user", () => {
  it("merges metadata, drops keys set to null and changes the password", async () => {
    const { email, session } = await signedUp();
    const client = server.client();
    await client.auth.setSession(session);
    const updated = await client.auth.updateUser({ data: { name: "이서연", agreed_terms: null, theme: "dark" } });
    expect(updated.error).toBeNull();
    expect(updated.data.user?.user_metadata).toEqual({ name: "이서연", theme: "dark" });

    expect((await client.auth.updateUser({ password: "short" })).error?.code).toBe("weak_password");
    expect((await client.auth.updateUser({ password: "a brand new secret" })).error).toBeNull();
    const auth = server.client().auth;
    expect((await auth.signInWithPassword({ email, password: "correct horse 1" })).error?.code).toBe("invalid_credentials");
    expect((await auth.signInWithPassword({ email, password: "a brand new secret" })).error).toBeNull();
  });

  it("signs out one session locally, or every session globally", async () => {
    const { email, password, session: first } = await signedUp();
    const second = (await server.client().auth.signInWithPassword({ email, password })).data.session!;
    const third = (await server.client().auth.signInWithPassword({ email, password })).data.session!;
    const probe = server.client().auth;

    const local = server.client();
    await local.auth.setSession(first);
    expect((await local.auth.signOut({ scope: "local" })).error).toBeNull();
    expect((await probe.getUser(first.access_token)).error).not.toBeNull();
    expect((await probe.getUser(second.access_token)).data.user?.email).toBe(email);

    const global = server.client();
    await global.auth.setSession(second);
    expect((await global.auth.signOut()).error).toBeNull();
    expect((await probe.getUser(third.access_token)).error).not.toBeNull();
    expect((await probe.refreshSession({ refresh_token: third.refresh_token })).error).not.toBeNull();
  });
});

describe("password recovery", () => {
  it("mails a single-use link that signs the user in for a new password", async () => {
    const { email } = await signedUp();
    const auth = server.client().auth;
    const redirectTo = `${server.webOrigin}/auth/reset`;
    expect((await auth.resetPasswordForEmail(email, { redirectTo })).error).toBeNull();
    // Unknown addresses get the same answer and no mail.
    expect((await auth.resetPasswordForEmail("nobody@example.com", { redirectTo })).error).toBeNull();
    const mails = (await server.outbox()).filter((mail) => mail.to === email);
    expect(mails).toHaveLength(1);
    const link = mails[0]!.text.match(/https?:\/\/\S+\/auth\/v1\/verify\?\S+/)![0];

    const visit = await fetch(link, { redirect: "manual" });
    expect(visit.status).toBe(303);
    const location = new URL(visit.headers.get("location")!);
    expect(`${location.origin}${location.pathname}`).toBe(redirectTo);
    const fragment = new URLSearchParams(location.hash.slice(1));
    expect(fragment.get("type")).toBe("recovery");

    const client = server.client();
    await client.auth.setSession({ access_token: fragment.get("access_token")!, refresh_token: fragment.get("refresh_token")! });
    expect((await client.auth.updateUser({ password: "recovered secret" })).error).toBeNull();
    expect((await server.client().auth.signInWithPassword({ email, password: "recovered secret" })).error).toBeNull();

    const again = await fetch(link, { redirect: "manual" });
    expect(new URLSearchParams(new URL(again.headers.get("location")!).hash.slice(1)).get("error_code")).toBe("otp_expired");
  });

  it("refuses a redirect target outside the allow-list", async () => {
    const { email } = await signedUp();
    const result = await server.client().auth.resetPasswordForEmail(email, { redirectTo: "https://evil.example.com/" });
    expect(result.error?.status).toBe(400);
    expect((await server.outbox()).some((mail) => mail.to === email)).toBe(false);
  });
});
