// The AI proxy on a plan drawn as offices draw it: A3 at 1:100, 8 pt text (title block digits
// about 10 px at the 1,600 px the client sends), two-level dimension chains with ticks.
import { afterAll, beforeAll, describe, expect, it, vi } from "vitest";
import { A3, A3_FOUR_ROOMS, A3_FOUR_ROOMS_SLAB_SQM, axPlanPdf, centreAreaSqm, regionWithin, renderJpeg, roomRect, type AxPlan } from "../support/axPlan";
import { startServer, type TestServer } from "./harness";
import { signedUp } from "./projects-fixture";

vi.setConfig({ testTimeout: 180_000 });

const PAGE = { width: A3.width, height: A3.height };
const PLAN = A3_FOUR_ROOMS;
const STYLES = ["one-cell", "two-cell"] as const;

let server: TestServer;
let token: string;
const images = new Map<string, { analyze: string; measure: string }>();

async function ok<T>(endpoint: string, body: unknown): Promise<T> {
  const response = await fetch(`${server.webOrigin}/api/ax/${endpoint}`, {
    method: "POST",
    headers: { "content-type": "application/json", authorization: `Bearer ${token}` },
    body: JSON.stringify(body),
  });
  const text = await response.text();
  expect(response.status, text).toBe(200);
  return JSON.parse(text) as T;
}

const off = (value: number, expected: number) => Math.abs(value / expected - 1);

beforeAll(async () => {
  server = await startServer();
  const person = await signedUp(server, "owner");
  token = (await person.client.auth.getSession()).data.session!.access_token;
  for (const titleStyle of STYLES) {
    const pdf = await axPlanPdf({ ...PLAN, titleStyle });
    const [analyze, measure] = await Promise.all([renderJpeg(pdf, 1600), renderJpeg(pdf, 1024)]);
    images.set(titleStyle, { analyze: analyze.toString("base64"), measure: measure.toString("base64") });
  }
}, 60_000);
afterAll(async () => {
  await server?.stop();
});

interface Analysis {
  scale: string;
  scaleConfidence: number;
  regions: { id: string; label: string; areaSqm: number; polygon: { x: number; y: number }[] }[];
  primary: { regionId: string | null; areaSqm: number; volumeM3: number; thicknessM: number };
}

describe.each(STYLES)("a title block written %s", (style) => {
  it("reads the written scale, the four rooms on their drawn lines and the slab inside the dimension chains", async () => {
    const { analysis } = await ok<{ analysis: Analysis }>("analyze", { pageImageBase64: images.get(style)!.analyze, pageSizePt: PAGE });
    expect(analysis.scale).toBe("1:100");
    expect(analysis.scaleConfidence).toBeGreaterThanOrEqual(0.7);
    // Rooms by place: 8 pt Korean labels are not all read at this size.
    for (const room of PLAN.rooms) {
      const region = regionWithin(PLAN, room, analysis.regions);
      expect(region, room.label).toBeDefined();
      expect(off(region!.areaSqm, centreAreaSqm(room)), room.label).toBeLessThan(0.02);
    }
    expect(analysis.primary.regionId).toBe("outline");
    expect(off(analysis.primary.areaSqm, A3_FOUR_ROOMS_SLAB_SQM)).toBeLessThan(0.02);
    expect(analysis.primary.volumeM3).toBeCloseTo(analysis.primary.areaSqm * analysis.primary.thicknessM, 2);
  });

  it("reviews the correct plan without a mismatch on its dimensions and without a field missing that is written", async () => {
    const { findings } = await ok<{ findings: { ruleId: string; category: string }[] }>("review", {
      afterImageBase64: images.get(style)!.measure,
      mode: "consistency",
      pageSizePt: PAGE,
    });
    // Small words the reader could not make out may be reported unread, never missing.
    expect(findings.filter((f) => f.category !== "unreadable").map((f) => f.ruleId)).toEqual([]);
  });
});

describe("measure", () => {
  it("measures a room dragged exactly on the centre of its drawn walls", async () => {
    const [living, kitchen] = PLAN.rooms as [AxPlan["rooms"][0], AxPlan["rooms"][0]];
    for (const room of [living, kitchen]) {
      const { x0, y0, x1, y1 } = roomRect(PLAN, room);
      const { suggestion } = await ok<{ suggestion: { result: { valueInSqm: number; displayText: string } } }>("measure", {
        pageImageBase64: images.get("one-cell")!.measure,
        regionPolygon: [{ x: x0, y: y0 }, { x: x1, y: y0 }, { x: x1, y: y1 }, { x: x0, y: y1 }],
        pageSizePt: PAGE,
      });
      expect(suggestion.result.displayText, room.label).toContain("1:100");
      expect(off(suggestion.result.valueInSqm, centreAreaSqm(room)), room.label).toBeLessThan(0.02);
    }
  });
});
