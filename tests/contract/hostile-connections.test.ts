// A few addresses holding every connection: idle keep-alive connections and heads that never
// finish give way to a newcomer and hold no thread each, and a trusted proxy carries more
// than one address's share.
// Loopback answers on all of 127.0.0.0/8, so each address below is a client of its own.
import { readdir, readFile, readlink } from "node:fs/promises";
import { connect, type Socket } from "node:net";
import { afterAll, beforeAll, describe, expect, it } from "vitest";
import { startServer, type TestServer } from "./harness";

const PER_ADDRESS = 8;
const ATTACKERS = ["127.0.0.2", "127.0.0.3", "127.0.0.4"];
const PROXY = "127.0.0.9";
let server: TestServer;
let port: number;
let open: Socket[] = [];

beforeAll(async () => {
  // The attackers together fill the listener; keep-alive idle time stays long, so only
  // reclaiming frees a connection.
  server = await startServer({
    env: {
      NORVANE_MAX_CONNECTIONS: String(PER_ADDRESS * ATTACKERS.length),
      NORVANE_MAX_CONNECTIONS_PER_ADDRESS: String(PER_ADDRESS),
      NORVANE_KEEP_ALIVE_SECONDS: "600",
      NORVANE_TRUSTED_PROXY: PROXY,
    },
  });
  port = Number(new URL(server.apiUrl).port);
});
afterAll(async () => {
  for (const socket of open) socket.destroy();
  await server?.stop();
});

function health(from: string): string {
  return `GET /auth/v1/health HTTP/1.1\r\nHost: ${from}\r\napikey: ${server.publishableKey}\r\n\r\n`;
}

/** A connection from `from` that sends `text` and collects what comes back. */
function connection(from: string, text: string): Promise<{ socket: Socket; received: () => string }> {
  return new Promise((done, fail) => {
    let received = "";
    const socket = connect({ host: "127.0.0.1", port, localAddress: from }, () => {
      socket.write(text);
      done({ socket, received: () => received });
    });
    socket.on("data", (part) => (received += part.toString()));
    socket.on("error", (error) => (received ? undefined : fail(error)));
    open.push(socket);
  });
}

/** The status of one health check from `from` on a fresh connection. */
async function checkFrom(from: string): Promise<number> {
  const { socket, received } = await connection(from, health(from));
  await expect.poll(() => /^HTTP\/1\.1 (\d+)/.test(received()) || socket.destroyed, { timeout: 30_000 }).toBe(true);
  socket.destroy();
  return Number(received().match(/^HTTP\/1\.1 (\d+)/)?.[1] ?? 0);
}

async function fillFrom(addresses: string[], text: (from: string) => string, answered: boolean) {
  for (const from of addresses) {
    for (let i = 0; i < PER_ADDRESS; i++) {
      const held = await connection(from, text(from));
      if (answered) await expect.poll(() => held.received().startsWith("HTTP/1.1 200"), { timeout: 30_000 }).toBe(true);
    }
  }
}

async function serverThreads(): Promise<number> {
  const status = await readFile(`/proc/${server.pid}/status`, "utf8");
  return Number(status.match(/^Threads:\s+(\d+)/m)![1]);
}

/** Connections from `addresses` that the server has accepted (a queued one has no inode). */
async function acceptedFrom(addresses: string[]): Promise<number> {
  const folder = `/proc/${server.pid}/fd`;
  const links = await Promise.all((await readdir(folder)).map((fd) => readlink(`${folder}/${fd}`).catch(() => "")));
  const inodes = new Set(links.map((link) => link.match(/^socket:\[(\d+)\]$/)?.[1]).filter(Boolean));
  // The kernel's table spells 127.0.0.2 as 0200007F.
  const spelled = (address: string) =>
    address.split(".").reverse().map((part) => Number(part).toString(16).padStart(2, "0").toUpperCase()).join("");
  const remotes = new Set(addresses.map(spelled));
  const rows = (await readFile("/proc/net/tcp", "utf8")).trim().split("\n").slice(1);
  return rows
    .map((row) => row.trim().split(/\s+/))
    .filter(([, , remote = "", , , , , , , inode = ""]) => remotes.has(remote.split(":")[0]!) && inodes.has(inode)).length;
}

function closeAll() {
  for (const socket of open) socket.destroy();
  open = [];
}

describe("a listener full of a few addresses' connections", () => {
  it.each([
    ["idle keep-alive connections", health, true],
    ["heads that never finish", (from: string) => `GET /auth/v1/health HTTP/1.1\r\nHost: ${from}\r\n`, false],
  ] as const)("answers a newcomer's health checks when they are %s", async (_what, text, answered) => {
    await fillFrom(ATTACKERS, text, answered);
    const statuses = [];
    for (let i = 0; i < 5; i++) statuses.push(await checkFrom("127.0.0.5"));
    expect(statuses).toEqual([200, 200, 200, 200, 200]);
    closeAll();
  });

  it("gives one address no more than its share, except the trusted proxy", async () => {
    await fillFrom(["127.0.0.6"], health, true);
    expect(await checkFrom("127.0.0.6")).toBe(503);
    await fillFrom([PROXY], health, true);
    expect(await checkFrom(PROXY)).toBe(200);
    closeAll();
  });

  it("holds heads still arriving without a thread for each", async () => {
    expect(await checkFrom("127.0.0.5")).toBe(200);
    const threads = await serverThreads();
    await fillFrom(ATTACKERS, (from) => `GET /auth/v1/health HTTP/1.1\r\nHost: ${from}\r\n`, false);
    const held = PER_ADDRESS * ATTACKERS.length;
    await expect.poll(() => acceptedFrom(ATTACKERS), { timeout: 30_000 }).toBe(held);
    expect(await serverThreads()).toBeLessThan(threads + held / 3);
    closeAll();
  });
});
