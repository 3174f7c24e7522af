// A drawing opened through a guest link: the editor, read-only and with no saving callbacks,
// showing the file and the published markups the link carries.
import { useCallback, useEffect, useState } from "react";
import { LoadingView } from "../../core/ui/shell/BrandMark";
import type { EditorFile, FocusDrawingPin } from "../../editor/contract";
import { useEditorModule } from "../../editor/use-editor-module";
import type { GuestDrawing } from "../../projects/service/guest-drawing";

export interface GuestDrawingEditorProps {
  drawing: GuestDrawing;
  focusPin?: FocusDrawingPin;
  loadingLabel: string;
  unavailableLabel: string;
}

export function GuestDrawingEditor({ drawing, focusPin, loadingLabel, unavailableLabel }: GuestDrawingEditorProps) {
  const editor = useEditorModule(true);
  const [file, setFile] = useState<EditorFile | null>(null);
  useEffect(() => {
    let live = true;
    setFile(null);
    void drawing.file.arrayBuffer().then((buffer) => {
      if (live) setFile({ bytes: new Uint8Array(buffer), name: drawing.file.name, type: drawing.file.type });
    });
    return () => {
      live = false;
    };
  }, [drawing]);
  const loadMarkups = useCallback(() => Promise.resolve(drawing.markups), [drawing]);

  if (editor.kind === "absent") return <p className="gst-error" role="alert">{unavailableLabel}</p>;
  if (editor.kind === "loading" || !file) return <LoadingView label={loadingLabel} />;
  const DrawingEditor = editor.module.default;
  return (
    <div className="gst-drawing">
      <DrawingEditor initialFile={file} readOnly readOnlyReason="share" onLoadMarkups={loadMarkups} focusDrawingPin={focusPin} />
    </div>
  );
}
