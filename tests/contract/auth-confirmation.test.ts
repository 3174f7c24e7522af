import { afterAll, beforeAll, describe, expect, it } from "vitest";
import { startServer, type TestServer } from "./harness";

let server: TestServer;
beforeAll(async () => {
  server = await startServer({ env: { NORVANE_AUTO_CONFIRM: "false" } });
});
afterAll(async () => {
  await server?.stop();
});

async function confirmationLink(email: string): Promise<string> {
  const mail = (await server.outbox()).filter((m) => m.to === email).at(-1)!;
  return mail.text.match(/https?:\/\/\S+\/auth\/v1\/verify\?\S+/)![0];
}

describe("sign-up with e-mail confirmation", () => {
  it("answers no session, mails a link, and the link confirms and signs in once", async () => {
    const email = `confirm-${Date.now()}@example.com`;
    const auth = server.client().auth;
    const redirectTo = `${server.webOrigin}/welcome`;
    const signUp = await auth.signUp({ email, password: "long enough 1", options: { emailRedirectTo: redirectTo, data: { name: "박지훈" } } });
    expect(signUp.error).toBeNull();
    expect(signUp.data.session).toBeNull();
    expect(signUp.data.user?.email).toBe(email);
    expect(signUp.data.user?.email_confirmed_at).toBeNull();
    expect((await auth.signInWithPassword({ email, password: "long enough 1" })).error?.code).toBe("email_not_confirmed");

    const link = await confirmationLink(email);
    const visit = await fetch(link, { redirect: "manual" });
    expect(visit.status).toBe(303);
    const location = new URL(visit.headers.get("location")!);
    expect(location.href.startsWith(redirectTo)).toBe(true);
    const fragment = new URLSearchParams(location.hash.slice(1));
    expect(fragment.get("type")).toBe("signup");
    const { data } = await auth.getUser(fragment.get("access_token")!);
    expect(data.user?.email_confirmed_at).toBeTruthy();
    expect((await auth.signInWithPassword({ email, password: "long enough 1" })).error).toBeNull();

    const reused = await fetch(link, { redirect: "manual" });
    expect(new URLSearchParams(new URL(reused.headers.get("location")!).hash.slice(1)).get("error_code")).toBe("otp_expired");
  });

  it("sends a fresh link to a repeated unconfirmed sign-up and refuses a confirmed one", async () => {
    const email = `repeat-${Date.now()}@example.com`;
    const auth = server.client().auth;
    await auth.signUp({ email, password: "first secret" });
    const firstLink = await confirmationLink(email);
    expect((await auth.signUp({ email, password: "second secret" })).error).toBeNull();
    const secondLink = await confirmationLink(email);
    expect(secondLink).not.toBe(firstLink);
    expect(new URL((await fetch(firstLink, { redirect: "manual" })).headers.get("location")!).hash).toContain("error");
    await fetch(secondLink, { redirect: "manual" });
    expect((await auth.signInWithPassword({ email, password: "second secret" })).error).toBeNull();
    expect((await auth.signUp({ email, password: "third secret" })).error?.code).toBe("user_already_exists");
  });

  it("refuses a sign-up whose redirect target is not allowed, and sends nothing", async () => {
    const email = `evil-${Date.now()}@example.com`;
    const result = await server.client().auth.signUp({
      email,
      password: "long enough 1",
      options: { emailRedirectTo: "https://evil.example.com/" },
    });
    expect(result.error?.status).toBe(400);
    expect((await server.outbox()).some((m) => m.to === email)).toBe(false);
  });
});
