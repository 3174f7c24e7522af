import { createServer, type Server } from "node:http";
import type { AddressInfo } from "node:net";
import { afterAll, beforeAll, describe, expect, it } from "vitest";
import { startServer, type TestServer } from "./harness";

// A stand-in for the provider: token exchange and user info.
let provider: Server;
let providerUrl = "";
const exchanges: URLSearchParams[] = [];
let profile: Record<string, unknown> = {};

let server: TestServer;
beforeAll(async () => {
  provider = createServer((request, response) => {
    let body = "";
    request.on("data", (chunk) => (body += chunk));
    request.on("end", () => {
      response.setHeader("content-type", "application/json");
      if (request.url === "/token") {
        const form = new URLSearchParams(body);
        exchanges.push(form);
        if (form.get("code") !== "good-code") return response.writeHead(400).end('{"error":"invalid_grant"}');
        return response.end(JSON.stringify({ access_token: "provider-access", token_type: "Bearer" }));
      }
      if (request.url === "/userinfo" && request.headers.authorization === "Bearer provider-access")
        return response.end(JSON.stringify(profile));
      response.writeHead(404).end("{}");
    });
  });
  await new Promise<void>((done) => provider.listen(0, "127.0.0.1", done));
  providerUrl = `http://127.0.0.1:${(provider.address() as AddressInfo).port}`;
  server = await startServer({
    env: {
      NORVANE_GOOGLE_CLIENT_ID: "google-client",
      NORVANE_GOOGLE_CLIENT_SECRET: "google-secret",
      NORVANE_GOOGLE_AUTHORIZE_URL: `${providerUrl}/authorize`,
      NORVANE_GOOGLE_TOKEN_URL: `${providerUrl}/token`,
      NORVANE_GOOGLE_USERINFO_URL: `${providerUrl}/userinfo`,
    },
  });
});
afterAll(async () => {
  await server?.stop();
  provider?.close();
});

async function authorize(redirectTo: string) {
  const { data } = await server.client().auth.signInWithOAuth({
    provider: "google",
    options: { redirectTo, skipBrowserRedirect: true },
  });
  return fetch(data.url!, { redirect: "manual" });
}

describe("OAuth sign-in", () => {
  it("sends the browser to the provider and hands the session back in the fragment", async () => {
    const redirectTo = `${server.webOrigin}/dashboard`;
    const start = await authorize(redirectTo);
    expect(start.status).toBe(302);
    const toProvider = new URL(start.headers.get("location")!);
    expect(`${toProvider.origin}${toProvider.pathname}`).toBe(`${providerUrl}/authorize`);
    expect(toProvider.searchParams.get("client_id")).toBe("google-client");
    const callback = toProvider.searchParams.get("redirect_uri")!;
    expect(callback).toBe(`${server.apiUrl}/auth/v1/callback`);

    profile = { sub: "g-1001", email: "Oauth.User@example.com", email_verified: true, name: "최유나" };
    const state = toProvider.searchParams.get("state")!;
    const back = await fetch(`${callback}?code=good-code&state=${encodeURIComponent(state)}`, { redirect: "manual" });
    expect(back.status).toBe(302);
    const page = new URL(back.headers.get("location")!);
    expect(`${page.origin}${page.pathname}`).toBe(redirectTo);
    const fragment = new URLSearchParams(page.hash.slice(1));
    const { data } = await server.client().auth.getUser(fragment.get("access_token")!);
    expect(data.user).toMatchObject({ email: "oauth.user@example.com", user_metadata: { name: "최유나" } });
    expect(data.user?.app_metadata.provider).toBe("google");
    expect(exchanges.at(-1)?.get("client_secret")).toBe("google-secret");

    // The state is spent: replaying the callback does not sign in again.
    const replay = await fetch(`${callback}?code=good-code&state=${encodeURIComponent(state)}`, { redirect: "manual" });
    expect(replay.status).toBe(400);
  });

  it("refuses a redirect target outside the allow-list and a provider that is not set up", async () => {
    const refused = await authorize("https://evil.example.com/steal");
    expect(refused.status).toBe(400);
    expect((await refused.json()).msg).toContain("redirect_to");

    const { data } = await server.client().auth.signInWithOAuth({ provider: "kakao", options: { skipBrowserRedirect: true } });
    const kakao = await fetch(data.url!, { redirect: "manual" });
    expect(kakao.status).toBe(400);
    expect((await kakao.json()).msg).toMatch(/provider is not enabled/);
  });

  it("does not join an existing account on an address the provider has not verified", async () => {
    const email = `taken-${Date.now()}@example.com`;
    await server.client().auth.signUp({ email, password: "long enough 1" });
    const start = await authorize(server.webOrigin);
    const state = new URL(start.headers.get("location")!).searchParams.get("state")!;
    profile = { sub: "g-2002", email, email_verified: false, name: "Mallory" };
    const back = await fetch(`${server.apiUrl}/auth/v1/callback?code=good-code&state=${state}`, { redirect: "manual" });
    const fragment = new URLSearchParams(new URL(back.headers.get("location")!).hash.slice(1));
    expect(fragment.get("access_token")).toBeNull();
    expect(fragment.get("error_code")).toBe("email_exists");
  });
});
