// The desktop offline self-test in a real window: two starts on one data folder report every
// step, the offline store surviving the restart and the sample plan drawn; a link planted at
// the report's fixed path only makes the write fail with the warning.
import { existsSync, lstatSync, readFileSync, rmSync, symlinkSync, writeFileSync } from "node:fs";
import { join } from "node:path";
import { PDFDocument } from "pdf-lib";
import { afterAll, afterEach, beforeAll, describe, expect, it } from "vitest";
import { DesktopHarness, stop, waitFor, webDist, type Session } from "../support/desktop-window";

const h = new DesktopHarness();
// A report path of this run's own, so two runs side by side never share the product's one.
let REPORT = "";
const session = (name: string) => h.session(name, { NORVANE_SHELL_TEST_SELF_TEST_REPORT: REPORT });
const STEPS = ["env", "backendReachability", "storageManager", "opfsDetail", "createStorageAdapter", "adapterRoundtrip", "persistenceMarker", "render"];

beforeAll(async () => {
  await h.start();
  REPORT = join(h.work, "self-test-report.json");
});
afterEach(async () => {
  await h.closeWindows();
  rmSync(REPORT, { force: true });
});
afterAll(() => h.finish());

type Step = { ok: boolean } & Record<string, unknown>;

async function reportOfOneStart(s: Session): Promise<{ steps: Record<string, Step> } & Record<string, unknown>> {
  rmSync(REPORT, { force: true });
  const child = h.launch(s);
  const text = await waitFor("the self-test's report", () => (existsSync(REPORT) ? readFileSync(REPORT, "utf8") : undefined), 120_000);
  await stop(child);
  return JSON.parse(text);
}

describe("the desktop offline self-test", () => {
  it("reports every step on each start and finds its marker after a restart", async () => {
    const s = session("spike");
    const first = await reportOfOneStart(s);
    expect(first).toMatchObject({ kind: "norvane-m0-offline-spike", platform: "desktop" });
    expect(Object.keys(first.steps)).toEqual(STEPS);
    const pages = (await PDFDocument.load(readFileSync(join(webDist, "sample.pdf")))).getPageCount();
    expect(first.steps.render).toMatchObject({ ok: true, pageCount: pages });
    expect(first.steps.render!.nonZeroSamplePixels).toBeGreaterThan(0);
    expect(first.steps.adapterRoundtrip).toMatchObject({ ok: true, kvOk: true, blobOk: true });
    expect(first.steps.persistenceMarker).toMatchObject({ ok: true, kvSurvivedRestart: false });

    const second = await reportOfOneStart(s);
    expect(second.steps.persistenceMarker).toMatchObject({ ok: true, kvSurvivedRestart: true, blobSurvivedRestart: true });
  });

  it("leaves a link planted at the report path and its target alone, and warns", async () => {
    const target = join(h.work, "planted-target.txt");
    writeFileSync(target, "untouched");
    rmSync(REPORT, { force: true });
    symlinkSync(target, REPORT);
    const { child, result } = await h.runInPage(
      session("planted"),
      `const end = Date.now() + 90000;
       for (;;) {
         dispatchEvent(new PageTransitionEvent("pagehide"));
         const tail = JSON.parse(localStorage.getItem("dv-diag-tail") ?? "[]");
         const entry = tail.find((e) => e.tag === "spike");
         if (entry) return { level: entry.level, msg: entry.msg };
         if (Date.now() > end) return null;
         await new Promise((done) => setTimeout(done, 250));
       }`,
    );
    await stop(child);
    expect(result).toMatchObject({ level: "warn", msg: expect.stringMatching(/^M0 오프라인 스파이크 리포트 파일 기록 실패\(capabilities 회귀 신호\): /) });
    expect(lstatSync(REPORT).isSymbolicLink()).toBe(true);
    expect(readFileSync(target, "utf8")).toBe("untouched");
  });
});
