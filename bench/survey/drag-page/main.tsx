// The survey plan view alone with 500 pins on a sheet, timing the main thread's work for a
// frame: from the input event to the view's commit, and from the frame's start to its end
// (the wait for the display in between is not work).
import { createRoot } from "react-dom/client";
import "../../../web/survey/screens/survey.css";
import { PlanView, type PlanPin } from "../../../web/survey/plan/PlanView";
import { DEFAULT_PIN_STYLE } from "../../../web/survey/prefs";

const samples: number[] = [];

/** Calls back with the work of the next frame: `before` ms already spent plus the frame's own. */
function nextFrame(before: number, done: (ms: number) => void): void {
  requestAnimationFrame(() => {
    const start = performance.now();
    const channel = new MessageChannel();
    channel.port1.onmessage = () => done(before + performance.now() - start);
    channel.port2.postMessage(0);
  });
}

function pinsOf(count: number): PlanPin[] {
  const columns = 25;
  return Array.from({ length: count }, (_, i) => {
    const x = 0.04 + (i % columns) * (0.92 / columns);
    const y = 0.04 + Math.floor(i / columns) * (0.92 / (count / columns));
    return { no: String(i + 1), uid: `u${i}`, selected: i === 0, pin: { page: 0, anchor: { x, y: y + 0.01 }, balloon: { x: x + 0.012, y }, rotation: 0 } };
  });
}

async function mount(base64: string, count: number): Promise<{ canvasPixels: number }> {
  const bytes = Uint8Array.from(atob(base64), (c) => c.charCodeAt(0));
  const file = new File([bytes], "a1.pdf", { type: "application/pdf" });
  const pins = pinsOf(count);
  const none = () => undefined;
  createRoot(document.getElementById("root")!).render(
    <PlanView
      file={file}
      page={0}
      onPageChange={none}
      pins={pins}
      onTap={none}
      awaitingPin={false}
      currentNo=""
      pinStyle={DEFAULT_PIN_STYLE}
      onPinStyleChange={none}
      addMode={false}
      onAddModeChange={none}
      uiPct={100}
      onUiPctChange={none}
      overlapDismissed
      onOverlapDismiss={none}
      placedCount={count}
      unplacedCount={0}
      editable
      onPinDrag={none}
      onHatchChange={none}
      onBalloonsMove={none}
      onMergeNumbers={none}
    />,
  );
  const canvas = await until(() => document.querySelector<HTMLCanvasElement>("[data-testid=survey-plan-canvas]"));
  const stage = document.querySelector<HTMLElement>(".survey-plan-stage")!;
  let eventAt: number | null = null;
  stage.addEventListener("pointermove", () => void (eventAt ??= performance.now()), { capture: true });
  new MutationObserver(() => {
    if (eventAt === null) return;
    const before = performance.now() - eventAt;
    eventAt = null;
    nextFrame(before, (ms) => samples.push(ms));
  }).observe(stage, { subtree: true, childList: true, attributes: true, characterData: true });
  return { canvasPixels: await until(() => (canvas.width * canvas.height > 1 ? canvas.width * canvas.height : null)) };
}

async function until<T>(probe: () => T | null | undefined): Promise<T> {
  for (;;) {
    const value = probe();
    if (value) return value;
    await new Promise((done) => setTimeout(done, 20));
  }
}

/** Waits until the page was drawn at the zoom reached, then reports the canvas. */
async function settled(previousPixels: number): Promise<{ canvasPixels: number; css: { width: number; height: number } }> {
  const canvas = document.querySelector<HTMLCanvasElement>("[data-testid=survey-plan-canvas]")!;
  await until(() => canvas.width * canvas.height !== previousPixels);
  await new Promise((done) => setTimeout(done, 500));
  return { canvasPixels: canvas.width * canvas.height, css: { width: canvas.clientWidth, height: canvas.clientHeight } };
}

/** `frames` page-blit frames: the whole rendered page copied back onto its canvas. */
async function blitFrames(frames: number): Promise<number[]> {
  const canvas = document.querySelector<HTMLCanvasElement>("[data-testid=survey-plan-canvas]")!;
  const bitmap = await createImageBitmap(canvas);
  const ctx = canvas.getContext("2d")!;
  const out: number[] = [];
  for (let i = 0; i < frames; i++) {
    const t0 = performance.now();
    ctx.drawImage(bitmap, 0, 0);
    const before = performance.now() - t0;
    await new Promise<void>((done) => nextFrame(before, (ms) => done(void out.push(ms))));
  }
  bitmap.close();
  return out;
}

Object.assign(window, { mount, settled, blitFrames, samples: () => samples.splice(0), sampleCount: () => samples.length });
document.title = "ready";
