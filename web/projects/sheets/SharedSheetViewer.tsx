// The page a share link opens ("/share/<token>"): the drawing read-only with its published
// markups, on the link's pin when it carries one, and the way to sign in.
import { useEffect, useMemo, useState } from "react";
import type { TokenPageProps } from "../../core/router/route-pages";
import { ShellButton } from "../../core/ui/shell/ShellButton";
import type { FocusDrawingPin } from "../../editor/contract";
import { dictionaryFor } from "../../text/dictionary";
import { GuestDrawingEditor } from "../../workflows/guest/GuestDrawingEditor";
import { GuestFrame, useNoReferrer } from "../../workflows/guest/GuestFrame";
import type { GuestDrawing } from "../service/guest-drawing";
import { fetchSharedSheet } from "../service/shares";
import "./shared-viewer.css";

type Loaded = { kind: "loading" } | { kind: "failed" } | { kind: "ready"; drawing: GuestDrawing };

export function SharedSheetViewer({ token, lang, setLang, theme, setTheme, pin, onSignIn }: TokenPageProps) {
  const text = dictionaryFor(lang).shareSheet.viewer;
  const [loaded, setLoaded] = useState<Loaded>({ kind: "loading" });
  useNoReferrer();

  useEffect(() => {
    let live = true;
    setLoaded({ kind: "loading" });
    fetchSharedSheet(token).then(
      (drawing) => live && setLoaded({ kind: "ready", drawing }),
      () => live && setLoaded({ kind: "failed" }),
    );
    return () => {
      live = false;
    };
  }, [token]);
  const focusPin = useMemo((): FocusDrawingPin | undefined => (pin ? { ...pin, nonce: 1 } : undefined), [pin]);

  if (loaded.kind === "ready") {
    return (
      <div className="shv-page" data-theme={theme}>
        <GuestDrawingEditor drawing={loaded.drawing} focusPin={focusPin} loadingLabel={text.opening} unavailableLabel={text.invalid} />
        <ShellButton className="shv-signin" variant="primary" onClick={onSignIn}>
          {text.loginToEdit}
        </ShellButton>
      </div>
    );
  }
  return (
    <GuestFrame lang={lang} setLang={setLang} theme={theme} setTheme={setTheme}>
      {loaded.kind === "loading" ? (
        <p className="gst-card gst-muted" role="status">
          {text.opening}
        </p>
      ) : (
        <section className="gst-card gst-invalid" role="alert">
          <h1>{text.invalid}</h1>
          <p>{text.invalidHint}</p>
          <ShellButton variant="primary" onClick={onSignIn}>
            {text.login}
          </ShellButton>
        </section>
      )}
    </GuestFrame>
  );
}
