// The AI proxy on the product web origin, against drawn plans whose rooms, scale and texts are known.
import { request } from "node:http";
import { afterAll, beforeAll, describe, expect, it, vi } from "vitest";
import { acceptInvitation, createInvitation, createProject } from "../../web/projects/service";
import {
  A1,
  A3_FOUR_ROOMS,
  axPlanPdf,
  centreAreaSqm,
  planImage,
  renderJpeg,
  roomRect,
  type AxPlan,
} from "../support/axPlan";
import { startServer, type TestServer } from "./harness";
import { signedUp, type Person } from "./projects-fixture";

// Image reading waits on the machine: a test lasts as long as the proxy's raised budget allows.
vi.setConfig({ testTimeout: 180_000 });

const PAGE = { width: A1.width, height: A1.height };
const PLAN: AxPlan = {
  scale: 50,
  title: "1층 평면도",
  number: "A-101",
  rooms: [
    { label: "거실", x: 0, y: 0, w: 6000, h: 4500, doorMm: 900 },
    { label: "침실", x: 6000, y: 0, w: 4000, h: 4500 },
  ],
  dimensions: { chain: [6000, 4000], sideMm: 4500 },
  notes: ["피복두께: 슬래브 15, 보 40", "기둥 주근 HD40@150"],
};
const [LIVING, BEDROOM] = PLAN.rooms as [AxPlan["rooms"][0], AxPlan["rooms"][0]];

let server: TestServer;
let owner: Person;
let token: string;
let images: { plan1024: string; plan1600: string; unscaled: string; blank: string };

async function tokenOf(person: Person): Promise<string> {
  return (await person.client.auth.getSession()).data.session!.access_token;
}

function post(endpoint: string, body: unknown, bearer: string | null = token) {
  return fetch(`${server.webOrigin}/api/ax/${endpoint}`, {
    method: "POST",
    headers: { "content-type": "application/json", ...(bearer ? { authorization: `Bearer ${bearer}` } : {}) },
    body: typeof body === "string" ? body : JSON.stringify(body),
  });
}

async function ok<T>(endpoint: string, body: unknown): Promise<T> {
  const response = await post(endpoint, body);
  const text = await response.text();
  expect(response.status, text).toBe(200);
  return JSON.parse(text) as T;
}

const rectPolygon = ({ x0, y0, x1, y1 }: { x0: number; y0: number; x1: number; y1: number }, grow = 0.01) => [
  { x: x0 - grow, y: y0 - grow },
  { x: x1 + grow, y: y0 - grow },
  { x: x1 + grow, y: y1 + grow },
  { x: x0 - grow, y: y1 + grow },
];

beforeAll(async () => {
  server = await startServer();
  owner = await signedUp(server, "owner");
  token = await tokenOf(owner);
  const pdf = await axPlanPdf(PLAN);
  const [plan1024, plan1600] = await Promise.all([renderJpeg(pdf, 1024), renderJpeg(pdf, 1600)]);
  images = {
    plan1024: plan1024.toString("base64"),
    plan1600: plan1600.toString("base64"),
    unscaled: await planImage({ scale: 50, scaleText: null, rooms: [LIVING] }, 1024),
    blank: await planImage({ scale: 50, scaleText: null, frame: false, rooms: [] }, 1024),
  };
}, 60_000);
afterAll(async () => {
  await server?.stop();
});

