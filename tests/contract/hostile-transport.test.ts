// The server's transport under abuse: slow and malformed requests, oversized heads and a
// realtime subscriber that never reads. Each is answered or cut off, and others keep going.
import { randomUUID } from "node:crypto";
import { readFileSync } from "node:fs";
import net from "node:net";
import { afterAll, beforeAll, describe, expect, it } from "vitest";
import { startServer, type TestServer } from "./harness";
import { person } from "./realtime-storage-fixtures";

let server: TestServer;

beforeAll(async () => {
  // Few malloc arenas, so freed memory is reused rather than parked per thread: the resident
  // size then shows what the server holds.
  server = await startServer({ env: { MALLOC_ARENA_MAX: "2" } });
});
afterAll(() => server?.stop());

function portOf(url: string) {
  return Number(new URL(url).port);
}

// Sends raw bytes and collects everything until the server closes or `ms` pass.
function exchange(port: number, bytes: string | Buffer, ms = 5000): Promise<{ text: string; closed: boolean }> {
  return new Promise((done) => {
    const socket = net.connect(port, "127.0.0.1");
    let text = "";
    const timer = setTimeout(() => {
      socket.destroy();
      done({ text, closed: false });
    }, ms);
    socket.on("data", (data) => (text += data.toString("latin1")));
    socket.on("error", () => undefined);
    socket.on("close", () => {
      clearTimeout(timer);
      done({ text, closed: true });
    });
    socket.write(bytes);
  });
}

async function apiAnswers() {
  const health = await fetch(`${server.apiUrl}/auth/v1/health`, { headers: { apikey: server.publishableKey } });
  expect(health.status).toBe(200);
}

describe("malformed requests", () => {
  const head = (lines: string[]) => lines.join("\r\n") + "\r\n\r\n";
  it.each([
    { name: "NUL in a header", bytes: head(["GET /auth/v1/health HTTP/1.1", "Host: x", "X-A: a\0b"]), status: 400 },
    { name: "HTTP/0.9", bytes: "GET /auth/v1/health\r\n", status: 400 },
    { name: "gzip framed by a length", bytes: head(["POST /auth/v1/token HTTP/1.1", "Host: x", "Transfer-Encoding: gzip", "Content-Length: 2"]) + "{}", status: 400 },
    { name: "chunked not last", bytes: head(["POST /auth/v1/token HTTP/1.1", "Host: x", "Transfer-Encoding: chunked, identity"]), status: 400 },
    { name: "no host", bytes: head(["GET /auth/v1/health HTTP/1.1"]), status: 400 },
    { name: "oversized head", bytes: head(["GET /auth/v1/health HTTP/1.1", "Host: x", `X-Big: ${"b".repeat(70_000)}`]), status: 431 },
    { name: "over-long target", bytes: head([`GET /rest/v1/t?q=${"a".repeat(40_000)} HTTP/1.1`, "Host: x"]), status: 414 },
  ])("$name is answered $status and closed", async ({ bytes, status }) => {
    const answer = await exchange(portOf(server.apiUrl), bytes);
    expect(answer.closed).toBe(true);
    expect(answer.text.slice(0, 12)).toBe(`HTTP/1.1 ${status}`);
    const body = JSON.parse(answer.text.slice(answer.text.indexOf("\r\n\r\n") + 4));
    expect(body).toMatchObject({ code: expect.any(String), message: expect.any(String) });
    await apiAnswers();
  });

  it("a 2,000-item in filter gets 414 through the client library, not a dropped connection", async () => {
    const ids = Array.from({ length: 2000 }, () => randomUUID());
    const { error, status } = await server.client().from("error_logs").select("id").in("id", ids);
    expect(status).toBe(414);
    expect(error?.message).toMatch(/request line/);
    expect(server.log()).toMatch(/api - - 414/);
  });
});

