// The AI proxy under load and without its OCR data: busy is 429 with Retry-After, never 503;
// 503 means only that the server is not provisioned.
import { setTimeout as sleep } from "node:timers/promises";
import { afterAll, beforeAll, describe, expect, it } from "vitest";
import { A1, planImage } from "../support/axPlan";
import { startServer, type TestServer } from "./harness";
import { signedUp } from "./projects-fixture";

const PAGE = { width: A1.width, height: A1.height };
let busy: TestServer;
let bare: TestServer;
let small: string;
let slow: string;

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

beforeAll(async () => {
  [busy, bare] = await Promise.all([
    startServer({ env: { NORVANE_AX_WORKERS: "1", NORVANE_AX_QUEUE: "1" } }),
    startServer({ env: { NORVANE_TESSDATA: "" } }),
  ]);
  const room = { label: "거실", x: 0, y: 0, w: 6000, h: 4500 };
  small = await planImage({ scale: 50, rooms: [room] }, 1024);
  // A large speckled scan keeps the one worker busy for a few seconds.
  slow = await planImage({ scale: 50, rooms: [room], noise: true }, 5000);
}, 60_000);
afterAll(async () => {
  await Promise.all([busy?.stop(), bare?.stop()]);
});

describe("a full pool", () => {
  it("refuses with 429 and Retry-After: per user beyond two in flight, and for everyone when the queue is full", async () => {
    const [alice, bob] = await Promise.all([tokenFor(busy, "alice"), tokenFor(busy, "bob")]);
    const running = analyze(busy, alice, slow);
    await sleep(500);
    const queued = analyze(busy, alice, slow);
    await sleep(500);
    const third = await analyze(busy, alice, small);
    expect(third.status).toBe(429);
    expect(third.headers.get("retry-after")).toMatch(/^\d+$/);
    expect(await third.text()).toContain("2개");
    const other = await analyze(busy, bob, small);
    expect(other.status).toBe(429);
    expect(other.headers.get("retry-after")).toMatch(/^\d+$/);
    expect((await running).status).toBe(200);
    // Admitted: it answers, or runs out of the budget that its wait in the queue counts against.
    expect([200, 504]).toContain((await queued).status);
    expect((await analyze(busy, bob, small)).status).toBe(200);
  }, 90_000);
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
