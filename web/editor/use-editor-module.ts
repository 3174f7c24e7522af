// The drawing editor's module, loaded when the editor page is first shown. Without a
// registered editor, or when it fails to load, the page says so and offers the way back.
import { useLazyModule, type LazyModuleState } from "../core/use-lazy-module";
import { EDITOR_MODULE, loadEditorModule, type EditorModule } from "./contract";

export type EditorModuleState = LazyModuleState<EditorModule>;

export function useEditorModule(wanted: boolean): EditorModuleState {
  return useLazyModule(EDITOR_MODULE.load ? loadEditorModule : undefined, wanted, "editor");
}
