// Prints the offline save of a 5,000-markup pinned sheet with 50 changed markups (merged into
// the shared cache under the sheet lock) against a plain kvSet of the same list (target: at most 2x).
import { IDBFactory } from "fake-indexeddb";
import { createStorageAdapter } from "../../web/core/offline/storage-adapter";
import type { Markup } from "../../web/markups/markup";
import { offlineMarkupStore } from "../../web/markups/offline/offlineMarkups";
import { createOfflinePinStore } from "../../web/markups/offline/pinStore";
import { rectPoints, testMarkup } from "../../web/markups/testMarkup";

const SHEET_MARKUPS = 5000;
const CHANGED = 50;
const ROUNDS = 9;

const median = (values: number[]) => [...values].sort((a, b) => a - b)[Math.floor(values.length / 2)]!;

async function main(): Promise<void> {
  const adapter = await createStorageAdapter({ idb: new IDBFactory(), opfsRoot: null });
  const store = createOfflinePinStore(adapter);
  let markups: Markup[] = Array.from({ length: SHEET_MARKUPS }, (_, i) =>
    testMarkup({ id: `ann_${i}`, author: "u1", label: `m ${i}`, geometry: { type: "rect", points: rectPoints(i, i, 10, 10) }, updatedAt: new Date(1) }),
  );
  await store.pinSheet({ id: "s1", name: "bench" }, { id: "p1", name: "bench" }, {
    downloadFile: async () => new Blob([new Uint8Array(16)]),
    loadMarkups: async () => markups,
  });
  const offline = offlineMarkupStore(store, null);
  await offline.loadMarkups("s1", "u1");

  const saves: number[] = [];
  const plain: number[] = [];
  for (let round = 0; round < ROUNDS; round++) {
    const start = round * CHANGED;
    markups = markups.map((m, i) => (i >= start && i < start + CHANGED ? { ...m, label: `round ${round}`, updatedAt: new Date(round + 2) } : m));
    let began = performance.now();
    await offline.persistMarkups("s1", "p1", "u1", markups);
    saves.push(performance.now() - began);
    began = performance.now();
    await adapter.kvSet("bench:plain", markups);
    plain.push(performance.now() - began);
  }
  const save = median(saves);
  const set = median(plain);
  console.log(`offline save of ${CHANGED} changed of ${SHEET_MARKUPS} markups: median ${save.toFixed(1)} ms; plain kvSet of the list: ${set.toFixed(1)} ms`);
  console.log(`  ratio offline save / kvSet: ${(save / set).toFixed(2)} (at most 2)`);
}

await main();