describe("refusals", () => {
  // The estimate, question and review callers show a failed body as it stands: a sentence.
  it("answers each endpoint's errors in its own style", async () => {
    const cases: [string, () => Promise<Response>, number, "text" | "json"][] = [
      ["unknown endpoint", () => post("nothing", {}), 404, "text"],
      ["GET", () => fetch(`${server.webOrigin}/api/ax/measure`, { headers: { authorization: `Bearer ${token}` } }), 405, "text"],
      ["no token", () => post("measure", {}, null), 401, "text"],
      ["the publishable key", () => post("measure", {}, server.publishableKey), 401, "text"],
      ["a forged token", () => post("qa", {}, `${token}x`), 401, "text"],
      ["floor-suggest without a token", () => post("floor-suggest", {}, null), 401, "json"],
      ["bad JSON", () => post("review", "not json"), 400, "text"],
      ["bad JSON to floor-suggest", () => post("floor-suggest", "{"), 400, "json"],
      ["template-analyze without a set", () => post("template-analyze", {}), 400, "json"],
      ["report-summary without a report", () => post("report-summary", {}), 400, "json"],
    ];
    for (const [name, send, status, style] of cases) {
      const response = await send();
      const body = await response.text();
      expect([name, response.status]).toEqual([name, status]);
      if (style === "text") {
        expect(response.headers.get("content-type"), name).toContain("text/plain");
        expect(body, name).toMatch(/[가-힣]/);
      } else {
        expect(JSON.parse(body).error, name).toMatch(/[가-힣]/);
      }
    }
  });

  it("refuses a body over 32 MB by its length before reading it", async () => {
    const status = await new Promise<number>((done, fail) => {
      const req = request(`${server.webOrigin}/api/ax/analyze`, {
        method: "POST",
        headers: { authorization: `Bearer ${token}`, "content-type": "application/json", "content-length": String(32 * 1024 * 1024 + 1) },
      }, (res) => {
        res.resume();
        done(res.statusCode!);
      });
      req.on("error", fail);
      req.end();
    });
    expect(status).toBe(413);
  });

  it("checks images, polygons, page sizes and questions before any work", async () => {
    const good = {
      pageImageBase64: images.plan1024,
      regionPolygon: rectPolygon(roomRect(PLAN, LIVING)),
      pageSizePt: PAGE,
      question: "축척은?",
    };
    // A PNG header declaring 9000 × 100 pixels: refused from the header alone.
    const huge = Buffer.concat([Buffer.from("89504e470d0a1a0a0000000d49484452", "hex"), Buffer.from([0, 0, 0x23, 0x28, 0, 0, 0, 100, 8, 0, 0, 0, 0])]);
    const cases: [string, string, Record<string, unknown>, number][] = [
      ["no image", "measure", { pageImageBase64: undefined }, 400],
      ["a GIF", "measure", { pageImageBase64: Buffer.from("GIF89a\x01\x00\x01\x00").toString("base64") }, 400],
      ["9000 px a side", "analyze", { pageImageBase64: huge.toString("base64") }, 413],
      ["a point outside the page", "measure", { regionPolygon: [{ x: 0, y: 0 }, { x: 1.5, y: 0 }, { x: 1, y: 1 }] }, 400],
      ["a NaN in disguise", "measure", { regionPolygon: [{ x: 0, y: 0 }, { x: "NaN", y: 0 }, { x: 1, y: 1 }] }, 400],
      ["a zero page", "analyze", { pageSizePt: { width: 0, height: 100 } }, 400],
      ["a negative calibration", "measure", { pdfPointsPerMm: -2 }, 400],
      ["a long question", "qa", { question: "가".repeat(2001) }, 400],
      ["a corrupt JPEG", "analyze", { pageImageBase64: images.plan1024.slice(0, 2000) }, 400],
    ];
    for (const [name, endpoint, change, status] of cases) {
      const response = await post(endpoint, { ...good, ...change });
      expect([name, response.status, await response.text()]).toEqual([name, status, expect.stringMatching(/[가-힣]/)]);
    }
    expect((await post("qa", { ...good, question: "가".repeat(2000) })).status).toBe(200);
  });

  it("asks for a scale when there is neither a calibration nor a readable one", async () => {
    const response = await post("measure", {
      pageImageBase64: images.unscaled,
      regionPolygon: rectPolygon(roomRect(PLAN, LIVING)),
      pageSizePt: PAGE,
    });
    expect(response.status).toBe(422);
    expect(await response.text()).toBe("축척을 읽을 수 없습니다 — 축척 도구로 먼저 설정하세요.");
  });
});

interface Suggestion {
  confidence: number;
  status: string;
  result: { value: number; unit: string; valueInSqm: number; displayText: string };
  evidence: { label: string; polygon: { x: number; y: number }[] };
}

describe("measure", () => {
  const measure = (polygon: { x: number; y: number }[], extra = {}) =>
    ok<{ suggestion: Suggestion }>("measure", { pageImageBase64: images.plan1024, regionPolygon: polygon, pageSizePt: PAGE, ...extra });

  it("finds the room filling the rectangle, at the title block's scale or the calibration", async () => {
    const read = (await measure(rectPolygon(roomRect(PLAN, LIVING)))).suggestion;
    expect(read.status).toBe("pending");
    expect(Math.abs(read.result.valueInSqm / centreAreaSqm(LIVING) - 1)).toBeLessThan(0.02);
    expect(read.result.displayText).toContain("1:50");
    expect(read.confidence).toBeGreaterThan(0.5);
    // A calibration of 1:100 quadruples the area and is named.
    const calibrated = (await measure(rectPolygon(roomRect(PLAN, BEDROOM)), { pdfPointsPerMm: 1 / (0.3528 * 100) })).suggestion;
    expect(Math.abs(calibrated.result.valueInSqm / (4 * centreAreaSqm(BEDROOM)) - 1)).toBeLessThan(0.02);
    expect(calibrated.result.displayText).toContain("1:100");
  });

  it("answers the rectangle itself, with low confidence, where no room fills it", async () => {
    const empty = { x0: 0.5, y0: 0.3, x1: 0.6, y1: 0.4 };
    const { suggestion } = await measure(rectPolygon(empty, 0));
    expect(suggestion.confidence).toBeLessThanOrEqual(0.3);
    const expected = (0.1 * A1.width * 0.3528 * 50 * 0.1 * A1.height * 0.3528 * 50) / 1e6;
    expect(Math.abs(suggestion.result.valueInSqm / expected - 1)).toBeLessThan(0.03);
  });
});

