// Prints the merged draft write of a 500-entry survey area with 10 changed entries (merged by
// uid with the stored draft and written under the key's lock; the stored draft is read back
// only when another writer's stamp stands) against a plain kvSet of the same draft (target:
// at most 2x).
import { IDBFactory } from "fake-indexeddb";
import { createStorageAdapter } from "../../web/core/offline/storage-adapter";
import { writeDraftMerged } from "../../web/survey/store/drafts";
import { BUILT_IN_CRACK_SET, newSurveyEntry, type SurveyEntry } from "../../web/survey/model";
import { draftKey, surveyStoreOn, type SurveyDraft } from "../../web/survey/store/offlineStore";
import { finish, report } from "../support/measure";

const AREA_ENTRIES = 500;
const CHANGED = 10;
const ROUNDS = 9;

const median = (values: number[]) => [...values].sort((a, b) => a - b)[Math.floor(values.length / 2)]!;

function entry(i: number): SurveyEntry {
  const e = newSurveyEntry(String(i + 1), `00000000-0000-4000-8000-${String(i).padStart(12, "0")}`, BUILT_IN_CRACK_SET.defs);
  e.values = { ...e.values, member: "보", defect_type: "수직균열", width_mm: 0.3, length_mm: 1200 + i };
  e.pin = { page: 0, anchor: { x: (i % 25) / 25, y: Math.floor(i / 25) / 20 }, balloon: { x: (i % 25) / 25, y: Math.floor(i / 25) / 20 }, rotation: 0 };
  e.surveyedAt = new Date(1_800_000_000_000 + i).toISOString();
  return e;
}

async function main(): Promise<void> {
  const adapter = await createStorageAdapter({ idb: new IDBFactory(), opfsRoot: null });
  const store = surveyStoreOn(adapter);
  const key = draftKey("p1", "s1", "지상 1층 수직부재", "r1");
  let entries = Array.from({ length: AREA_ENTRIES }, (_, i) => entry(i));
  const draftOf = (list: SurveyEntry[]): SurveyDraft => ({ sheetId: "s1", projectId: "p1", area: "지상 1층 수직부재", surveyId: "r1", setKey: "crack_survey", entries: list, recent: { width_mm: ["0.3"] } });
  await store.save(key, draftOf(entries));

  const merged: number[] = [];
  const plain: number[] = [];
  for (let round = 0; round < ROUNDS; round++) {
    const start = round * CHANGED;
    const changed = new Set<string>();
    entries = entries.map((e, i) => {
      if (i < start || i >= start + CHANGED) return e;
      changed.add(e.uid);
      return { ...e, values: { ...e.values, note: `round ${round}` } };
    });
    let began = performance.now();
    await writeDraftMerged(store, key, draftOf(entries), changed);
    merged.push(performance.now() - began);
    began = performance.now();
    await adapter.kvSet("bench:plain", { schema: 1, ...draftOf(entries), updatedAt: Date.now() });
    plain.push(performance.now() - began);
  }
  const write = median(merged);
  const set = median(plain);
  report(
    `merged draft write of ${CHANGED} changed of ${AREA_ENTRIES} entries against a plain kvSet of the draft`,
    write / set,
    "≤ 2×",
    write / set <= 2,
    `median ${write.toFixed(1)} ms against ${set.toFixed(1)} ms`,
  );
}

await main();
finish();
