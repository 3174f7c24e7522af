// The AI proxy on plans drawn as offices draw them: A3 and A1 at 1:100, 8 to 24 pt text,
// two-level dimension chains with ticks, the scale in one title-block cell or two, a structural
// plan with member marks and a plan without a title block; rendered by the client's PDFium path
// and sent at the client's sizes (1,600 px analyze, 1,024 px review and measure).
import { afterAll, beforeAll, describe, expect, it, vi } from "vitest";
import { askWithTitleBlock, AX_CASES, axPlanPdf, centreAreaSqm, regionWithin, renderAsClient, roomRect, sheetOf, type AxCase } from "../support/axPlan";
import { samplePlan, sampleStructure } from "../../web/documents/build/publicDocuments";
import { startServer, type TestServer } from "./harness";
import { signedUp } from "./projects-fixture";

vi.setConfig({ testTimeout: 300_000 });

let server: TestServer;
let token: string;

async function ok<T>(endpoint: string, body: Record<string, unknown>, pdf: Uint8Array): Promise<T> {
  const send = (request: Record<string, unknown>) =>
    fetch(`${server.webOrigin}/api/ax/${endpoint}`, {
      method: "POST",
      headers: { "content-type": "application/json", authorization: `Bearer ${token}` },
      body: JSON.stringify(request),
    });
  const answer = await askWithTitleBlock(send, body, pdf);
  expect(answer.status, answer.text).toBe(200);
  expect(answer.titleBlockRequest, "asked once").toBeUndefined();
  return JSON.parse(answer.text) as T;
}

const off = (value: number, expected: number) => Math.abs(value / expected - 1);

beforeAll(async () => {
  server = await startServer();
  const person = await signedUp(server, "owner");
  token = (await person.client.auth.getSession()).data.session!.access_token;
}, 120_000);
afterAll(async () => {
  await server?.stop();
});

interface Analysis {
  scale: string;
  scaleConfidence: number;
  regions: { id: string; label: string; areaSqm: number; polygon: { x: number; y: number }[] }[];
  primary: { regionId: string | null; areaSqm: number; volumeM3: number; thicknessM: number; evidence: string };
}
interface Finding {
  ruleId: string;
  category: string;
}

async function imagesOf(c: AxCase) {
  const pdf = await axPlanPdf(c.plan);
  const [analyze, measure] = [await renderAsClient(pdf, 1600), await renderAsClient(pdf, 1024)];
  return { pdf, analyze: analyze.toString("base64"), measure: measure.toString("base64") };
}

describe.each(AX_CASES)("$name", (c) => {
  const page = sheetOf(c.plan);
  let images: Awaited<ReturnType<typeof imagesOf>>;
  beforeAll(async () => {
    images = await imagesOf(c);
  }, 120_000);

  it("reads the scale or leaves it honestly unread, the rooms and the slab inside the dimension chains", async () => {
    const { analysis } = await ok<{ analysis: Analysis }>("analyze", { pageImageBase64: images.analyze, pageSizePt: page }, images.pdf);
    // A scale never comes out wrong; where none is written, agreeing dimensions may propose one,
    // trusted less than a written one.
    expect(["", c.writtenScale ?? "1:100"]).toContain(analysis.scale);
    if (c.writtenScale) {
      expect(analysis.scale).toBe(c.writtenScale);
      expect(analysis.scaleConfidence).toBeGreaterThanOrEqual(0.7);
    } else if (analysis.scale) {
      expect(analysis.scaleConfidence).toBeLessThan(0.7);
    }
    // Rooms by place: small Korean labels are not all read; nothing but the rooms and the slab.
    for (const room of c.plan.rooms) {
      const region = regionWithin(c.plan, room, analysis.regions);
      expect(region, room.label).toBeDefined();
      if (analysis.scale) expect(off(region!.areaSqm, centreAreaSqm(room)), room.label).toBeLessThan(0.02);
    }
    expect(analysis.regions.length).toBe(c.plan.rooms.length + 1);
    expect(analysis.primary.regionId).toBe("outline");
    if (analysis.scale) {
      // By its overall dimensions where both are read, else by the scale to the walls' outer faces.
      const slab = analysis.primary.evidence.includes("치수") ? c.slabSqm : c.outerSqm;
      expect(off(analysis.primary.areaSqm, slab), analysis.primary.evidence).toBeLessThan(0.02);
      expect(analysis.primary.volumeM3).toBeCloseTo(analysis.primary.areaSqm * analysis.primary.thicknessM, 2);
    }
  });

  it("reviews the correct plan without a mismatch, and says missing only where the block was read without the field", async () => {
    const { findings } = await ok<{ findings: Finding[] }>("review", { afterImageBase64: images.measure, mode: "consistency", pageSizePt: page }, images.pdf);
    const reported = findings.filter((f) => f.category !== "unreadable").map((f) => f.ruleId);
    expect(reported).toEqual(c.plan.titleBlock === false ? ["title-block-missing"] : []);
  });

  it.runIf(c.writtenScale)("answers questions from the title block as the other endpoints read it", async () => {
    const ask = async (question: string) =>
      (await ok<{ answer: { answer: string } }>("qa", { pageImageBase64: images.measure, question, pageSizePt: page }, images.pdf)).answer.answer;
    expect(await ask("축척은?")).toContain(`축척은 ${c.writtenScale}`);
    expect(await ask("도면번호는?")).toContain(`도면번호: ${c.plan.number}`);
  });

  it.runIf(c.writtenScale)("measures a room dragged exactly on the centre of its drawn walls at the written scale", async () => {
    const room = c.plan.rooms[0]!;
    const { x0, y0, x1, y1 } = roomRect(c.plan, room);
    const { suggestion } = await ok<{ suggestion: { result: { valueInSqm: number; displayText: string } } }>(
      "measure",
      { pageImageBase64: images.measure, regionPolygon: [{ x: x0, y: y0 }, { x: x1, y: y0 }, { x: x1, y: y1 }, { x: x0, y: y1 }], pageSizePt: page },
      images.pdf,
    );
    expect(suggestion.result.displayText).toContain(c.writtenScale!);
    expect(off(suggestion.result.valueInSqm, centreAreaSqm(room))).toBeLessThan(c.measureTolerance ?? 0.02);
  });
});

