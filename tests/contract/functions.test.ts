import { FunctionsHttpError } from "@supabase/supabase-js";
import { afterAll, beforeAll, describe, expect, it } from "vitest";
import { startServer, type TestServer } from "./harness";

let server: TestServer;
beforeAll(async () => {
  server = await startServer();
});
afterAll(async () => {
  await server?.stop();
});

const event = (message: string) => ({ message, stack: "Error\n    at boom (app.js:1:2)", url: "http://x/", route: "/", level: "error" });

async function status(result: { error: unknown }): Promise<number> {
  if (!result.error) return 200;
  expect(result.error).toBeInstanceOf(FunctionsHttpError);
  return ((result.error as FunctionsHttpError).context as Response).status;
}

async function signedIn(email: string) {
  const client = server.client();
  const { error } = await client.auth.signUp({ email, password: "long enough 1", options: { data: { name: "정하준" } } });
  expect(error).toBeNull();
  return client;
}

describe("error-ingest", () => {
  it("stores a batch with a server-side fingerprint and the caller's id", async () => {
    const client = await signedIn(`ingest-${Date.now()}@example.com`);
    const { data: { user } } = await client.auth.getUser();
    const body = { session_id: "page-1", bundle_hash: "Ab12_x", events: [{ ...event("TypeError: x is undefined"), fingerprint: "mine" }] };
    const result = await client.functions.invoke("error-ingest", { body });
    expect(result.error).toBeNull();
    expect(result.data).toEqual({ accepted: 1 });
    const row = await server.sql("select user_id, bundle_hash, length(fingerprint), count from error_logs where message = 'TypeError: x is undefined'");
    expect(row).toBe(`${user!.id}\tAb12_x\t64\t1`);
  });

  it("refuses malformed batches and more than 10 events, writing nothing", async () => {
    const anon = server.client();
    const bodies = [
      { session_id: "page-2", bundle_hash: "dev", events: Array.from({ length: 11 }, (_, i) => event(`e${i}`)) },
      { session_id: "page-2", bundle_hash: "dev", events: [] },
      { session_id: "page-2", bundle_hash: "dev", events: [{ level: "error" }] },
      { bundle_hash: "dev", events: [event("no session")] },
    ];
    for (const body of bodies) expect(await status(await anon.functions.invoke("error-ingest", { body }))).toBe(400);
    expect(await server.sql("select count(*) from error_ingest_events where session_id = 'page-2'")).toBe("0");
  });

  it("keeps one cluster per fingerprint and still limits the events a page session may send", async () => {
    const anon = server.client();
    const batch = (n: number) => ({ session_id: "page-3", bundle_hash: "dev", events: Array.from({ length: n }, (_, i) => event(`p3-${i}`)) });
    for (let i = 0; i < 6; i++) expect(await status(await anon.functions.invoke("error-ingest", { body: batch(10) }))).toBe(200);
    expect(await status(await anon.functions.invoke("error-ingest", { body: batch(1) }))).toBe(429);
    expect(await server.sql("select sum(events) from error_ingest_events where session_id = 'page-3'")).toBe("60");
    const clusters = await server.sql("select count(*), min(count), max(count), bool_and(last_seen >= first_seen) from error_logs where message like 'p3-%'");
    expect(clusters).toBe("10\t6\t6\tt");
  });
});

describe("send-welcome-email", () => {
  it("mails the caller's own address once, whatever the body names", async () => {
    const email = `welcome-${Date.now()}@example.com`;
    const client = await signedIn(email);
    const first = await client.functions.invoke("send-welcome-email", { body: { to: "victim@example.com" } });
    expect(first.data).toEqual({ sent: true });
    expect((await client.functions.invoke("send-welcome-email")).data).toEqual({ sent: false });
    const mails = await server.outbox();
    expect(mails.filter((mail) => mail.to === email)).toHaveLength(1);
    expect(mails.find((mail) => mail.to === email)?.text).toContain("정하준");
    expect(mails.some((mail) => mail.to === "victim@example.com")).toBe(false);
  });

  it("refuses callers that are not signed in", async () => {
    expect(await status(await server.client().functions.invoke("send-welcome-email"))).toBe(401);
  });
});

it("answers an unknown function with 404", async () => {
  const result = await server.client().functions.invoke("no-such-function");
  expect(await status(result)).toBe(404);
  expect(await ((result.error as FunctionsHttpError).context as Response).json()).toMatchObject({ error: "not_found" });
});
