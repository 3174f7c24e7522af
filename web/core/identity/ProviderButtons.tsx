import type { Translator } from "../../text/translator";
import type { OAuthProvider } from "./auth-service";

function GoogleMark() {
  return (
    <svg width="18" height="18" viewBox="0 0 48 48" aria-hidden="true" focusable="false">
      <path fill="#EA4335" d="M24 9.5c3.5 0 6.6 1.2 9.1 3.6l6.8-6.8C35.8 2.5 30.3 0 24 0 14.6 0 6.6 5.4 2.7 13.3l7.9 6.1C12.5 13.6 17.8 9.5 24 9.5z" />
      <path fill="#4285F4" d="M46.5 24.5c0-1.6-.1-3.1-.4-4.5H24v9h12.7c-.6 3-2.3 5.5-4.8 7.2l7.7 6c4.5-4.2 6.9-10.3 6.9-17.7z" />
      <path fill="#FBBC05" d="M10.6 28.6A14.5 14.5 0 0 1 9.5 24c0-1.6.3-3.1.8-4.6l-7.9-6.1A24 24 0 0 0 0 24c0 3.9.9 7.5 2.7 10.7l7.9-6.1z" />
      <path fill="#34A853" d="M24 48c6.5 0 11.9-2.1 15.9-5.8l-7.7-6c-2.1 1.4-4.9 2.3-8.2 2.3-6.2 0-11.5-4.1-13.4-9.9l-7.9 6.1C6.6 42.6 14.6 48 24 48z" />
    </svg>
  );
}

function KakaoMark() {
  return (
    <svg width="18" height="18" viewBox="0 0 24 24" aria-hidden="true" focusable="false">
      <path fill="#191919" d="M12 3C6.5 3 2 6.6 2 11c0 2.8 1.9 5.3 4.7 6.7l-1 3.6c-.1.3.3.6.6.4l4.3-2.8c.5.1.9.1 1.4.1 5.5 0 10-3.6 10-8S17.5 3 12 3z" />
    </svg>
  );
}

export function ProviderButtons({ t, busy, onProvider }: { t: Translator; busy: boolean; onProvider: (p: OAuthProvider) => void }) {
  return (
    <div className="au-providers">
      <button type="button" className="au-provider" disabled={busy} onClick={() => onProvider("google")}>
        <GoogleMark />
        <span>{t("a_google")}</span>
      </button>
      <button type="button" className="au-provider au-kakao" disabled={busy} onClick={() => onProvider("kakao")}>
        <KakaoMark />
        <span>{t("au_kakao")}</span>
      </button>
      <div className="au-divider" role="separator">
        <span>{t("a_or")}</span>
      </div>
    </div>
  );
}
