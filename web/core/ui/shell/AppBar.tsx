import type { ReactNode } from "react";
import type { Lang } from "../../../text/language";
import type { Translator } from "../../../text/translator";
import { AccountMenu, type AccountCallbacks, type AccountUser } from "./AccountMenu";
import { BrandMarkIcon } from "./BrandMark";
import { ShellSegmented } from "./ShellControls";
import { ShellIconButton } from "./ShellIconButton";
import "./app-bar.css";

export interface AppBarProps extends AccountCallbacks {
  t: Translator;
  lang: Lang;
  setLang: (lang: Lang) => void;
  theme: "light" | "dark";
  setTheme: (theme: "light" | "dark") => void;
  user: AccountUser;
  onHome: () => void;
  left?: ReactNode;
  right?: ReactNode;
}

const LANGS = [
  { value: "ko", label: "KO" },
  { value: "en", label: "EN" },
] as const;

export function AppBar({ t, lang, setLang, theme, setTheme, user, onHome, left, right, ...account }: AppBarProps) {
  const dark = theme === "dark";
  return (
    <header className="sh-appbar">
      <button type="button" className="sh-appbar__brand" title={t("brand_name")} onClick={onHome}>
        <BrandMarkIcon size={20} />
        <span className="sh-appbar__name">{t("brand_name")}</span>
        <span className="sh-appbar__beta">BETA</span>
      </button>
      {left}
      <div className="dv-grow" />
      {right}
      <ShellSegmented options={LANGS} value={lang} onChange={setLang} />
      <ShellIconButton
        name={dark ? "sun" : "moon"}
        tip={t(dark ? "theme_to_light" : "theme_to_dark")}
        tipSide="bottom"
        onClick={() => setTheme(dark ? "light" : "dark")}
      />
      <AccountMenu t={t} user={user} {...account} />
    </header>
  );
}
