// Local-only mode's shell: the editor alone, files opened and saved on this computer.
import { useEffect, useState } from "react";
import { LoadingView } from "../../core/ui/shell/BrandMark";
import { useDictionary } from "../../text/lang";
import { loadEditorModule, type EditorModule } from "../contract";

export default function LocalEditor() {
  const [module, setModule] = useState<EditorModule | null>(null);
  const [error, setError] = useState<string | null>(null);
  const d = useDictionary();
  useEffect(() => {
    let live = true;
    loadEditorModule().then(
      (loaded) => live && setModule(loaded),
      (failure: unknown) => live && setError(failure instanceof Error ? failure.message : String(failure)),
    );
    return () => {
      live = false;
    };
  }, []);
  if (error) {
    return (
      <div role="alert" className="sh-loading">
        <strong>{d.shell.errorLabel}</strong>
        <span>{error}</span>
      </div>
    );
  }
  if (!module) return <LoadingView />;
  const Editor = module.default;
  return <Editor />;
}
