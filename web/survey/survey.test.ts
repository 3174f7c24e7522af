import { afterEach, describe, expect, it, vi } from "vitest";
import { memoryAdapter } from "./store/memoryAdapter";
import { DraftWriter, mergeDrafts, replaySurveyJournals, writeDraftMerged, writeSurveyJournal } from "./store/drafts";
import {
  BUILT_IN_CRACK_SET,
  carriedValues,
  customValue,
  derivedEntryId,
  fromInputUnit,
  newSurveyEntry,
  entrySummary,
  nextSurveyNumber,
  normaliseHatch,
  storedEntry,
  toggleMulti,
  fieldDef,
  type SurveyEntry,
} from "./model";
import { areaSlug, numberSlug, photoExtension, textHash } from "./store/photoPath";
import { placeBalloon } from "./plan/pins";
import { planSurveyPush, type PushLog, type PushTarget } from "./store/push";
import { pickSurveyRound, surveyRoundOptions, defaultRoundName } from "./rounds";
import { draftKey, hintKey, surveyStoreOn, type SurveyDraft } from "./store/offlineStore";
import { mergeServerEntries, surveySyncStatus } from "./store/sync";

const defs = BUILT_IN_CRACK_SET.defs;
const entry = (no: string, uid = `u${no}`, values: Record<string, unknown> = {}): SurveyEntry => ({ ...newSurveyEntry(no, uid, defs), ...{ values: { ...newSurveyEntry(no, uid, defs).values, ...values } } }) as SurveyEntry;
const draft = (entries: SurveyEntry[], recent: Record<string, string[]> = {}): SurveyDraft => ({ sheetId: "s", projectId: "p", area: "A", surveyId: null, setKey: "crack_survey", entries, recent });

afterEach(() => vi.useRealTimers());

describe("survey model", () => {
  it.each([
    [{ member: "보", defect_type: "수직균열", width_mm: 0.3, length_mm: 1200, structural: true }, "보 · 수직균열 · 0.3 × 1200 · 구조체"],
    [{ member: null, defect_type: null, width_mm: null, length_mm: null, structural: false }, "비구조체"],
    [{ member: "기둥", structural: null }, "기둥"],
  ])("sums an entry up for the summary bar without placeholders: %o", (values, text) => {
    expect(entrySummary(entry("1", "u1", values), defs, { fullArea: "전면", structuralYes: "구조체", structuralNo: "비구조체" })).toBe(text);
  });

  it("derives the same id everywhere from project, sheet, area and number", () => {
    const id = derivedEntryId("p1", "s1", "지상 1층 수직부재", "3");
    expect(id).toMatch(/^[0-9a-f]{8}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{12}$/);
    expect(derivedEntryId("p1", "s1", "지상 1층 수직부재", "3")).toBe(id);
    expect(derivedEntryId("p1", null, "지상 1층 수직부재", "3")).not.toBe(id);
  });

  // Expected values from an independent FNV-1a 64 over UTF-16 code units.
  it.each([
    [["p1", "s1", "지상 1층 수직부재", "3"], "c17cdbe0-88d9-afc9-1a0f-17965f6d19fa"],
    [[null, null, null, null], "9be30a19-6b51-e8bb-b5e9-dd669607f8ee"],
    [["8f1c0e2a-0000-4000-8000-000000000001", null, "B1 주차장", "12"], "96ee5991-8ef4-45bf-40a5-9a039c2dc5ca"],
  ] as const)("derives %j as %s", ([project, sheet, area, no], id) => {
    expect(derivedEntryId(project, sheet, area, no)).toBe(id);
  });

  it.each([
    [["1", "2", "10"], "11"],
    [["3a", "2"], "3"],
    [[], "1"],
  ])("numbers %j continue at %s", (nos, next) => {
    expect(nextSurveyNumber(nos.map((no) => ({ no })))).toBe(next);
  });

  it("scales input units, joins several values with +, carries values but notes and full area", () => {
    expect(fromInputUnit(fieldDef({ fieldKey: "length_mm", inputUnit: "m", inputScale: 1000 }), 1.2)).toBe(1200);
    expect(toggleMulti("보+ 기둥 ", "기둥")).toBe("보");
    expect(toggleMulti(null, "보")).toBe("보");
    const previous = entry("1", "u1", { member: "보", note: "x", width_mm: "full_area", length_mm: 300 });
    expect(carriedValues(previous, defs)).toMatchObject({ member: "보", length_mm: 300 });
    expect(carriedValues(previous, defs)).not.toHaveProperty("note");
    expect(carriedValues(previous, defs)).not.toHaveProperty("width_mm");
    // Of several values only options and values typed on this device come along.
    const mixed = entry("2", "u2", { member: "보+옛 부재+외벽", cause: "기타" });
    expect(carriedValues(mixed, defs, { "member#direct": ["외벽"] })).toMatchObject({ member: "보+외벽", cause: null });
    expect(customValue("  창 +  문틀 ")).toBe("창 문틀");
  });

  it("stores a pin only inside the page, with a normalised hatch", () => {
    const e = entry("1");
    e.pin = { page: 0, anchor: { x: 0.123456, y: 0.5 }, balloon: { x: 2, y: 0 }, rotation: 0, mark: "hatch", hatch: { x0: 0.3, y0: 0.4, x1: 0.1, y1: 1.4 } };
    const stored = storedEntry(e) as { pin: { anchor: unknown; hatch: unknown; balloon: { x: number } } };
    expect(stored.pin.anchor).toEqual({ x: 0.1235, y: 0.5 });
    expect(stored.pin.hatch).toEqual({ x0: 0.1, y0: 0.4, x1: 0.3, y1: 1 });
    expect(stored.pin.balloon).toEqual(placeBalloon({ x: 0.1235, y: 0.5 }, null, []));
    expect(normaliseHatch({ x0: 0.1, y0: 0.1, x1: 0.1015, y1: 0.5 })).toBeNull();
    e.pin.anchor = { x: 1.2, y: 0.5 };
    expect(storedEntry(e)).not.toHaveProperty("pin");
  });
});

