import { describe, expect, it, vi } from "vitest";
import { findingOutputType, readAnalysis, readAnswer, readFindings, readSuggestion } from "./answers";
import recorded from "./fixtures/answers.json";
import { createAxEngine, ENGINE_BUSY } from "./engine";
import { createFindingsStore, createSuggestionStore } from "./stores";

const page = { width: 1190, height: 842 };

/** A proxy that answers each endpoint with the recorded body, or holds it until released. */
function recordedProxy() {
  const held = new Map<string, () => void>();
  const hold = new Set<string>();
  const fetch = vi.fn(async (url: string) => {
    const endpoint = url.split("/api/ax/")[1] as keyof typeof recorded;
    if (hold.has(endpoint)) await new Promise<void>((resolve) => held.set(endpoint, resolve));
    return new Response(JSON.stringify(recorded[endpoint]), { status: 200 });
  });
  return { fetch, hold: (e: string) => hold.add(e), release: (e: string) => held.get(e)?.() };
}

describe("recorded answers", () => {
  it("reads a measurement suggestion", () => {
    const s = readSuggestion(recorded.measure);
    expect(s).toMatchObject({ id: "sg_1", status: "pending", confidence: 0.82, result: { valueInSqm: 24.5, displayText: "24.50 ㎡ (1:100)" } });
    expect(s.evidence.polygon).toHaveLength(4);
  });

  it("reads an analysis and drops regions without an outline", () => {
    const a = readAnalysis(recorded.analyze);
    expect(a.regions.map((r) => r.id)).toEqual(["r1", "r2"]);
    expect(a.primary).toMatchObject({ regionId: "r1", thicknessM: 0.21 });
  });

  it("reads an answer's time and keeps only locations with a point", () => {
    const a = readAnswer(recorded.qa);
    expect(a.createdAt).toEqual(new Date("2026-12-16T07:00:00.000Z"));
    expect(a.locations.map((l) => l.label)).toEqual(["거실"]);
  });

  it("reads findings with their evidence, standard reference and engineer flag", () => {
    const [chain, cover, unreadable] = readFindings(recorded.review);
    expect(chain!.evidence!.sources).toEqual([{ label: "합계", value: "11000" }, { label: "전체", value: "12000" }]);
    expect(cover).toMatchObject({ kdsRef: { clause: "KDS 14 20 50 4.3", version: "2022" }, requiresEngineerReview: true });
    expect(unreadable!.requiresEngineerReview).toBe("unknown");
    expect([chain, cover, unreadable].map((f) => findingOutputType(f!))).toEqual(["모순", "이상치", "누락"]);
    expect(findingOutputType({ category: "change" })).toBe("모순");
    expect(findingOutputType({ category: "odd" })).toBe("이상치");
  });

  it.each([
    ["a body without the suggestion", () => readSuggestion({})],
    ["an analysis without regions", () => readAnalysis({ analysis: { scale: "1:100" } })],
    ["an answer without text", () => readAnswer({ answer: { id: "x" } })],
    ["findings that are not a list", () => readFindings({ findings: {} })],
  ])("refuses %s", (_name, read) => {
    expect(read).toThrow(/AI proxy answer malformed/);
  });
});

