// The sign-in screen's left column: brand, promise and a static, decorative miniature of
// the editor.
import type { Translator } from "../../text/translator";
import { Icon, type IconName } from "../ui/icon";
import { BrandMarkIcon } from "../ui/shell/BrandMark";

export function AuthHero({ t, onHome }: { t: Translator; onHome: () => void }) {
  const features: { icon: IconName; key: string }[] = [
    { icon: "area", key: "au_feat_1" },
    { icon: "sparkle", key: "au_feat_2" },
    { icon: "eye", key: "au_feat_3" },
  ];
  return (
    <aside className="au-hero">
      <button type="button" className="au-brand" onClick={onHome}>
        <BrandMarkIcon size={22} />
        <span>{t("au_brand")}</span>
      </button>
      <h1 className="au-hero-title">{t("l_hero_t")}</h1>
      <ul className="au-feats">
        {features.map(({ icon, key }) => (
          <li key={key}>
            <Icon name={icon} size={17} />
            <span>{t(key)}</span>
          </li>
        ))}
      </ul>
      <div className="au-mock" aria-hidden="true">
        <div className="au-mock-rail">
          {[0, 1, 2, 3, 4].map((i) => (
            <span key={i} className={i === 2 ? "au-mock-tool on" : "au-mock-tool"} />
          ))}
        </div>
        <div className="au-mock-sheet">
          <div className="au-mock-file">{t("au_mock_file")}</div>
          <svg viewBox="0 0 240 150" className="au-mock-drawing">
            <polygon points="40,30 170,30 170,110 95,110 95,80 40,80" className="au-mock-poly" />
            <text x="105" y="24" className="au-mock-dim">{t("au_mock_span1")}</text>
            <text x="176" y="74" className="au-mock-dim">{t("au_mock_span2")}</text>
            <rect x="166" y="118" width="70" height="26" className="au-mock-titleblock" />
            <text x="170" y="134" className="au-mock-dim">{t("au_mock_scale")}</text>
          </svg>
        </div>
        <div className="au-mock-ai">
          <div className="au-mock-ai-head">
            <span>{t("au_mock_ai_t")}</span>
            <span className="au-mock-badge">{t("au_mock_ai_badge")}</span>
          </div>
          {["au_mock_ai_1", "au_mock_ai_2"].map((key) => (
            <div key={key} className="au-mock-finding">
              <div>{t(key)}</div>
              <div className="au-mock-meta">
                {t("au_mock_ev")} · {t("au_mock_judge")}
              </div>
            </div>
          ))}
        </div>
      </div>
      <footer className="au-foot">{t("l_foot")}</footer>
    </aside>
  );
}
