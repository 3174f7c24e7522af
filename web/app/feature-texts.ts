// The features' namespaces load apart from the shells' first screens, so a first render
// carries only the texts it shows; a feature's screen waits for them.
import { useEffect, useState } from "react";

let loaded = false;
let loading: Promise<void> | undefined;

export function loadFeatureTexts(): Promise<void> {
  loading ??= import("./namespaces").then(
    () => {
      loaded = true;
    },
    (error: unknown) => {
      loading = undefined;
      throw error;
    },
  );
  return loading;
}

/** A feature's module, loaded together with the features' texts. */
export function withFeatureTexts<M>(load: () => Promise<M>): () => Promise<M> {
  return () => Promise.all([load(), loadFeatureTexts()]).then(([module]) => module);
}

/** Whether the features' texts are in; starts loading them after the first render. */
export function useFeatureTexts(): boolean {
  const [ready, setReady] = useState(loaded);
  const [failure, setFailure] = useState<unknown>(null);
  useEffect(() => {
    if (ready) return;
    let live = true;
    loadFeatureTexts().then(
      () => live && setReady(true),
      (error: unknown) => live && setFailure(error),
    );
    return () => {
      live = false;
    };
  }, [ready]);
  // A chunk that cannot load fails the screen as a lazy module would, into its error boundary.
  if (failure) throw failure;
  return ready;
}