interface Analysis {
  scale: string;
  scaleConfidence: number;
  regions: { id: string; label: string; areaSqm: number; confidence: number; dimensionsUsed: string[]; polygon: { x: number; y: number }[] }[];
  primary: { regionId: string | null; areaSqm: number; volumeM3: number; thicknessM: number; confidence: number; evidence: string };
}

describe("analyze", () => {
  it("finds the rooms with their labels, their areas from the dimensions, the scale and the building outline", async () => {
    const { analysis } = await ok<{ analysis: Analysis }>("analyze", { pageImageBase64: images.plan1600, pageSizePt: PAGE });
    expect(analysis.scale).toBe("1:50");
    expect(analysis.scaleConfidence).toBeGreaterThanOrEqual(0.9); // written and measured agree
    const byLabel = new Map(analysis.regions.map((r) => [r.label, r]));
    for (const room of [LIVING, BEDROOM]) {
      const region = byLabel.get(room.label!)!;
      expect(region, room.label).toBeDefined();
      expect(region.dimensionsUsed.length).toBe(2);
      expect(Math.abs(region.areaSqm / centreAreaSqm(room) - 1)).toBeLessThan(0.02);
    }
    expect(analysis.regions.every((r) => r.id !== "deck" && r.id !== "__primary__")).toBe(true);
    const outline = analysis.regions.find((r) => r.id === analysis.primary.regionId)!;
    expect(outline).toBeDefined();
    expect(Math.abs(analysis.primary.areaSqm / 45 - 1)).toBeLessThan(0.02);
    expect(analysis.primary.thicknessM).toBe(0.24);
    expect(analysis.primary.volumeM3).toBeCloseTo(analysis.primary.areaSqm * 0.24, 2);
  });

  it("gives no scale and no areas on a plan without one, and areas at a calibration sent with it", async () => {
    const body = { pageImageBase64: images.unscaled, pageSizePt: PAGE };
    const { analysis } = await ok<{ analysis: Analysis }>("analyze", body);
    expect(analysis.scale).toBe("");
    expect(analysis.regions.length).toBeGreaterThan(0);
    expect(analysis.regions.every((r) => r.areaSqm === 0 && r.confidence === 0)).toBe(true);
    const calibrated = (await ok<{ analysis: Analysis }>("analyze", { ...body, pdfPointsPerMm: 1 / (0.3528 * 50) })).analysis;
    const living = calibrated.regions.find((r) => r.label === "거실")!;
    expect(Math.abs(living.areaSqm / centreAreaSqm(LIVING) - 1)).toBeLessThan(0.02);
  });
});

interface Answer {
  id: string;
  question: string;
  answer: string;
  confidence: number;
  locations: { point: { x: number; y: number }; label: string }[];
  createdAt: string;
}

describe("qa", () => {
  const ask = async (question: string) =>
    (await ok<{ answer: Answer }>("qa", { pageImageBase64: images.plan1600, pageSizePt: PAGE, question })).answer;

  it("answers the scale, places, counts and the title block from the plan", async () => {
    expect((await ask("이 도면 축척이 뭐야?")).answer).toContain("1:50");
    const where = await ask("침실은 어디에 있어?");
    expect(where.locations.map((l) => l.label)).toEqual(["침실"]);
    const centre = roomRect(PLAN, BEDROOM);
    expect(where.locations[0]!.point.x).toBeGreaterThan(centre.x0);
    expect(where.locations[0]!.point.x).toBeLessThan(centre.x1);
    expect((await ask("방이 몇 개야?")).locations.length).toBe(2);
    const title = await ask("도면명과 도면번호 알려줘");
    expect(title.answer).toContain("A-101");
    expect(title.answer).toContain("평면도");
    expect(Date.parse(title.createdAt)).not.toBeNaN();
  });

  it("says what it can answer when a question needs a language model", async () => {
    const answer = await ask("이 설계의 장단점을 평가해 줘");
    expect(answer.confidence).toBe(0);
    expect(answer.answer).toContain("언어 모델");
    expect(answer.answer).toContain("축척");
  });
});

interface Finding {
  category: string;
  outputType: string;
  severity: string;
  ruleId: string;
  requiresEngineerReview: boolean | "unknown";
  kdsRef?: { clause: string; version: string };
  region: { x: number; y: number }[];
}

