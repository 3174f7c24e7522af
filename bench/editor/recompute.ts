// Prints what one store change costs the editor at 5,000 markups (the shown list, the legend,
// the area rows and the layer counts worked out again) against one sortMarkups of the same
// markups (target: at most 25x).
import { calibrateFromScale } from "../../web/markups/calibration";
import { sortMarkups, type Markup } from "../../web/markups/markup";
import { markupLabels } from "../../web/markups/markupLabels";
import { buildTakeoffRow, markupLayerName } from "../../web/markups/takeoff";
import { rectPoints, testMarkup } from "../../web/markups/testMarkup";
import { legendSummary } from "../../web/editor/chrome/legendSummary";
import { shownLayers } from "../../web/editor/layers/layerModel";
import { AnnotationStore } from "../../web/editor/store/annotationStore";
import { bestMs, finish, report } from "../support/measure";

const MARKUPS = 5000;
const ROUNDS = 15;
const TARGET = 25;

const calibration = calibrateFromScale("1:100");
const labels = markupLabels.ko;

function markupAt(i: number): Markup {
  const points = rectPoints((i * 7) % 800, (i * 13) % 600, 20, 10);
  const kind = i % 3;
  return testMarkup({
    id: `ann_${i}`,
    type: kind === 0 ? "measurement" : "rect",
    geometry: { type: kind === 0 ? "polygon" : "rect", points },
    subject: `부재 ${i % 12}`,
    layer: `층 ${i % 8}`,
    zOrder: i % 5,
    createdAt: new Date(1_700_000_000_000 + i),
    ...(kind === 0 && { payload: { measurement: { type: "area", valueInSqm: 2 + (i % 9), polygon: points } } }),
  });
}

/** Everything the editor works out again after a store change. */
function recompute(markups: readonly Markup[]): number {
  const shown = sortMarkups(markups);
  const legend = legendSummary(shown, () => calibration, "sqm", labels);
  const areaRows = shown.map((m, i) => buildTakeoffRow(m, i + 1, calibration, "sqm", labels)).filter((row) => row.measureKind === "area");
  const counts = new Map<string, number>();
  for (const m of shown) counts.set(markupLayerName(m), (counts.get(markupLayerName(m)) ?? 0) + 1);
  return legend.entries.length + areaRows.length + shownLayers([], counts.keys()).length;
}

async function main(): Promise<void> {
  const store = new AnnotationStore();
  store.applyBatch(Array.from({ length: MARKUPS }, (_, i) => ({ op: "add" as const, annotation: markupAt(i) })), { record: false });
  let round = 0;
  const change = await bestMs(ROUNDS, () => {
    store.apply({ op: "update", id: `ann_${round++ % MARKUPS}`, changes: { label: `round ${round}` } });
    return recompute(store.getAll());
  });
  const sort = await bestMs(ROUNDS, () => sortMarkups(store.getAll()));
  const ratio = change / sort;
  report("editor store change at 5,000 markups vs one sortMarkups", ratio, `≤ ${TARGET}x`, ratio <= TARGET, `${change.toFixed(2)} ms vs ${sort.toFixed(2)} ms`);
  finish();
}

void main();
