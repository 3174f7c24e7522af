// The frame of every token page: brand bar with KO/EN and theme, footer, and no referrer for
// any request the page makes (the token is in the address).
import { useEffect, type ReactNode } from "react";
import type { TokenPageProps } from "../../core/router/route-pages";
import { BrandMark } from "../../core/ui/shell/BrandMark";
import { dictionaryFor } from "../../text/dictionary";
import "./guest.css";

export type GuestFrameProps = Pick<TokenPageProps, "lang" | "setLang" | "theme" | "setTheme"> & { children: ReactNode };

/** While mounted, no request of the page carries its address (and its token) as referrer. */
export function useNoReferrer(): void {
  useEffect(() => {
    const meta = document.createElement("meta");
    meta.name = "referrer";
    meta.content = "no-referrer";
    document.head.prepend(meta);
    return () => meta.remove();
  }, []);
}

export function GuestFrame({ lang, setLang, theme, setTheme, children }: GuestFrameProps) {
  const text = dictionaryFor(lang).external;
  useNoReferrer();
  return (
    <div className="gst-page" data-theme={theme}>
      <header className="gst-bar">
        <span className="gst-brand">
          <BrandMark size={24} />
          <strong>{dictionaryFor(lang).app.name}</strong>
        </span>
        <span className="gst-bar__tools">
          <span role="group" aria-label="language" className="gst-lang">
            <button type="button" aria-pressed={lang === "ko"} onClick={() => setLang("ko")}>KO</button>
            <button type="button" aria-pressed={lang === "en"} onClick={() => setLang("en")}>EN</button>
          </span>
          <button type="button" className="gst-theme" onClick={() => setTheme(theme === "dark" ? "light" : "dark")}>
            {theme === "dark" ? text.lightMode : text.darkMode}
          </button>
        </span>
      </header>
      <main className="gst-main">{children}</main>
      <footer className="gst-foot">
        <BrandMark size={16} variant="mono" />
        <span>{text.poweredBy}</span>
      </footer>
    </div>
  );
}
