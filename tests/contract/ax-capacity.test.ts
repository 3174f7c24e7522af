// The AI proxy under load and without its OCR data: busy is 429 with Retry-After, never 503;
// 503 means only that the server is not provisioned. The requests that hold the proxy are held
// by the test itself (bodies it has not finished sending), so nothing races real work.
import { readFile } from "node:fs/promises";
import { request, type ClientRequest } from "node:http";
import { afterAll, beforeAll, describe, expect, it } from "vitest";
import { A1, planImage } from "../support/axPlan";
import { startServer, type TestServer } from "./harness";
import { signedUp } from "./projects-fixture";

const PAGE = { width: A1.width, height: A1.height };
const HELD_BYTES = 4 << 20;
const NOT_AN_IMAGE = "A".repeat(64 * 1024);
let busy: TestServer;
let bare: TestServer;
let small: string;

async function tokenFor(server: TestServer, name: string): Promise<string> {
  const person = await signedUp(server, name);
  return (await person.client.auth.getSession()).data.session!.access_token;
}

function analyze(server: TestServer, token: string, image: string) {
  return fetch(`${server.webOrigin}/api/ax/analyze`, {
    method: "POST",
    headers: { "content-type": "application/json", authorization: `Bearer ${token}` },
    body: JSON.stringify({ pageImageBase64: image, pageSizePt: PAGE }),
  });
}

/**
 * A request declaring `length` bytes whose body the test keeps back, ended by `destroy`. A space
 * now and then keeps it inside the server's body progress limit, so it stays admitted however
 * long the machine takes to reach the probes.
 */
function held(server: TestServer, token: string, length: number): { request: ClientRequest; answered: Promise<number>; settled: () => boolean } {
  let answer: (status: number) => void;
  let isSettled = false;
  const answered = new Promise<number>((done) => (answer = done)).finally(() => (isSettled = true));
  const req = request(
    `${server.webOrigin}/api/ax/analyze`,
    { method: "POST", headers: { authorization: `Bearer ${token}`, "content-type": "application/json", "content-length": String(length) } },
    (res) => {
      res.resume();
      answer(res.statusCode!);
    },
  );
  req.on("error", () => answer(0));
  req.write("{");
  const trickle = setInterval(() => req.write(" "), 5_000);
  req.on("close", () => clearInterval(trickle));
  return { request: req, answered, settled: () => isSettled };
}

/** A held request refused because a probe got in first is sent again, until both are admitted. */
function keepHeld(holding: ReturnType<typeof held>[], server: TestServer, token: string, from = 0): void {
  for (let i = from; i < holding.length; i++) if (holding[i]!.settled()) holding[i] = held(server, token, HELD_BYTES);
}

beforeAll(async () => {
  [busy, bare] = await Promise.all([
    // Room for three held bodies in all.
    startServer({ env: { NORVANE_AX_BODY_BUDGET_BYTES: String(3 * HELD_BYTES) } }),
    startServer({ env: { NORVANE_TESSDATA: "" } }),
  ]);
  small = await planImage({ scale: 50, rooms: [{ label: "거실", x: 0, y: 0, w: 6000, h: 4500 }] }, 1024);
}, 60_000);
afterAll(async () => {
  await Promise.all([busy?.stop(), bare?.stop()]);
});

describe("a busy proxy", () => {
  it("refuses with 429 and Retry-After before reading a body: per user beyond two in flight, and for everyone past the bytes in flight", async () => {
    const [alice, bob, carol] = await Promise.all([tokenFor(busy, "alice"), tokenFor(busy, "bob"), tokenFor(busy, "carol")]);
    const holding = [held(busy, alice, HELD_BYTES), held(busy, alice, HELD_BYTES)];
    // Both are admitted once a third of alice's is refused for her two in flight. The probes
    // carry no real image: one admitted before the held bodies is refused at once, not analysed.
    await expect.poll(async () => {
      keepHeld(holding, busy, alice);
      const third = await analyze(busy, alice, NOT_AN_IMAGE);
      return third.status === 429 && (await third.text()).includes("2개") && /^\d+$/.test(third.headers.get("retry-after") ?? "");
    }, { timeout: 60_000 }).toBe(true);

    holding.push(held(busy, bob, HELD_BYTES));
    await expect.poll(async () => {
      keepHeld(holding, busy, bob, 2);
      const other = await analyze(busy, carol, NOT_AN_IMAGE);
      return other.status === 429 && /^\d+$/.test(other.headers.get("retry-after") ?? "");
    }, { timeout: 60_000 }).toBe(true);

    for (const { request: req } of holding) req.destroy();
    await expect.poll(async () => (await analyze(busy, carol, small)).status, { timeout: 120_000, interval: 500 }).toBe(200);
  }, 240_000);
});

describe("no OCR data", () => {
  it("answers 503 with the steps for the operator, after the caller and body checks", async () => {
    const token = await tokenFor(bare, "carol");
    const response = await analyze(bare, token, small);
    expect(response.status).toBe(503);
    expect(await response.text()).toContain("NORVANE_TESSDATA");
    const suggest = await fetch(`${bare.webOrigin}/api/ax/floor-suggest`, {
      method: "POST",
      headers: { "content-type": "application/json", authorization: `Bearer ${token}` },
      body: JSON.stringify({ projectId: crypto.randomUUID(), pages: [] }),
    });
    expect(suggest.status).toBe(503);
    expect((await suggest.json()).error).toContain("tesseract-ocr-kor");
    expect((await fetch(`${bare.webOrigin}/api/ax/analyze`, { method: "POST", body: "{}" })).status).toBe(401);
  });
});

describe("text reading", () => {
  it("runs on one OpenMP thread a worker: the server restarts itself with the limit its OCR library reads only as it loads", async () => {
    const environment = (await readFile(`/proc/${busy.pid}/environ`, "utf8")).split("\0");
    expect(environment).toContain(`OMP_THREAD_LIMIT=${process.env.OMP_THREAD_LIMIT ?? "1"}`);
  });
});