describe("keys, slugs and rounds", () => {
  it("writes missing ids as - in draft keys and empty in hint keys", () => {
    expect(draftKey(null, null, "A", null)).toBe("survey-draft:-|-|A");
    expect(draftKey("p", "s", "A", "r")).toBe("survey-draft:p|s|A|@r");
    expect(hintKey(null, "s", "A")).toBe("survey-hint:|s|A");
  });

  it("slugs areas and numbers into safe name parts", () => {
    expect(areaSlug("지상 1층 수직부재")).toBe("1f-vert");
    expect(areaSlug("A/B  c?")).toBe(`A-Bc-${textHash("A/B  c?")}`);
    expect(areaSlug("???")).toBe(`z-${textHash("???")}`);
    expect(["", "a", "지하 2층 수직부재", "3a/b"].map(textHash)).toEqual(["000000017wdrqx", "000002p1wzaxxl", "0obxeq21wsd8uq", "000ylgh0n1vh5i"]);
    expect(areaSlug("A동 / 3층 벽")).toBe("A동-3층벽-06ijtq00opt2z0");
    expect(numberSlug("12-a")).toBe("12-a");
    expect(numberSlug("1/2 3")).toBe(`123_${textHash("1/2 3")}`);
    expect([photoExtension("image/jpeg", "", false), photoExtension("image/svg+xml", "", false), photoExtension("", "A.PNG", false), photoExtension("image/png", "", true)]).toEqual(["jpg", "svg", "png", "jpg"]);
  });

  it("offers the no-round choice first and falls back to the newest round", () => {
    const rounds = [{ id: "r1", name: "측정 1" }, { id: "r2", name: "측정 2" }];
    expect(surveyRoundOptions([], false)).toEqual([{ key: null, name: null }]);
    expect(surveyRoundOptions(rounds, true)[0]).toEqual({ key: null, name: null });
    expect(pickSurveyRound(surveyRoundOptions(rounds, false), "gone")).toBe("r2");
    expect(pickSurveyRound(surveyRoundOptions(rounds, true), null)).toBeNull();
    expect(defaultRoundName(2, true)).toBe("측정 4");
  });
});

