// The web application's AI client against the real proxy: the engine, its answers read into
// the estimate flow, and each failure arriving as the kind of error the panels show.
import { mkdtemp, rm } from "node:fs/promises";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { afterAll, beforeAll, describe, expect, it, vi } from "vitest";
import { createAxEngine, type AxEngine } from "../../web/assistant/engine";
import { createAx1EstimateStore } from "../../web/assistant/estimate/estimateStore";
import { AXNoCredentialError, AxProxyError } from "../../web/assistant/proxy";
import { sessionTokenSource } from "../../web/assistant/token";
import { calibrateFromScale } from "../../web/markups/calibration";
import { A1, centreAreaSqm, planImage, roomRect, type AxPlan } from "../support/axPlan";
import { startServer, type TestServer } from "./harness";
import { signedUp } from "./projects-fixture";

// Image reading waits on the machine: a test lasts as long as the proxy's raised budget allows.
vi.setConfig({ testTimeout: 180_000 });
// The server gives a test's AI request two minutes (the harness's budget); the client waits as
// long, so a loaded machine shows the proxy's answer, not the browser's 60 s give-up.
const SLOW_MACHINE_MS = 125_000;

const ROOM = { label: "거실", x: 0, y: 0, w: 20000, h: 12000 };
const PLAN: AxPlan = { rooms: [ROOM], scale: 100, scaleText: "1:100" };
const UNSCALED: AxPlan = { rooms: [ROOM], scale: 100, scaleText: null };
const calibration = calibrateFromScale("1:100");

let server: TestServer;
let unprovisioned: TestServer;
let emptyTessdata: string;
let engine: AxEngine;
let image: string;

beforeAll(async () => {
  emptyTessdata = await mkdtemp(join(tmpdir(), "norvane-no-tessdata-"));
  [server, unprovisioned] = await Promise.all([startServer(), startServer({ env: { NORVANE_TESSDATA: emptyTessdata } })]);
  const person = await signedUp(server, "적산");
  engine = createAxEngine({ proxyUrl: server.webOrigin, getToken: sessionTokenSource(person.client), timeoutMs: SLOW_MACHINE_MS });
  image = await planImage(PLAN, 1600);
}, 120_000);

afterAll(async () => {
  await Promise.all([server?.stop(), unprovisioned?.stop()]);
  await rm(emptyTessdata, { recursive: true, force: true });
});

function within(actual: number, expected: number, fraction: number) {
  expect(Math.abs(actual - expected) / expected).toBeLessThan(fraction);
}

describe("the AI client against the proxy", () => {
  it("reads the scale and the room of a plan and proposes its slab at the page's calibration", async () => {
    const analysis = await engine.requestAnalysis({ pageImageBase64: image, pageSizePt: A1, pdfPointsPerMm: calibration.pdfPointsPerMm });
    const store = createAx1EstimateStore({ pageSize: A1, calibration, drawnEvidence: "" });
    await store.analyze(async () => analysis);
    expect(store.detectedScale()).toBe("1:100");
    const room = analysis.regions.find((r) => r.label === "거실");
    expect(room).toBeDefined();
    store.propose(room!.id);
    await new Promise((done) => setTimeout(done, 550));
    const proposal = store.getState().suggestion!;
    expect(proposal.status).toBe("proposed");
    within(proposal.area, centreAreaSqm(ROOM), 0.02);
    expect(proposal.vol).toBeCloseTo(proposal.area * proposal.thickness, 6);
  });

  it("measures a dragged rectangle around the room", async () => {
    const r = roomRect(PLAN, ROOM);
    const pad = 0.01;
    const regionPolygon = [
      { x: r.x0 - pad, y: r.y0 - pad },
      { x: r.x1 + pad, y: r.y0 - pad },
      { x: r.x1 + pad, y: r.y1 + pad },
      { x: r.x0 - pad, y: r.y1 + pad },
    ];
    const suggestion = await engine.requestMeasurement({
      pageImageBase64: await planImage(PLAN, 1024),
      regionPolygon,
      pageSizePt: A1,
      userPrompt: "선택된 영역의 면적을 측정해 주세요",
      pdfPointsPerMm: calibration.pdfPointsPerMm,
    });
    within(suggestion.result.valueInSqm, centreAreaSqm(ROOM), 0.02);
    expect(engine.suggestions.getById(suggestion.id)?.status).toBe("pending");
    expect(engine.processing).toBe(false);
  });

  it("reports each refusal as the error its screen shows, with the proxy's sentence", async () => {
    const unsigned = createAxEngine({ proxyUrl: server.webOrigin, getToken: () => null, timeoutMs: SLOW_MACHINE_MS });
    const failures = await Promise.all([
      unsigned.requestAnalysis({ pageImageBase64: image, pageSizePt: A1 }).catch((e: unknown) => e),
      engine.requestMeasurement({ pageImageBase64: await planImage(UNSCALED, 1024), regionPolygon: [{ x: 0.1, y: 0.1 }, { x: 0.5, y: 0.1 }, { x: 0.5, y: 0.5 }, { x: 0.1, y: 0.5 }], pageSizePt: A1 }).catch((e: unknown) => e),
    ]);
    const question = await engine.askQuestion({ pageImageBase64: image, question: "가".repeat(2001), pageSizePt: A1 }).catch((e: unknown) => e);
    const seen = [...failures, question].map((e) => [e instanceof AxProxyError, (e as AxProxyError).status]);
    expect(seen).toEqual([[true, 401], [true, 422], [true, 400]]);
    expect((failures[0] as Error).message).toMatch(/^AI proxy error 401: .*로그인/);
    expect((failures[1] as Error).message).toBe("AI proxy error 422: 축척을 읽을 수 없습니다 — 축척 도구로 먼저 설정하세요.");
    expect(engine.processing).toBe(false);
  });

  it("shows a proxy without OCR data as the no-credential state, and only for measure and analyze", async () => {
    const person = await signedUp(unprovisioned, "설정전");
    const bare = createAxEngine({ proxyUrl: unprovisioned.webOrigin, getToken: sessionTokenSource(person.client), timeoutMs: SLOW_MACHINE_MS });
    const store = createAx1EstimateStore({ pageSize: A1, calibration: null, drawnEvidence: "" });
    await store.analyze((signal) => bare.requestAnalysis({ pageImageBase64: image, pageSizePt: A1 }, signal));
    expect(store.getState().analysisStatus).toBe("no-credential");
    const analyse = await bare.requestAnalysis({ pageImageBase64: image, pageSizePt: A1 }).catch((e: unknown) => e);
    expect(analyse).toBeInstanceOf(AXNoCredentialError);
    const question = await bare.askQuestion({ pageImageBase64: image, question: "축척은?", pageSizePt: A1 }).catch((e: unknown) => e);
    expect(question).toBeInstanceOf(AxProxyError);
    expect((question as AxProxyError).status).toBe(503);
  });
});
