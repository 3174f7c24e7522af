// The drawing editor's module, loaded when the editor page is first shown. Without a
// registered editor, or when it fails to load, the page says so and offers the way back.
import { useEffect, useState } from "react";
import { EDITOR_MODULE, loadEditorModule, type EditorModule } from "./contract";
import { diagLog } from "../core/diag/log";

export type EditorModuleState = { kind: "absent" } | { kind: "loading" } | { kind: "ready"; module: EditorModule };

export function useEditorModule(wanted: boolean): EditorModuleState {
  const [state, setState] = useState<EditorModuleState>(() => (EDITOR_MODULE.load ? { kind: "loading" } : { kind: "absent" }));
  useEffect(() => {
    if (!wanted || state.kind !== "loading") return;
    let live = true;
    loadEditorModule().then(
      (module) => live && setState({ kind: "ready", module }),
      (error: unknown) => {
        diagLog("error", "editor", "editor module failed to load", { message: error instanceof Error ? error.message : String(error) });
        if (live) setState({ kind: "absent" });
      },
    );
    return () => {
      live = false;
    };
  }, [wanted, state.kind]);
  return state;
}
