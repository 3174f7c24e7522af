import { describe, expect, it } from "vitest";
import { BUILT_IN_CRACK_SET, newSurveyEntry, type SurveyPin } from "../model";
import { SurveyDraftStore, type DraftChannel } from "./draftStore";
import { memoryAdapter } from "./memoryAdapter";
import { draftKey, surveyStoreOn, type SurveyStore } from "./offlineStore";

const A = "지상 1층 수직부재";
const B = "지상 1층 바닥 수평부재";
const pin: SurveyPin = { page: 0, anchor: { x: 0.4, y: 0.4 }, balloon: { x: 0.38, y: 0.39 }, rotation: 0 };

/** Tabs of one page origin: a message reaches every other tab's listener. */
function channels() {
  const listeners = new Set<{ onWritten: (key: string) => void }>();
  return (): DraftChannel => {
    let me: { onWritten: (key: string) => void } | null = null;
    return {
      post: (key) => listeners.forEach((l) => l !== me && l.onWritten(key)),
      listen(onWritten) {
        me = { onWritten };
        listeners.add(me);
        return () => void listeners.delete(me!);
      },
    };
  };
}

let uids = 0;
function tab(store: SurveyStore, extra: { channel?: DraftChannel; online?: boolean } = {}) {
  return new SurveyDraftStore({
    store,
    client: null,
    projectId: "p",
    sheetId: "s",
    round: "r1",
    set: BUILT_IN_CRACK_SET,
    online: extra.online ?? false,
    area: A,
    channel: extra.channel ?? null,
    newUid: () => `uid-${++uids}`,
  });
}
const until = async (check: () => boolean) => {
  for (let i = 0; i < 400 && !check(); i++) await new Promise((r) => setTimeout(r, 5));
  expect(check()).toBe(true);
};
const storedNumbers = async (store: SurveyStore, area = A) => ((await store.load(draftKey("p", "s", area, "r1")))?.entries ?? []).map((e) => e.no);

describe("survey draft store", () => {
  it("keeps an entry given only values, through an area change and a reopen", async () => {
    const store = surveyStoreOn(memoryAdapter());
    const one = tab(store);
    await one.openArea(A);
    one.setValue("member", "보");
    expect(one.getState().entries.map((e) => e.values.member)).toEqual(["보"]);
    await one.openArea(B);
    await one.close();
    const again = tab(store);
    await again.openArea(A);
    expect(again.getState().entries.map((e) => [e.no, e.values.member])).toEqual([["1", "보"]]);
    // The next entry goes on from the kept one.
    expect(again.getState().current.no).toBe("2");
  });

  it("keeps the entry in progress when the connection comes and goes", async () => {
    const one = tab(surveyStoreOn(memoryAdapter()));
    await one.openArea(A);
    const uid = one.getState().current.uid;
    one.updateCurrent({ ...one.getState().current, values: { ...one.getState().current.values, location: "A동" } });
    one.setOnline(true);
    one.setOnline(false);
    expect(one.getState().current).toMatchObject({ uid, values: { location: "A동" } });
    expect(one.getState().area).toBe(A);
  });

  it("gives pinned entries of older drafts their sheet", async () => {
    const store = surveyStoreOn(memoryAdapter());
    const old = { ...newSurveyEntry("1", "old", BUILT_IN_CRACK_SET.defs), pin };
    await store.save(draftKey("p", "s", A, "r1"), { sheetId: "s", projectId: "p", area: A, surveyId: "r1", setKey: "crack_survey", entries: [old, newSurveyEntry("2", "loose", BUILT_IN_CRACK_SET.defs)], recent: {} });
    const one = tab(store);
    await one.openArea(A);
    expect(one.getState().entries.map((e) => e.sheetId)).toEqual(["s", null]);
    await one.close();
    expect((await store.load(draftKey("p", "s", A, "r1")))!.entries.map((e) => e.sheetId)).toEqual(["s", null]);
  });

  it("shows each tab the other's entries and keeps numbers unique", async () => {
    const store = surveyStoreOn(memoryAdapter());
    const channel = channels();
    const [one, two] = [tab(store, { channel: channel() }), tab(store, { channel: channel() })];
    await Promise.all([one.openArea(A), two.openArea(A)]);
    // Both start entry 1 at the same time.
    one.setValue("member", "보");
    two.setValue("member", "기둥");
    await Promise.all([one.flush(), two.flush()]);
    await until(() => one.getState().entries.length === 2 && two.getState().entries.length === 2);
    const numbers = (s: SurveyDraftStore) => s.getState().entries.map((e) => `${e.no}:${e.values.member}`);
    expect(numbers(one)).toEqual(numbers(two));
    expect(new Set(one.getState().entries.map((e) => e.no)).size).toBe(2);
    // An entry in progress moves past a number the other tab took.
    one.saveAndNext();
    two.saveAndNext();
    expect([one.getState().current.no, two.getState().current.no]).toEqual(["3", "3"]);
    two.setValue("member", "슬래브");
    await two.flush();
    await until(() => one.getState().current.no === "4");
    expect(await storedNumbers(store)).toEqual(["1", "2", "3"]);
    // An edit of one tab to an entry does not undo the other tab's later edit of another.
    const [first, second] = one.getState().entries.filter((e) => e.no !== "3");
    one.choose(first!);
    two.choose(second!);
    one.setValue("location", "북측");
    two.setValue("location", "남측");
    await Promise.all([one.flush(), two.flush()]);
    const located = (s: SurveyDraftStore) => s.getState().entries.map((e) => e.values.location);
    await until(() => [one, two].every((s) => located(s).join() === "북측,남측,"));
    expect((await store.load(draftKey("p", "s", A, "r1")))!.entries.map((e) => e.values.location)).toEqual(["북측", "남측", null]);
    await Promise.all([one.close(), two.close()]);
  });
});
