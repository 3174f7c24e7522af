// The AI proxy with an outside model on this machine: questions the plan cannot answer go to it
// with the page's texts; a failing model leaves the offline answer; the key is never logged.
import { createServer, type IncomingMessage, type Server } from "node:http";
import type { AddressInfo } from "node:net";
import { afterAll, beforeAll, expect, it, vi } from "vitest";
import { A1, planImage } from "../support/axPlan";
import { startServer, type TestServer } from "./harness";
import { signedUp } from "./projects-fixture";

// Image reading waits on the machine: a test lasts as long as the proxy's raised budget allows.
vi.setConfig({ testTimeout: 180_000 });

const KEY = "model-key-7f3a91";
let stub: Server;
let server: TestServer;
let token: string;
let image: string;
let reply: (request: IncomingMessage, body: string) => [number, string];
const seen: { authorization?: string; body: Record<string, unknown> }[] = [];

beforeAll(async () => {
  stub = createServer((request, response) => {
    let body = "";
    request.on("data", (chunk) => (body += chunk));
    request.on("end", () => {
      seen.push({ authorization: request.headers.authorization, body: JSON.parse(body) });
      const [status, text] = reply(request, body);
      response.writeHead(status, { "content-type": "application/json" }).end(text);
    });
  });
  await new Promise<void>((done) => stub.listen(0, "127.0.0.1", done));
  const url = `http://127.0.0.1:${(stub.address() as AddressInfo).port}/answer`;
  server = await startServer({ env: { NORVANE_AX_MODEL_URL: url, NORVANE_AX_MODEL_KEY: KEY } });
  const person = await signedUp(server, "asker");
  token = (await person.client.auth.getSession()).data.session!.access_token;
  image = await planImage({ scale: 50, title: "1층 평면도", rooms: [{ label: "거실", x: 0, y: 0, w: 6000, h: 4500 }] }, 1024);
}, 180_000);
afterAll(async () => {
  await server?.stop();
  await new Promise((done) => stub?.close(done));
});

async function ask(question: string) {
  const response = await fetch(`${server.webOrigin}/api/ax/qa`, {
    method: "POST",
    headers: { "content-type": "application/json", authorization: `Bearer ${token}` },
    body: JSON.stringify({ pageImageBase64: image, pageSizePt: { width: A1.width, height: A1.height }, question }),
  });
  expect(response.status).toBe(200);
  return ((await response.json()) as { answer: { answer: string; confidence: number } }).answer;
}

it("sends out-of-table questions with the page's texts, keeps its rules for the rest, and falls back when the model fails", async () => {
  reply = () => [200, JSON.stringify({ answer: "거실이 남향이라 채광이 좋습니다.", confidence: 0.7 })];
  expect(await ask("이 설계의 장단점은?")).toMatchObject({ answer: "거실이 남향이라 채광이 좋습니다.", confidence: 0.7 });
  expect(seen[0]!.authorization).toBe(`Bearer ${KEY}`);
  expect(seen[0]!.body).toMatchObject({ question: "이 설계의 장단점은?", scale: "1:50" });
  expect(JSON.stringify(seen[0]!.body.words)).toContain("평면도");
  expect(JSON.stringify(seen[0]!.body)).not.toContain("pageImageBase64");

  const asked = seen.length;
  expect((await ask("축척이 뭐야?")).answer).toContain("1:50");
  expect(seen.length).toBe(asked); // answered by the rules, not sent

  const failures: [number, string][] = [[500, "{}"], [200, "not json"], [200, JSON.stringify({ answer: 42 })]];
  for (const failure of failures) {
    reply = () => failure;
    const fallback = await ask("이 설계의 장단점은?");
    expect(fallback.confidence).toBe(0);
    expect(fallback.answer).toContain("언어 모델");
  }
  expect(server.log()).not.toContain(KEY);
}, 180_000);
