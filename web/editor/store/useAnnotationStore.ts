// The editor's view of its store: the markups and the undo flags, republished after
// every change event.
import { useCallback, useMemo, useSyncExternalStore } from "react";
import type { Markup } from "../../markups/markup";
import { deleteMany, moveMany } from "./annotationActions";
import { AnnotationStore, type AnnotationOperation, type ApplyOptions } from "./annotationStore";

export interface AnnotationStoreView {
  store: AnnotationStore;
  annotations: readonly Markup[];
  apply(operation: AnnotationOperation, options?: ApplyOptions): void;
  applyBatch(operations: readonly AnnotationOperation[], options?: ApplyOptions): void;
  undo(): boolean;
  redo(): boolean;
  canUndo: boolean;
  canRedo: boolean;
  deleteMany(ids: readonly string[]): void;
  moveMany(ids: readonly string[], dx: number, dy: number): void;
}

interface Snapshot {
  annotations: readonly Markup[];
  canUndo: boolean;
  canRedo: boolean;
}

function snapshotOf(store: AnnotationStore): Snapshot {
  return { annotations: store.getAll(), canUndo: store.canUndo(), canRedo: store.canRedo() };
}

export function useAnnotationStore(given?: AnnotationStore): AnnotationStoreView {
  const store = useMemo(() => given ?? new AnnotationStore(), [given]);
  const source = useMemo(() => {
    let current = snapshotOf(store);
    return {
      subscribe: (notify: () => void) =>
        store.onChange(() => {
          current = snapshotOf(store);
          notify();
        }),
      get: () => current,
    };
  }, [store]);
  const view = useSyncExternalStore(source.subscribe, source.get);
  return {
    store,
    ...view,
    apply: useCallback((operation, options) => store.apply(operation, options), [store]),
    applyBatch: useCallback((operations, options) => store.applyBatch(operations, options), [store]),
    undo: useCallback(() => store.undo(), [store]),
    redo: useCallback(() => store.redo(), [store]),
    deleteMany: useCallback((ids) => deleteMany(store, ids), [store]),
    moveMany: useCallback((ids, dx, dy) => moveMany(store, ids, dx, dy), [store]),
  };
}