describe("review", () => {
  const review = async (after: string, before?: string) =>
    (await ok<{ findings: Finding[] }>("review", { afterImageBase64: after, beforeImageBase64: before, mode: "consistency", pageSizePt: PAGE })).findings;

  it("flags a chain that misses its overall dimension, an unlisted bar, a thin cover and a title block without a number", async () => {
    const wrong = await planImage({ ...PLAN, number: undefined, dimensions: { chain: [6000, 4000], overallMm: 10500, sideMm: 4500 } }, 1600);
    const findings = await review(wrong);
    const rules = new Map(findings.map((f) => [f.ruleId, f]));
    expect(rules.get("dimension-chain-total")).toMatchObject({ category: "mismatch", outputType: "모순", severity: "error" });
    expect(rules.get("rebar-mark-unlisted")).toMatchObject({ outputType: "이상치" });
    expect(rules.get("cover-below-minimum")).toMatchObject({ severity: "warning", requiresEngineerReview: true, kdsRef: { clause: "KDS 14 20 50" } });
    expect(rules.get("title-block-number")).toMatchObject({ category: "missing", outputType: "누락" });
    expect(rules.has("title-block-scale")).toBe(false);
    for (const finding of findings) for (const p of finding.region) expect(p.x >= 0 && p.x <= 1 && p.y >= 0 && p.y <= 1).toBe(true);
  });

  it("says so when a page has no readable text, and marks what changed since the before image", async () => {
    const blank = await review(images.blank);
    expect(blank).toHaveLength(1);
    expect(blank[0]).toMatchObject({ severity: "info", requiresEngineerReview: "unknown", ruleId: "text-unreadable" });
    const changed = await review(images.plan1024, images.unscaled);
    expect(changed.filter((f) => f.category === "change").length).toBeGreaterThan(0);
  });
});

describe("floor-suggest", () => {
  let projectId: string;
  let viewer: Person;
  let stranger: Person;
  beforeAll(async () => {
    projectId = (await createProject(owner.client, owner, { name: "한빛 타워", site: "서울" })).id;
    [viewer, stranger] = await Promise.all([signedUp(server, "viewer"), signedUp(server, "stranger")]);
    const invitation = await createInvitation(owner.client, projectId, viewer.email, "viewer");
    await acceptInvitation(viewer.client, invitation.token!);
  }, 120_000);

  it("reads each page's title, kind and floors; a page that is no image gets confidence 0", async () => {
    // Titles in English, which the Korean model reads as "가 PLAN", on A3 in either kind of cell.
    const [basement, section, first, second] = await Promise.all([
      planImage({ ...PLAN, title: "지하1층 평면도" }, 1568),
      planImage({ ...PLAN, title: "A-A 단면도" }, 1568),
      planImage({ ...A3_FOUR_ROOMS, title: "1F PLAN", textPt: 8, titleStyle: "two-cell" }, 1568),
      planImage({ ...A3_FOUR_ROOMS, title: "2F PLAN", textPt: 8, titleStyle: "one-cell" }, 1568),
    ]);
    const response = await post("floor-suggest", {
      projectId,
      pages: [
        { index: 0, imageBase64: images.plan1600 },
        { index: 1, imageBase64: basement },
        { index: 2, imageBase64: section },
        { index: 3, imageBase64: "bm90IGFuIGltYWdl" },
        { index: 4, imageBase64: first },
        { index: 5, imageBase64: second },
      ],
    });
    expect(response.status).toBe(200);
    const { pages } = (await response.json()) as { pages: { index: number; title: string; floors: string[]; kind: string; confidence: number }[] };
    expect(pages.map((p) => [p.index, p.kind, p.floors])).toEqual([
      [0, "floor_plan", ["1F"]],
      [1, "floor_plan", ["B1"]],
      [2, "section", []],
      [3, "other", []],
      [4, "floor_plan", ["1F"]],
      [5, "floor_plan", ["2F"]],
    ]);
    expect(pages[0]!.title).toContain("평면도");
    for (const i of [0, 4, 5]) expect(pages[i]!.confidence).toBeGreaterThanOrEqual(0.6);
    expect(pages[3]!.confidence).toBe(0);
  });

  it("refuses a viewer and a stranger", async () => {
    for (const person of [viewer, stranger]) {
      const response = await post("floor-suggest", { projectId, pages: [{ index: 0, imageBase64: images.plan1024 }] }, await tokenOf(person));
      expect(response.status).toBe(403);
      expect((await response.json()).error).toMatch(/권한/);
    }
    expect((await post("floor-suggest", { projectId: "not-a-uuid", pages: [] })).status).toBe(400);
  });
});
