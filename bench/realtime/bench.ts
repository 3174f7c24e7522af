// Prints measured values and their ratios to the targets: broadcast p95 at most 50 ms,
// object upload and download at least half as fast as copying the same file, with an fsync,
// on the disk of the server's data folder, and the bell's delivery p95 at most twice that of
// bells filtered by their user.
import { randomBytes } from "node:crypto";
import { execFile } from "node:child_process";
import { mkdtemp, open, rm, writeFile } from "node:fs/promises";
import { join } from "node:path";
import { promisify } from "node:util";
import { startServer, type TestServer } from "../../tests/contract/harness";
import { person } from "../../tests/contract/realtime-storage-fixtures";
import { percentile } from "../support/measure";
import { bellDelivery } from "./bells";

const run = promisify(execFile);
const SUBSCRIBERS = 50;
const MESSAGES = 100;
const OBJECT_BYTES = 50 << 20;

async function broadcastLatency(server: TestServer): Promise<void> {
  const people = await Promise.all(Array.from({ length: SUBSCRIBERS + 1 }, () => person(server, { heartbeatIntervalMs: 5000 })));
  const latencies: number[] = [];
  const channels = await Promise.all(
    people.map(async (someone, index) => {
      await someone.client.realtime.setAuth(someone.accessToken);
      const channel = someone.client.channel("bench:room");
      if (index > 0) {
        channel.on("broadcast", { event: "tick" }, ({ payload }) => latencies.push(performance.now() - payload.sentAt));
      }
      await new Promise<void>((done, fail) =>
        channel.subscribe((status) => (status === "SUBSCRIBED" ? done() : status !== "CLOSED" && fail(new Error(status)))),
      );
      return channel;
    }),
  );
  const sender = channels[0]!;
  for (let i = 0; i < MESSAGES; i++) {
    await sender.send({ type: "broadcast", event: "tick", payload: { sentAt: performance.now(), i } });
    await new Promise((done) => setTimeout(done, 20));
  }
  await new Promise((done) => setTimeout(done, 1000));
  await Promise.all(people.map((someone) => someone.client.removeAllChannels()));
  const sorted = latencies.sort((a, b) => a - b);
  const p50 = percentile(sorted, 0.5);
  const p95 = percentile(sorted, 0.95);
  console.log(`broadcast to ${SUBSCRIBERS} subscribers: ${sorted.length}/${SUBSCRIBERS * MESSAGES} delivered, p50 ${p50.toFixed(1)} ms, p95 ${p95.toFixed(1)} ms`);
  console.log(`  ratio p95 / 50 ms target: ${(p95 / 50).toFixed(2)} (at most 1)`);
}

async function durableCopySeconds(from: string, to: string): Promise<number> {
  const started = performance.now();
  const source = await open(from, "r");
  const target = await open(to, "w");
  const buffer = Buffer.alloc(1 << 20);
  for (;;) {
    const { bytesRead } = await source.read(buffer, 0, buffer.length, null);
    if (bytesRead === 0) break;
    await target.write(buffer, 0, bytesRead);
  }
  await target.sync();
  await Promise.all([source.close(), target.close()]);
  return (performance.now() - started) / 1000;
}

// curl on the client side, so that the figure is the server's and not a client library's
// buffering; without "Expect: 100-continue", which browsers never send and curl would wait
// a second on.
async function transfer(server: TestServer, method: "POST" | "GET", path: string, file?: string): Promise<number> {
  const url = `${server.apiUrl}/storage/v1/object/drawings/${path}`;
  const headers = ["-H", `apikey: ${server.serviceKey}`, "-H", `authorization: Bearer ${server.serviceKey}`];
  const upload = file
    ? ["-X", "POST", "-T", file, "-H", "x-upsert: true", "-H", "content-type: application/octet-stream", "-H", "expect:"]
    : [];
  const started = performance.now();
  const { stdout } = await run("curl", ["-sS", "--fail", "-o", "/dev/null", "-w", "%{size_download}", ...headers, ...upload, url]);
  const seconds = (performance.now() - started) / 1000;
  if (method === "GET" && Number(stdout) !== OBJECT_BYTES) throw new Error(`downloaded ${stdout} bytes`);
  return seconds;
}

async function objectThroughput(server: TestServer): Promise<void> {
  const folder = await mkdtemp(join(server.dataDir, "bench-"));
  const source = join(folder, "source.bin");
  await writeFile(source, randomBytes(OBJECT_BYTES));
  const copy = await durableCopySeconds(source, join(folder, "copy.bin"));
  const upload = await transfer(server, "POST", "bench/object.bin", source);
  const download = await transfer(server, "GET", "bench/object.bin");
  await rm(folder, { recursive: true, force: true });

  const rate = (seconds: number) => `${(OBJECT_BYTES / (1 << 20) / seconds).toFixed(0)} MB/s`;
  console.log(`50 MB object: durable file copy ${rate(copy)}, upload ${rate(upload)}, download ${rate(download)}`);
  console.log(`  ratio upload / copy: ${(copy / upload).toFixed(2)} (at least 0.5)`);
  console.log(`  ratio download / copy: ${(copy / download).toFixed(2)} (at least 0.5)`);
}

const server = await startServer();
try {
  await broadcastLatency(server);
  await objectThroughput(server);
  await bellDelivery(server);
} finally {
  await server.stop();
}