describe("stores", () => {
  it("keeps insertion order, replaces by id and tells listeners the full list", () => {
    const store = createSuggestionStore();
    const seen: string[][] = [];
    const stop = store.onChange((all) => seen.push(all.map((s) => `${s.id}:${s.status}`)));
    const base = readSuggestion(recorded.measure);
    store.add(base);
    store.add({ ...base, id: "sg_2" });
    store.add({ ...base, confidence: 0.1 });
    stop();
    store.reject("sg_2");
    expect(seen).toEqual([["sg_1:pending"], ["sg_1:pending", "sg_2:pending"], ["sg_1:pending", "sg_2:pending"]]);
    expect(store.getPending().map((s) => s.id)).toEqual(["sg_1"]);
  });

  it("applies the suggestion rules: accept only an open one (pending or edited), edit and reject any", () => {
    const store = createSuggestionStore();
    store.add(readSuggestion(recorded.measure));
    store.add({ ...readSuggestion(recorded.measure), id: "sg_edited" });
    store.edit("sg_edited", 12, "12.00 ㎡");
    expect(store.accept("sg_edited")).toMatchObject({ status: "accepted", result: { valueInSqm: 12 } });
    expect(() => store.accept("nope")).toThrow("Suggestion nope not found");
    expect(store.accept("sg_1").status).toBe("accepted");
    expect(() => store.accept("sg_1")).toThrow("Suggestion sg_1 is not pending");
    expect(store.edit("sg_1", 10, "10.00 ㎡").result).toMatchObject({ valueInSqm: 10, displayText: "10.00 ㎡" });
    expect(store.reject("sg_1").status).toBe("rejected");
  });

  it("applies the findings rules and clears", () => {
    const store = createFindingsStore();
    readFindings(recorded.review).forEach((f) => store.add(f));
    expect(store.accept("f1").status).toBe("accepted");
    expect(() => store.accept("f1")).toThrow("Finding f1 is not pending");
    expect(() => store.reject("f1")).toThrow("Finding f1 is not pending");
    expect(() => store.reject("zz")).toThrow("Finding zz not found");
    const listener = vi.fn();
    store.onChange(listener);
    store.clear();
    expect(listener).toHaveBeenCalledWith([]);
    expect(store.getAll()).toEqual([]);
  });
});

describe("AX engine", () => {
  it("adds measurements, logs answers and stores findings", async () => {
    const proxy = recordedProxy();
    const engine = createAxEngine({ proxyUrl: "http://x", fetch: proxy.fetch });
    await engine.requestMeasurement({ pageImageBase64: "", regionPolygon: [], pageSizePt: page });
    expect(engine.suggestions.getById("sg_1")?.status).toBe("pending");
    await engine.askQuestion({ pageImageBase64: "", question: "거실은 어디?", pageSizePt: page });
    expect(engine.getAnswers()).toHaveLength(1);
    const changes = vi.fn();
    engine.onFindingsChange(changes);
    await engine.reviewDrawing({ afterImageBase64: "", mode: "consistency", pageSizePt: page });
    expect(engine.getFindings().map((f) => f.id)).toEqual(["f1", "f2", "f3"]);
    expect(changes).toHaveBeenCalledTimes(3);
    engine.clearAnswers();
    expect(engine.getAnswers()).toEqual([]);
  });

  it("refuses a question while a review runs and leaves the review untouched", async () => {
    const proxy = recordedProxy();
    proxy.hold("review");
    const engine = createAxEngine({ proxyUrl: "http://x", fetch: proxy.fetch });
    const review = engine.reviewDrawing({ afterImageBase64: "", mode: "consistency", pageSizePt: page });
    await expect(engine.askQuestion({ pageImageBase64: "", question: "?", pageSizePt: page })).rejects.toThrow(ENGINE_BUSY);
    await expect(engine.requestMeasurement({ pageImageBase64: "", regionPolygon: [], pageSizePt: page })).rejects.toThrow(ENGINE_BUSY);
    // The analysis is not exclusive.
    await expect(engine.requestAnalysis({ pageImageBase64: "", pageSizePt: page })).resolves.toMatchObject({ scale: "S=1/95" });
    await vi.waitFor(() => expect(proxy.fetch.mock.calls.some(([url]) => url.endsWith("/review"))).toBe(true));
    proxy.release("review");
    await expect(review).resolves.toHaveLength(3);
    expect(engine.processing).toBe(false);
    expect(proxy.fetch.mock.calls.filter(([url]) => url.endsWith("/qa"))).toHaveLength(0);
  });

  it("is free again after a failed call", async () => {
    const fetch = vi.fn(async () => new Response("서버 오류", { status: 500 }));
    const engine = createAxEngine({ proxyUrl: "http://x", fetch });
    await expect(engine.askQuestion({ pageImageBase64: "", question: "?", pageSizePt: page })).rejects.toThrow("AI proxy error 500: 서버 오류");
    expect(engine.processing).toBe(false);
    fetch.mockResolvedValueOnce(new Response(JSON.stringify(recorded.qa)));
    await expect(engine.askQuestion({ pageImageBase64: "", question: "?", pageSizePt: page })).resolves.toMatchObject({ id: "qa_1" });
  });
});