describe("push planner", () => {
  const target: PushTarget = { projectId: "p", sheetId: "s", area: "A", round: "r", setKey: "crack_survey" };
  const log = (entries: unknown[], fields: Partial<PushLog> = {}): PushLog => ({
    id: "L", area: "A", inspection_type: "외관조사", survey_id: "r", status: "draft", body: { entries } as PushLog["body"], created_at: "2026-01-01", updated_at: "2026-01-01T00:00:00.123456+00:00", ...fields,
  });

  it("is stale when another device pushed entries this one never saw, and updates after the merge", () => {
    const server = ["1", "2", "3"].map((no) => ({ no, uid: `u${no}`, values: {} }));
    const local = [entry("1"), entry("4")];
    expect(planSurveyPush(target, [log(server)], local, new Set(["u1"]))).toEqual({ kind: "stale", unknownNumbers: ["2", "3"] });
    const merged = mergeServerEntries(local, server, { projectId: "p", sheetId: "s", area: "A", defs });
    expect(merged.entries.map((e) => e.no)).toEqual(["1", "2", "3", "4"]);
    const plan = planSurveyPush(target, [log(server)], merged.entries, merged.known);
    expect(plan).toMatchObject({ kind: "update", logId: "L", updatedAt: "2026-01-01T00:00:00.123456+00:00" });
  });

  it.each<[string, PushLog[], SurveyEntry[], string]>([
    ["no entries", [], [], "empty"],
    ["no log", [], [entry("1")], "create"],
    ["another round's log only", [log([], { survey_id: "other" })], [entry("1")], "create"],
    ["a submitted log only", [log([], { status: "submitted" })], [entry("1")], "submitted"],
  ])("plans %s", (_name, logs, entries, kind) => {
    expect(planSurveyPush(target, logs, entries, new Set()).kind).toBe(kind);
  });

  it("keeps known server entries the device no longer lists", () => {
    const plan = planSurveyPush(target, [log([{ no: "9", uid: "u9" }])], [entry("1")], new Set(["u9"]));
    expect(plan.kind === "update" && (plan.body.entries as { uid: string }[]).map((e) => e.uid)).toEqual(["u1", "u9"]);
  });

  it("lends only a missing note to a known entry", () => {
    const merged = mergeServerEntries([entry("1")], [{ no: "1", uid: "u1", values: { note: "서버", member: "기둥" } }], { projectId: "p", sheetId: "s", area: "A", defs });
    expect(merged.entries[0]!.values).toMatchObject({ note: "서버", member: null });
    expect(merged.known).toEqual(new Set(["u1"]));
  });

  it("holds an entry until the server confirmed its every change and photo", () => {
    const [one, two] = [entry("1"), entry("2")];
    const server = mergeServerEntries([], [storedEntry(one), storedEntry(two)], { projectId: "p", sheetId: "s", area: "A", defs }).confirmed;
    const status = (entries: SurveyEntry[], extra = {}) => surveySyncStatus({ storeReady: true, configured: true, serverSeen: true, lastPushFailed: false, entries, confirmed: server, ...extra });
    expect(status([one, two])).toEqual({ kind: "synced", held: 0 });
    // An edit after the push, a photo only on the device, an entry the server lacks.
    expect(status([{ ...one, values: { ...one.values, width_mm: 0.3 } }, two])).toEqual({ kind: "pending", held: 1 });
    expect(status([one, { ...two, photos: [{ path: "local:abc", caption: "" }] }]).held).toBe(1);
    expect(status([one, two, entry("3")], { lastPushFailed: true })).toEqual({ kind: "failed", held: 1 });
    expect(status([entry("3")], { serverSeen: false }).kind).toBe("unknown");
    expect(status([], { storeReady: false }).kind).toBe("noStore");
  });
});

