// A module loaded when its screen is first shown. Without a loader, or when the load fails,
// the state is "absent" and the screen says so with its way back.
import { useEffect, useState } from "react";
import { diagLog } from "./diag/log";

export type LazyModuleState<T> = { kind: "absent" } | { kind: "loading" } | { kind: "ready"; module: T };

export function useLazyModule<T>(load: (() => Promise<T>) | undefined, wanted: boolean, area: string): LazyModuleState<T> {
  const [state, setState] = useState<LazyModuleState<T>>(() => (load ? { kind: "loading" } : { kind: "absent" }));
  useEffect(() => {
    if (!wanted || state.kind !== "loading" || !load) return;
    let live = true;
    load().then(
      (module) => live && setState({ kind: "ready", module }),
      (error: unknown) => {
        diagLog("error", area, `${area} module failed to load`, { message: error instanceof Error ? error.message : String(error) });
        if (live) setState({ kind: "absent" });
      },
    );
    return () => {
      live = false;
    };
  }, [wanted, state.kind, load, area]);
  return state;
}
