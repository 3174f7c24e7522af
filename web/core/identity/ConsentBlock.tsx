import type { Translator } from "../../text/translator";

export interface ConsentValues {
  terms: boolean;
  privacy: boolean;
  marketing: boolean;
}

interface Props extends ConsentValues {
  t: Translator;
  homepageOrigin: string;
  onChange: (patch: Partial<ConsentValues>) => void;
}

export function ConsentBlock({ t, homepageOrigin, terms, privacy, marketing, onChange }: Props) {
  const all = terms && privacy && marketing;
  return (
    <fieldset className="au-consent">
      <label className="au-check au-check-all">
        <input
          type="checkbox"
          checked={all}
          onChange={(e) => onChange({ terms: e.target.checked, privacy: e.target.checked, marketing: e.target.checked })}
        />
        <span>{t("a_agree_all")}</span>
      </label>
      <RequiredConsent t={t} text="a_agree_age_terms" href={`${homepageOrigin}/terms`} checked={terms} onChange={(v) => onChange({ terms: v })} />
      <RequiredConsent t={t} text="a_agree_privacy" href={`${homepageOrigin}/privacy`} checked={privacy} onChange={(v) => onChange({ privacy: v })} />
      <label className="au-check">
        <input type="checkbox" checked={marketing} onChange={(e) => onChange({ marketing: e.target.checked })} />
        <span>
          <span className="au-optional">{t("a_optional")}</span> {t("a_agree_marketing")}
        </span>
      </label>
    </fieldset>
  );
}

interface RequiredProps {
  t: Translator;
  text: string;
  href: string;
  checked: boolean;
  onChange: (checked: boolean) => void;
}

function RequiredConsent({ t, text, href, checked, onChange }: RequiredProps) {
  return (
    <div className="au-check-row">
      <label className="au-check">
        <input type="checkbox" checked={checked} onChange={(e) => onChange(e.target.checked)} />
        <span>
          <b>{t("a_required")}</b> {t(text)}
        </span>
      </label>
      <a className="au-view" href={href} target="_blank" rel="noopener noreferrer">
        {t("a_view")}
      </a>
    </div>
  );
}
