import type { Markup } from "../../markups/markup";
import type { AnnotationOperation, AnnotationStore } from "./annotationStore";

/** One delete per stored id, as one batch; nothing (no history entry) when none is stored. */
export function deleteMany(store: AnnotationStore, ids: readonly string[]): void {
  const operations: AnnotationOperation[] = ids.filter((id) => store.getById(id)).map((id) => ({ op: "delete", id }));
  store.applyBatch(operations);
}

/** Every point of every stored markup moved by (dx, dy) page units, as one batch; nothing for a zero move. */
export function moveMany(store: AnnotationStore, ids: readonly string[], dx: number, dy: number): void {
  if (dx === 0 && dy === 0) return;
  const operations: AnnotationOperation[] = [];
  for (const id of ids) {
    const markup = store.getById(id);
    if (!markup) continue;
    const geometry: Markup["geometry"] = {
      ...markup.geometry,
      points: markup.geometry.points.map((p) => ({ x: p.x + dx, y: p.y + dy })),
    };
    operations.push({ op: "update", id, changes: { geometry } });
  }
  store.applyBatch(operations);
}
