// Thumbnails of A1 sheets through the thumbnail worker and on the page thread, with the
// page thread's longest stretch without a turn measured by a heartbeat.
import { firstPageRenderer } from "../../../web/projects/service/first-page";
import { THUMB_WIDTH } from "../../../web/projects/service/thumbnails";
import { createWorkerRenderer } from "../../../web/projects/service/worker-renderer";

const inWorker = createWorkerRenderer(
  () => new Worker(new URL("../../../web/projects/service/thumbnail-worker.ts", import.meta.url), { type: "module" }),
);
const onPage = firstPageRenderer();

/** Runs `work` while a message-channel heartbeat notes the longest gap between its beats. */
async function longestGap(work: () => Promise<unknown>): Promise<number> {
  const channel = new MessageChannel();
  let last = performance.now();
  let longest = 0;
  let running = true;
  channel.port1.onmessage = () => {
    const now = performance.now();
    longest = Math.max(longest, now - last);
    last = now;
    if (running) channel.port2.postMessage(0);
  };
  channel.port2.postMessage(0);
  await work();
  running = false;
  channel.port1.close();
  return longest;
}

async function run(where: "worker" | "page", pdf: number[], count: number): Promise<{ longestMs: number; totalMs: number }> {
  const render = where === "worker" ? inWorker : onPage;
  const source = new Uint8Array(pdf);
  // The engine is made and compiled first: that one-off cost is not a thumbnail's.
  await render(source.slice(), "application/pdf", THUMB_WIDTH, true);
  const start = performance.now();
  const longestMs = await longestGap(() =>
    Promise.all(Array.from({ length: count }, () => render(source.slice(), "application/pdf", THUMB_WIDTH, true))),
  );
  return { longestMs, totalMs: performance.now() - start };
}

(window as unknown as { thumbnailBench: { run: typeof run } }).thumbnailBench = { run };
document.title = "ready";
