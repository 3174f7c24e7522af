// /api/ax/measure p50/p95 over loopback on an A1 plan at 1024 px and at 72 dpi (2384 px), against
// the in-process baseline on the same image; then what analyze reads per plan kind and text size,
// and the accuracy table of ordinary sheets.
import { execFileSync } from "node:child_process";
import { mkdtempSync, rmSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { startServer } from "../../tests/contract/harness";
import { signedUp } from "../../tests/contract/projects-fixture";
import { A1, askWithTitleBlock, AX_CASES, axPlanPdf, centreAreaSqm, regionWithin, renderAsClient, renderJpeg, roomRect, sheetOf, type AxPlan, type AxRoom } from "../../tests/support/axPlan";
import { finish, percentile, report } from "../support/measure";

const [baseline] = process.argv.slice(2);
if (!baseline) throw new Error("usage: bench.ts BASELINE_BINARY");
const ROUNDS = 21;
const PAGE = { width: A1.width, height: A1.height };
const work = mkdtempSync(join(tmpdir(), "nv-bench-ax-"));
const server = await startServer();
const person = await signedUp(server, "bench");
const token = (await person.client.auth.getSession()).data.session!.access_token;

function send(endpoint: string, body: unknown): Promise<Response> {
  return fetch(`${server.webOrigin}/api/ax/${endpoint}`, {
    method: "POST",
    headers: { "content-type": "application/json", authorization: `Bearer ${token}` },
    body: JSON.stringify(body),
  });
}

async function post(endpoint: string, body: unknown): Promise<{ ms: number; json: any }> {
  const start = performance.now();
  const response = await send(endpoint, body);
  const text = await response.text();
  if (!response.ok) throw new Error(`${endpoint} ${response.status}: ${text}`);
  return { ms: performance.now() - start, json: JSON.parse(text) };
}

const LIVING: AxRoom = { label: "거실", x: 0, y: 0, w: 6000, h: 4500, doorMm: 900 };
const BEDROOM: AxRoom = { label: "침실", x: 6000, y: 0, w: 4000, h: 4500 };
const BASE: AxPlan = { scale: 50, title: "1층 평면도", number: "A-101", rooms: [LIVING, BEDROOM] };

try {
  // Speed: measure the living room, calibrated at 1:1 so no text is read, against the baseline.
  const pdf = await axPlanPdf(BASE);
  // The target at 1,024 px (the size the client sends a measure at); the large page keeps the
  // earlier 3×.
  const targets: [longest: number, ratio: number][] = [[1024, 2], [A1.width, 3]];
  for (const [longest, target] of targets) {
    const jpeg = await renderJpeg(pdf, longest);
    const file = join(work, `plan-${longest}.jpg`);
    writeFileSync(file, jpeg);
    const { x0, y0, x1, y1 } = roomRect(BASE, LIVING);
    const body = {
      pageImageBase64: jpeg.toString("base64"),
      regionPolygon: [{ x: x0, y: y0 }, { x: x1, y: y0 }, { x: x1, y: y1 }, { x: x0, y: y1 }],
      pageSizePt: PAGE,
      pdfPointsPerMm: 1 / 0.3528,
    };
    await post("measure", body);
    const samples: number[] = [];
    for (let i = 0; i < ROUNDS; i++) samples.push((await post("measure", body)).ms);
    samples.sort((a, b) => a - b);
    const base = JSON.parse(execFileSync(baseline, [file, String(ROUNDS)], { encoding: "utf8" })) as { p50: number; p95: number };
    const p50 = percentile(samples, 0.5), p95 = percentile(samples, 0.95);
    const ratio = p50 / base.p50;
    report(`measure at ${longest} px (p50)`, ratio, `≤ ${target}×`, ratio <= target,
      `proxy p50 ${p50.toFixed(1)} ms, p95 ${p95.toFixed(1)} ms; baseline p50 ${base.p50.toFixed(1)} ms, p95 ${base.p95.toFixed(1)} ms`);
  }

  // Accuracy: known against measured area per plan kind, at 1600 px as the estimate flow sends.
  // Areas are measured on the centre of the drawn walls, by dimensions or by the scale.
  const kinds: [string, AxPlan][] = [
    ["rectangle, dimensioned", { ...BASE, rooms: [{ ...LIVING, doorMm: undefined }, BEDROOM], dimensions: { chain: [6000, 4000], sideMm: 4500 } }],
    ["rectangle", { ...BASE, rooms: [{ ...LIVING, doorMm: undefined }, BEDROOM] }],
    ["door gaps", { ...BASE, rooms: [LIVING, { ...BEDROOM, doorMm: 900 }] }],
    ["hatching", { ...BASE, rooms: [{ ...LIVING, hatch: true }, BEDROOM] }],
    ["noisy scan", { ...BASE, noise: true }],
  ];
  console.log("\nplan kind | room | known m² | measured m² | error | label read");
  for (const [kind, plan] of kinds) {
    const image = (await renderJpeg(await axPlanPdf(plan), 1600)).toString("base64");
    const { analysis } = (await post("analyze", { pageImageBase64: image, pageSizePt: PAGE })).json;
    for (const room of plan.rooms) {
      const known = centreAreaSqm(room);
      const found = regionWithin(plan, room, analysis.regions as { id: string; label: string; areaSqm: number; polygon: { x: number; y: number }[] }[]);
      const error = found ? `${(((found.areaSqm - known) / known) * 100).toFixed(1)} %` : "not found";
      console.log(`${kind} | ${room.label} | ${known.toFixed(2)} | ${found?.areaSqm.toFixed(2) ?? "-"} | ${error} | ${found?.label === room.label ? "yes" : "no"}`);
    }
    console.log(`${kind} | scale read: ${analysis.scale || "none"} (${analysis.scaleConfidence})`);
  }

  console.log("\ntext height (pt on A1, px at 1600) | labels read | scale read");
  for (const textPt of [10, 14, 18, 24, 32]) {
    const plan = { ...BASE, textPt };
    const image = (await renderJpeg(await axPlanPdf(plan), 1600)).toString("base64");
    const { analysis } = (await post("analyze", { pageImageBase64: image, pageSizePt: PAGE })).json;
    const labels = (analysis.regions as { label: string }[]).filter((r) => r.label === "거실" || r.label === "침실").length;
    console.log(`${textPt} pt (${((textPt * 1600) / A1.width).toFixed(1)} px) | ${labels}/2 | ${analysis.scale || "none"}`);
  }

  // The case table of ordinary sheets, rendered by the client's PDFium path and sent at its
  // sizes (1,600 px analyze, 1,024 px review), the title block sent as a crop where asked.
  console.log("\ncase | rooms found | worst room error | slab error | scale read | crop asked | false findings");
  for (const c of AX_CASES) {
    const pdf = await axPlanPdf(c.plan);
    const [big, small] = [await renderAsClient(pdf, 1600), await renderAsClient(pdf, 1024)];
    const page = sheetOf(c.plan);
    const analyzed = await askWithTitleBlock((body) => send("analyze", body), { pageImageBase64: big.toString("base64"), pageSizePt: page }, pdf);
    const { analysis } = JSON.parse(analyzed.text);
    const regions = analysis.regions as { id: string; areaSqm: number; polygon: { x: number; y: number }[] }[];
    let found = 0, worst = 0;
    for (const room of c.plan.rooms) {
      const region = regionWithin(c.plan, room, regions);
      if (!region) continue;
      found++;
      worst = Math.max(worst, Math.abs(region.areaSqm / centreAreaSqm(room) - 1));
    }
    const slabExpected = String(analysis.primary.evidence).includes("치수") ? c.slabSqm : c.outerSqm;
    const slab = Math.abs(analysis.primary.areaSqm / slabExpected - 1);
    const reviewed = await askWithTitleBlock((body) => send("review", body), { afterImageBase64: small.toString("base64"), mode: "consistency", pageSizePt: page }, pdf);
    const expectedFindings = c.plan.titleBlock === false ? ["title-block-missing"] : [];
    const falseFindings = (JSON.parse(reviewed.text).findings as { ruleId: string; category: string }[])
      .filter((f) => f.category !== "unreadable" && !expectedFindings.includes(f.ruleId))
      .map((f) => f.ruleId);
    console.log(`| ${c.name} | ${found}/${c.plan.rooms.length} | ${(worst * 100).toFixed(1)} % | ${(slab * 100).toFixed(1)} % | ${analysis.scale || "none"} (${analysis.scaleConfidence}) | ${analyzed.cropSent ? "yes" : "no"} | ${falseFindings.join(", ") || "none"}`);
  }
} finally {
  await server.stop();
  rmSync(work, { recursive: true, force: true });
}
finish();
