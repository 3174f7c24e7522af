// The editor's one annotation store and its markups as view state.
import { useMemo, useSyncExternalStore } from "react";
import type { Markup } from "../../markups/markup";
import { AnnotationStore } from "../store/annotationStore";

export interface MarkupStoreView {
  store: AnnotationStore;
  annotations: readonly Markup[];
  canUndo: boolean;
  canRedo: boolean;
}

export function useMarkupStore(): MarkupStoreView {
  const store = useMemo(() => new AnnotationStore(), []);
  const snapshot = useMemo(() => {
    let current = { annotations: store.getAll() as readonly Markup[], canUndo: false, canRedo: false };
    return {
      subscribe: (notify: () => void) =>
        store.onChange(() => {
          current = { annotations: store.getAll(), canUndo: store.canUndo(), canRedo: store.canRedo() };
          notify();
        }),
      get: () => current,
    };
  }, [store]);
  const view = useSyncExternalStore(snapshot.subscribe, snapshot.get);
  return { store, ...view };
}