describe("drafts shared by two tabs", () => {
  it("never puts a local photo path back over the path an upload stored meanwhile", () => {
    const id = "0b6c1a52-8d3e-4f0a-9c61-2f1d7a9e4b10";
    const uploaded = `p/survey_1f-vert__1-1__${id}.jpg`;
    const edited = { ...entry("1", "u1", { note: "고침" }), photos: [{ path: `local:${id}`, caption: "" }, { path: "local:other", caption: "" }] };
    const stored = draft([{ ...entry("1", "u1"), photos: [{ path: uploaded, caption: "" }, { path: "local:other", caption: "" }] }]);
    const merged = mergeDrafts(draft([edited]), stored, new Set(["u1"]));
    expect(merged.entries[0]!.values.note).toBe("고침");
    expect(merged.entries[0]!.photos.map((p) => p.path)).toEqual([uploaded, "local:other"]);
  });

  it("merges by uid: this tab's changes win, the store's others stay and appear", () => {
    const stored = draft([entry("1", "u1", { note: "theirs" }), entry("2", "u2", { note: "theirs" }), entry("3", "u3")], { member: ["보"] });
    const mine = draft([entry("1", "u1", { note: "mine" }), entry("2", "u2", { note: "stale" })], { member: ["기둥"] });
    const merged = mergeDrafts(mine, stored, new Set(["u1"]));
    expect(merged.entries.map((e) => [e.uid, e.values.note])).toEqual([["u1", "mine"], ["u2", "theirs"], ["u3", null]]);
    expect(merged.recent.member).toEqual(["기둥", "보"]);
  });

  it("keeps both tabs' entries when their writes interleave on one key", async () => {
    const adapter = memoryAdapter();
    const [a, b] = [surveyStoreOn(adapter), surveyStoreOn(adapter)];
    const key = draftKey("p", "s", "A", null);
    await Promise.all([
      writeDraftMerged(a, key, draft([entry("1", "a1")]), new Set(["a1"])),
      writeDraftMerged(b, key, draft([entry("1", "b1"), entry("2", "b2")]), new Set(["b1", "b2"])),
      writeDraftMerged(a, key, draft([entry("1", "a1"), entry("3", "a3")]), new Set(["a3"])),
    ]);
    expect(((await a.load(key))!.entries.map((e) => e.uid)).sort()).toEqual(["a1", "a3", "b1", "b2"]);
  });

  it("writes 250 ms after a change, at once before a newer change, and merges a journal left by a closed page", async () => {
    vi.useFakeTimers();
    const store = surveyStoreOn(memoryAdapter());
    const key = draftKey("p", "s", "A", null);
    const writer = new DraftWriter(store, () => undefined);
    writer.schedule(key, draft([entry("1")]), ["u1"]);
    await vi.advanceTimersByTimeAsync(200);
    expect(await store.load(key)).toBeNull();
    writer.schedule(key, draft([entry("1"), entry("2")]), ["u2"]);
    await vi.advanceTimersByTimeAsync(0);
    expect((await store.load(key))!.entries).toHaveLength(1);
    await vi.advanceTimersByTimeAsync(250);
    expect((await store.load(key))!.entries).toHaveLength(2);
    vi.useRealTimers();

    const local = new Map<string, string>();
    const fakeLocal = {
      get length() { return local.size; },
      key: (i: number) => [...local.keys()][i] ?? null,
      getItem: (k: string) => local.get(k) ?? null,
      setItem: (k: string, v: string) => void local.set(k, v),
      removeItem: (k: string) => void local.delete(k),
      clear: () => local.clear(),
    } as Storage;
    writeSurveyJournal([{ key, draft: draft([entry("7", "u7")]), changed: ["u7"] }], "closed-page", fakeLocal);
    await replaySurveyJournals(store, key, fakeLocal);
    expect((await store.load(key))!.entries.map((e) => e.uid)).toEqual(["u1", "u2", "u7"]);
    expect(local.size).toBe(0);
  });

  it("keeps photos in memory when no store opens", async () => {
    const store = surveyStoreOn(null);
    expect(store.ready).toBe(false);
    await store.putPhoto("x", new Uint8Array([1]));
    expect(await store.getPhoto("x")).toEqual(new Uint8Array([1]));
    expect(await store.listAll()).toEqual([]);
  });
});
