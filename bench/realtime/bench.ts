// Prints measured values and their ratios to the targets: broadcast p95 at most 50 ms, and
// object upload and download at least half as fast as copying the same file on this disk.
import { randomBytes } from "node:crypto";
import { mkdtemp, open, rm, writeFile } from "node:fs/promises";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { Readable } from "node:stream";
import { createClient } from "@supabase/supabase-js";
import WebSocket from "ws";
import { startServer, type TestServer } from "../../tests/contract/harness";
import { person } from "../../tests/contract/realtime-storage-fixtures";

const SUBSCRIBERS = 50;
const MESSAGES = 100;
const OBJECT_BYTES = 50 << 20;

function percentile(sorted: number[], p: number): number {
  return sorted[Math.min(sorted.length - 1, Math.floor((p / 100) * sorted.length))]!;
}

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
  const p50 = percentile(sorted, 50);
  const p95 = percentile(sorted, 95);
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

async function objectThroughput(server: TestServer): Promise<void> {
  const service = createClient(server.apiUrl, server.serviceKey, {
    auth: { persistSession: false, autoRefreshToken: false },
    realtime: { transport: WebSocket as never },
  });
  const folder = await mkdtemp(join(tmpdir(), "norvane-bench-"));
  const data = randomBytes(OBJECT_BYTES);
  await writeFile(join(folder, "source.bin"), data);
  const copy = await durableCopySeconds(join(folder, "source.bin"), join(folder, "copy.bin"));

  const chunks = () => Readable.from((function* () {
    for (let offset = 0; offset < data.length; offset += 1 << 20) yield data.subarray(offset, offset + (1 << 20));
  })());
  let started = performance.now();
  const uploaded = await service.storage.from("drawings").upload("bench/object.bin", chunks(), { contentType: "application/octet-stream", upsert: true });
  if (uploaded.error) throw uploaded.error;
  const upload = (performance.now() - started) / 1000;
  started = performance.now();
  const downloaded = await service.storage.from("drawings").download("bench/object.bin");
  if (downloaded.error) throw downloaded.error;
  const size = (await downloaded.data.arrayBuffer()).byteLength;
  const download = (performance.now() - started) / 1000;
  if (size !== OBJECT_BYTES) throw new Error(`downloaded ${size} bytes`);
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
} finally {
  await server.stop();
}