describe("slow clients", () => {
  it("slow headers filling the web port leave the API answering", async () => {
    const sockets = Array.from({ length: 300 }, () => {
      const socket = net.connect(portOf(server.webOrigin), "127.0.0.1");
      socket.on("error", () => undefined);
      socket.write("GET / HTTP/1.1\r\nHost: x\r\nX-Slow: ");
      return socket;
    });
    try {
      await new Promise((done) => setTimeout(done, 300));
      for (let i = 0; i < 5; i++) await apiAnswers();
      const web = await exchange(portOf(server.webOrigin), "GET / HTTP/1.1\r\nHost: x\r\n\r\n");
      expect(web.text).toMatch(/^HTTP\/1\.1 503/);
    } finally {
      for (const socket of sockets) socket.destroy();
    }
  });
});

describe("realtime", () => {
  const residentBytes = () => Number(/VmRSS:\s+(\d+) kB/.exec(readFileSync(`/proc/${server.pid}/status`, "utf8"))![1]) * 1024;

  // A WebSocket client that joins a channel and then never reads a byte.
  async function neverReadingSubscriber(topic: string, token: string): Promise<net.Socket> {
    const socket = net.connect(portOf(server.apiUrl), "127.0.0.1");
    socket.on("error", () => undefined);
    await new Promise((done) => socket.once("connect", done));
    socket.write(
      `GET /realtime/v1/websocket?apikey=${server.publishableKey}&vsn=1.0.0 HTTP/1.1\r\nHost: x\r\n` +
        "Upgrade: websocket\r\nConnection: Upgrade\r\nSec-WebSocket-Version: 13\r\n" +
        "Sec-WebSocket-Key: dGhlIHNhbXBsZSBub25jZQ==\r\n\r\n",
    );
    await new Promise((done) => socket.once("data", done));
    const join = Buffer.from(
      JSON.stringify({ topic: `realtime:${topic}`, event: "phx_join", payload: { config: {}, access_token: token }, ref: "1" }),
    );
    const [first, ...extended] = join.length < 126 ? [join.length] : [126, join.length >> 8, join.length & 255];
    const frame = Buffer.concat([Buffer.from([0x81, 0x80 | first!, ...extended, 0, 0, 0, 0]), join]);
    socket.write(frame); // a zero mask leaves the bytes as they are
    await new Promise((done) => setTimeout(done, 300));
    socket.pause();
    return socket;
  }

  // 250 MB go through the fan-out: minutes on a loaded machine, which is not what is tested.
  it("a subscriber that never reads is cut off and the server's memory stays bounded", async () => {
    const topic = "slow-reader";
    const [slowUser, readingUser] = await Promise.all([person(server), person(server)]);
    const slow = await neverReadingSubscriber(topic, slowUser.accessToken);
    const reader = readingUser.client;
    let lastSeen = false;
    const channel = reader.channel(topic).on("broadcast", { event: "last" }, () => (lastSeen = true));
    await new Promise<void>((done) => channel.subscribe((state) => state === "SUBSCRIBED" && done()));

    const payload = { blob: "x".repeat(1_000_000 - 200) };
    const broadcast = (event: string, body: unknown) =>
      fetch(`${server.apiUrl}/realtime/v1/api/broadcast`, {
        method: "POST",
        headers: { apikey: server.serviceKey, authorization: `Bearer ${server.serviceKey}`, "content-type": "application/json" },
        body: JSON.stringify({ messages: [{ topic, event, payload: body }] }),
      });
    const send = async (count: number) => {
      for (let i = 0; i < count; i++) expect((await broadcast("big", payload)).status).toBe(202);
    };
    // The allocator keeps freed blocks for reuse, tens of MB depending on which threads did
    // the work, so the growth is taken over a second round: a queue that holds what it
    // cannot deliver grows by all of it, a bounded one by little.
    await send(50);
    const before = residentBytes();
    await send(200);
    expect((await broadcast("last", {})).status).toBe(202);
    await expect.poll(() => lastSeen, { timeout: 20_000 }).toBe(true);

    expect(residentBytes() - before).toBeLessThan(100 * 2 ** 20);
    expect(server.log()).toMatch(/reads too slowly/);
    slow.destroy();
    await reader.removeAllChannels();
  }, 240_000);
});
