import { afterEach, describe, expect, it, vi } from "vitest";
import { WORKER_TERMINATED, createWorkerRenderer } from "./worker-renderer";

class FakeWorker {
  static started: FakeWorker[] = [];
  onmessage: ((event: MessageEvent) => void) | null = null;
  onerror: (() => void) | null = null;
  onmessageerror: (() => void) | null = null;
  posted: Array<{ id: number; maxPx: number; mime: string; buffer: ArrayBuffer }> = [];
  terminated = false;
  constructor() {
    FakeWorker.started.push(this);
  }
  postMessage(message: { id: number; maxPx: number; mime: string; buffer: ArrayBuffer }) {
    this.posted.push(message);
  }
  terminate() {
    this.terminated = true;
  }
  reply(data: unknown) {
    this.onmessage?.({ data } as MessageEvent);
  }
}

const start = () => new FakeWorker() as unknown as Worker;
const bytes = new Uint8Array([1, 2, 3]);

afterEach(() => {
  FakeWorker.started = [];
  vi.useRealTimers();
});

describe("createWorkerRenderer", () => {
  it("shares one worker, numbers requests from 0 and answers each by its id", async () => {
    const render = createWorkerRenderer(start);
    const first = render(bytes, "application/pdf", 480);
    const second = render(bytes, "image/png", 240);
    const worker = FakeWorker.started[0]!;
    expect(FakeWorker.started).toHaveLength(1);
    expect(worker.posted.map(({ id, maxPx, mime }) => [id, maxPx, mime])).toEqual([
      [0, 480, "application/pdf"],
      [1, 240, "image/png"],
    ]);
    worker.reply({ id: 1, ok: true, url: "data:b" });
    worker.reply({ id: 0, ok: false, error: "no pages here" });
    await expect(second).resolves.toBe("data:b");
    await expect(first).rejects.toThrow("no pages here");
  });

  it("stops the worker 30 s after the last answer unless a request comes first", async () => {
    vi.useFakeTimers();
    const render = createWorkerRenderer(start);
    const one = render(bytes, "application/pdf", 480);
    FakeWorker.started[0]!.reply({ id: 0, ok: true, url: "data:a" });
    await one;
    vi.advanceTimersByTime(29_000);
    const two = render(bytes, "application/pdf", 480);
    vi.advanceTimersByTime(5_000);
    expect(FakeWorker.started[0]!.terminated).toBe(false);
    FakeWorker.started[0]!.reply({ id: 1, ok: true, url: "data:b" });
    await two;
    vi.advanceTimersByTime(30_000);
    expect(FakeWorker.started[0]!.terminated).toBe(true);
  });

  it("fails every pending request when the worker errs or answers garbage, then starts afresh", async () => {
    const render = createWorkerRenderer(start);
    const pending = [render(bytes, "application/pdf", 480), render(bytes, "application/pdf", 480)];
    FakeWorker.started[0]!.reply("garbage");
    for (const request of pending) await expect(request).rejects.toThrow(WORKER_TERMINATED);
    expect(FakeWorker.started[0]!.terminated).toBe(true);
    const again = render(bytes, "application/pdf", 480);
    expect(FakeWorker.started).toHaveLength(2);
    FakeWorker.started[1]!.onerror?.();
    await expect(again).rejects.toThrow(WORKER_TERMINATED);
  });

  it("moves bytes the caller handed over to the worker and copies the ones it keeps", async () => {
    const render = createWorkerRenderer(start);
    const kept = new Uint8Array([1, 2, 3]);
    const given = new Uint8Array([4, 5, 6]);
    void render(kept, "application/pdf", 480);
    void render(given, "application/pdf", 480, true);
    void render(given.subarray(1), "application/pdf", 480, true);
    const [copy, moved, part] = FakeWorker.started[0]!.posted.map((message) => message.buffer);
    expect(copy).not.toBe(kept.buffer);
    expect(moved).toBe(given.buffer);
    expect(part).not.toBe(given.buffer);
    expect([...new Uint8Array(part!)]).toEqual([5, 6]);
  });
});
