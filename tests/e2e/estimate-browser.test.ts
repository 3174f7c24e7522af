// The estimate flow in Chromium: analyse, apply the read scale, propose, accept and see the
// total; and the no-credential state with its retry. The AI proxy is answered by a local fake
// (Playwright routes) in the proxy's documented shapes.
import { resolve } from "node:path";
import react from "@vitejs/plugin-react";
import type { Page, Route } from "playwright-core";
import { afterAll, beforeAll, describe, expect, it } from "vitest";
import { KO_DICTIONARY } from "../../web/text";
import { openDocumentPage, type DocumentPage } from "../support/document-page";

const t = KO_DICTIONARY.ax1;
let opened: DocumentPage;
let page: Page;

// One 400 × 300 pt room of an 800 × 600 pt page: 14.112 m × 10.584 m at 1:100, 149.36 m²;
// no dimension texts, so the page's calibration decides the area, not the proxy's 1 m².
const ROOM = [{ x: 0.125, y: 0.1667 }, { x: 0.625, y: 0.1667 }, { x: 0.625, y: 0.6667 }, { x: 0.125, y: 0.6667 }];
const ANALYSIS = {
  analysis: {
    scale: "SCALE 1:100",
    scaleConfidence: 0.8,
    regions: [{ id: "room-1", label: "거실", polygon: ROOM, areaSqm: 1, confidence: 0.9, dimensionsUsed: [] }],
    primary: { regionId: "room-1", areaSqm: 1, volumeM3: 0.24, thicknessM: 0.2, confidence: 0.9, evidence: "외곽선" },
  },
};

const requests: { body: Record<string, unknown>; auth: string | undefined }[] = [];
let answer: (route: Route) => Promise<void>;

beforeAll(async () => {
  opened = await openDocumentPage(resolve(import.meta.dirname, "estimate-page"), { plugins: [react()] });
  page = opened.page;
  await page.route("**/api/ax/analyze", async (route) => {
    requests.push({ body: route.request().postDataJSON() as Record<string, unknown>, auth: route.request().headers().authorization });
    await answer(route);
  });
}, 120_000);

afterAll(async () => {
  await opened?.close();
});

const violetPixels = () =>
  page.getByTestId("layer").evaluate((canvas: HTMLCanvasElement) => {
    const data = canvas.getContext("2d")!.getImageData(0, 0, canvas.width, canvas.height).data;
    let count = 0;
    for (let i = 0; i < data.length; i += 4) if (data[i + 3]! > 0) count++;
    return count;
  });

describe("the estimate flow in Chromium", () => {
  it("shows the no-credential steps for a proxy without OCR data, and retries", async () => {
    answer = (route) => route.fulfill({ status: 503, contentType: "text/plain; charset=utf-8", body: "문자 인식 데이터가 설치되지 않았습니다." });
    await page.getByRole("button", { name: t.idleBtn }).click();
    await page.getByText(t.needTokenTitle).waitFor();
    for (const step of [t.needTokenStep1, t.needTokenStep2, t.needTokenStep3]) await page.getByText(step).waitFor();

    answer = (route) => route.fulfill({ status: 200, contentType: "application/json", body: JSON.stringify(ANALYSIS) });
    await page.getByRole("button", { name: t.retry }).click();
    await page.getByText(t.ambientTitle).waitFor();
    const sent = requests.at(-1)!;
    expect(sent.auth).toBe("Bearer harness-token");
    expect(sent.body.pageSizePt).toEqual({ width: 800, height: 600 });
    const image = Buffer.from(String(sent.body.pageImageBase64), "base64");
    expect([...image.subarray(0, 3)]).toEqual([0xff, 0xd8, 0xff]);
  });

  it("applies the read scale, proposes, accepts and totals the volume", async () => {
    await page.getByRole("button", { name: t.scaleSuggest("1:100", 80) }).click();
    await page.getByText(t.detectRooms(1)).waitFor();
    expect(await violetPixels()).toBeGreaterThan(1000);

    await page.getByRole("button", { name: t.propose }).click();
    await page.getByText(`${t.volProposed} · 거실`).waitFor();
    await page.getByText("149.36 ㎡").waitFor();
    await page.getByText("0.20 m").waitFor();

    await page.getByRole("button", { name: t.accept }).click();
    await page.getByText(t.accepted).waitFor();
    const total = page.locator("section", { hasText: t.measurements }).getByText("29.87 ㎥");
    await total.first().waitFor();
    expect(await page.getByTestId("markups").textContent()).toBe("거실 · 149.36 ㎡ · 29.87 ㎥");
  });
});