// The product's own sample plan: a grid line and two door leaves run across 거실 (4.2 × 7.8 m
// on its wall centres); the client sends it at 1,024 px with the page set to 1:50.
describe("the sample plan", () => {
  const pagePt = { width: 1190.55, height: 841.89 };
  const at = (mm: number) => (mm / 50) * (72 / 25.4);
  const [x0, x1] = [170 + at(4200), 170 + at(8400)].map((x) => x / pagePt.width);
  const [y0, y1] = [190 + at(7800), 190].map((y) => 1 - y / pagePt.height);
  const livingRoom = [{ x: x0, y: y0 }, { x: x1, y: y0 }, { x: x1, y: y1 }, { x: x0, y: y1 }];

  it.each([
    ["with the page set to 1:50", { pdfPointsPerMm: at(1) }],
    ["at the scale its title block gives", {}],
  ])("measures 거실 whole, not split by the grid line across it, %s", async (_, scale) => {
    const pdf = await samplePlan();
    const image = (await renderAsClient(pdf, 1024)).toString("base64");
    const { suggestion } = await ok<{ suggestion: { result: { valueInSqm: number } } }>(
      "measure",
      { pageImageBase64: image, regionPolygon: livingRoom, pageSizePt: pagePt, ...scale },
      pdf,
    );
    expect(off(suggestion.result.valueInSqm, 4.2 * 7.8)).toBeLessThan(0.02);
  });
});

// Both sample sheets write scale and number in two-cell rows of a five-row title block.
describe("the sample sheets", () => {
  const pagePt = { width: 1190.55, height: 841.89 };
  it.each([
    ["sample.pdf", samplePlan, "1:50", "A-101"],
    ["sample-struct.pdf", sampleStructure, "1:200", "S-201"],
  ])("%s is reviewed without calling a written field missing, and questions read its scale and number", async (_, make, scale, number) => {
    const pdf = await make();
    const image = (await renderAsClient(pdf, 1024)).toString("base64");
    const { findings } = await ok<{ findings: Finding[] }>("review", { afterImageBase64: image, mode: "consistency", pageSizePt: pagePt }, pdf);
    expect(findings.filter((f) => f.category === "missing").map((f) => f.ruleId)).toEqual([]);
    const ask = async (question: string) =>
      (await ok<{ answer: { answer: string } }>("qa", { pageImageBase64: image, question, pageSizePt: pagePt }, pdf)).answer.answer;
    expect(await ask("축척은?")).toContain(`축척은 ${scale}`);
    expect(await ask("도면번호는?")).toContain(`도면번호: ${number}`);
  });
});
