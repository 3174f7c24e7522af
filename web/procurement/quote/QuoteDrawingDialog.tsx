// The drawing viewer of the quote page: one attached drawing, read-only, beside its comment
// thread, over the whole window. What fails here stays here; the quote form keeps its entries.
import { useEffect, useId, useState } from "react";
import type { TokenPageProps } from "../../core/router/route-pages";
import { ShellButton } from "../../core/ui/shell/ShellButton";
import type { GuestDrawing } from "../../projects/service/guest-drawing";
import { dictionaryFor } from "../../text/dictionary";
import { GuestDrawingEditor } from "../../workflows/guest/GuestDrawingEditor";
import type { QuoteGuestView } from "../rfq/types";
import { GuestCommentThread } from "./GuestCommentThread";
import { DrawingNoFileError, loadGuestDrawing } from "./guest-drawing";

type Loaded = { kind: "loading" } | { kind: "ready"; drawing: GuestDrawing } | { kind: "failed"; noFile: boolean };

interface QuoteDrawingDialogProps {
  token: string;
  lang: TokenPageProps["lang"];
  sheet: QuoteGuestView["attachments"][number];
  onClose: () => void;
}

export function QuoteDrawingDialog({ token, lang, sheet, onClose }: QuoteDrawingDialogProps) {
  const text = dictionaryFor(lang).externalQuote;
  const titleId = useId();
  const [loaded, setLoaded] = useState<Loaded>({ kind: "loading" });

  useEffect(() => {
    let live = true;
    setLoaded({ kind: "loading" });
    loadGuestDrawing(token, sheet.sheet_id).then(
      (drawing) => live && setLoaded({ kind: "ready", drawing }),
      (error: unknown) => live && setLoaded({ kind: "failed", noFile: error instanceof DrawingNoFileError }),
    );
    return () => {
      live = false;
    };
  }, [token, sheet.sheet_id]);

  // The viewer is the outermost overlay: it closes only when the editor inside had nothing of
  // its own to close, which the editor says by using the key up (its listener may run later).
  useEffect(() => {
    let pending: ReturnType<typeof setTimeout> | undefined;
    const onKey = (event: KeyboardEvent) => {
      if (event.key !== "Escape") return;
      clearTimeout(pending);
      pending = setTimeout(() => event.defaultPrevented || onClose(), 0);
    };
    window.addEventListener("keydown", onKey);
    return () => {
      clearTimeout(pending);
      window.removeEventListener("keydown", onKey);
    };
  }, [onClose]);

  return (
    <div className="qt-viewer" role="dialog" aria-modal="true" aria-labelledby={titleId}>
      <header className="qt-viewer__bar">
        <h2 id={titleId}>{[sheet.sheet_no, sheet.sheet_name].filter(Boolean).join(" · ")}</h2>
        <ShellButton size="sm" onClick={onClose}>
          {text.closeDrawing}
        </ShellButton>
      </header>
      <div className="qt-viewer__body">
        <div className="qt-viewer__drawing">
          {loaded.kind === "loading" && <p className="gst-muted" role="status">{text.openingDrawing}</p>}
          {loaded.kind === "failed" && (
            <p className="gst-error" role="alert">
              {loaded.noFile ? text.drawingNoFile : text.drawingError}
            </p>
          )}
          {loaded.kind === "ready" && <GuestDrawingEditor drawing={loaded.drawing} loadingLabel={text.openingDrawing} unavailableLabel={text.drawingError} />}
        </div>
        <GuestCommentThread token={token} lang={lang} sheetId={sheet.sheet_id} />
      </div>
    </div>
  );
}
