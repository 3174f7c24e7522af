// Deeply nested JSON at every place the server reads a client's JSON: each answers 400 in
// its own error shape, and the server stays up for the next caller.
import { afterAll, beforeAll, describe, expect, it } from "vitest";
import WebSocket from "ws";
import { startServer, type TestServer } from "./harness";

const depth = 60_000;
const deep = "[".repeat(depth) + "]".repeat(depth);
// Server functions take small bodies: nesting far past the limit still fits.
const deepButSmall = "[".repeat(4_000) + "]".repeat(4_000);

let server: TestServer;
let userToken: string;

beforeAll(async () => {
  server = await startServer();
  const { data, error } = await server
    .client()
    .auth.signUp({ email: "deep-json@example.com", password: "correct horse battery" });
  if (error || !data.session) throw error ?? new Error("no session after sign-up");
  userToken = data.session.access_token;
});

afterAll(() => server?.stop());

function send(method: string, path: string, body: string, token = server.publishableKey) {
  return fetch(server.apiUrl + path, {
    method,
    headers: { apikey: server.publishableKey, authorization: `Bearer ${token}`, "content-type": "application/json" },
    body,
  });
}

async function stillAnswers() {
  const health = await fetch(`${server.apiUrl}/auth/v1/health`, { headers: { apikey: server.publishableKey } });
  expect(health.status).toBe(200);
}

describe("deeply nested JSON", () => {
  const cases: { name: string; method: string; path: string; body: string; user?: boolean; shape: string }[] = [
    { name: "table insert", method: "POST", path: "/rest/v1/error_logs", body: deep, shape: "code" },
    { name: "procedure call", method: "POST", path: "/rest/v1/rpc/realtime_can_join", body: `{"topic":${deep}}`, shape: "code" },
    {
      name: "sign-up data",
      method: "POST",
      path: "/auth/v1/signup",
      body: `{"email":"deep2@example.com","password":"correct horse battery","data":${deep}}`,
      shape: "error_code",
    },
    { name: "user update", method: "PUT", path: "/auth/v1/user", body: `{"data":${deep}}`, user: true, shape: "error_code" },
    {
      name: "broadcast API",
      method: "POST",
      path: "/realtime/v1/api/broadcast",
      body: `{"messages":[{"topic":"room","event":"e","payload":${deep}}]}`,
      shape: "message",
    },
    { name: "storage list", method: "POST", path: "/storage/v1/object/list/drawings", body: `{"prefix":${deep}}`, shape: "statusCode" },
    { name: "server function", method: "POST", path: "/functions/v1/error-ingest", body: deepButSmall, shape: "error" },
  ];

  it.each(cases)("$name answers 400", async ({ method, path, body, user, shape }) => {
    const response = await send(method, path, body, user ? userToken : undefined);
    expect(response.status).toBe(400);
    expect(await response.json()).toHaveProperty(shape);
    await stillAnswers();
  });

  it("a realtime socket frame is refused and the socket keeps working", async () => {
    const url = `${server.apiUrl.replace("http", "ws")}/realtime/v1/websocket?apikey=${server.publishableKey}&vsn=1.0.0`;
    const socket = new WebSocket(url);
    const replies: { event?: string; ref?: string; payload?: { status?: string } }[] = [];
    socket.on("message", (data) => replies.push(JSON.parse(data.toString())));
    await new Promise((done, fail) => socket.once("open", done).once("error", fail));

    socket.send(`{"topic":"realtime:room","event":"broadcast","ref":"1","payload":${deep}}`);
    await expect.poll(() => replies.some((r) => r.payload?.status === "error"), { timeout: 10_000 }).toBe(true);
    socket.send(`{"topic":"phoenix","event":"heartbeat","ref":"2","payload":{}}`);
    await expect
      .poll(() => replies.find((r) => r.ref === "2")?.payload?.status, { timeout: 10_000 })
      .toBe("ok");
    socket.close();
    await stillAnswers();
  });
});
